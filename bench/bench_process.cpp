// The cost of one audio block, reported as a real-time factor: seconds of audio
// rendered per second of CPU time.

#include "processor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kSampleRate = 48000.0;

struct Scenario
{
    int program;
    int keysDown;
};

void runBlocks (benchmark::State& state, Scenario scenario)
{
    const auto blockSize = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juceInit;
    velatone::Processor processor;
    processor.setRateAndBufferSizeDetails (kSampleRate, blockSize);
    processor.prepareToPlay (kSampleRate, blockSize);
    processor.setCurrentProgram (scenario.program);

    auto& tree = processor.getValueTreeState();
    auto* release = tree.getParameter ("releaseMs");
    release->setValueNotifyingHost (release->convertTo0to1 (1000.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int k = 0; k < scenario.keysDown; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, 1.0f), 0);
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / kSampleRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["voices"] = scenario.keysDown;
}

void BM_CleanOneKey (benchmark::State& state) { runBlocks (state, { 0, 1 }); }
void BM_LoFiTwelveVoices (benchmark::State& state) { runBlocks (state, { 2, 12 }); }
} // namespace

// The registration macros expand to __COUNTER__, which -Wpedantic reports.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
BENCHMARK (BM_CleanOneKey)->Arg (512)->Arg (64)->MeasureProcessCPUTime();
BENCHMARK (BM_LoFiTwelveVoices)->Arg (512)->Arg (64)->MeasureProcessCPUTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

BENCHMARK_MAIN();
