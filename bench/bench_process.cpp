// The cost of one audio block, reported as a real-time factor (seconds of audio
// rendered per second) and as a ratio to the bare arithmetic the same sound
// requires (arithmetic_limit.h), both timed block by block in the same run, so
// that a busy or slow machine changes the factor but hardly the ratio.

#include "arithmetic_limit.h"
#include "processor.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

    velatone::bench::ArithmeticLimit limit;
    limit.prepare (kSampleRate, blockSize, scenario.keysDown, scenario.program != 0);
    juce::AudioBuffer<float> limitBuffer (2, blockSize);

    using Clock = std::chrono::steady_clock;
    const auto seconds = [] (Clock::duration d)
    { return std::chrono::duration<double> (d).count(); };
    auto processorSeconds = 0.0, limitSeconds = 0.0;

    for (auto _ : state)
    {
        midi.clear();
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto middle = Clock::now();
        limit.process (limitBuffer);
        const auto end = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (limitBuffer.getReadPointer (0));

        state.SetIterationTime (seconds (middle - start));
        processorSeconds += seconds (middle - start);
        limitSeconds += seconds (end - middle);
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / kSampleRate;
    state.counters["realtime_factor"] = audioSeconds / processorSeconds;
    state.counters["limit_ratio"] = processorSeconds / limitSeconds;
    state.counters["voices"] = scenario.keysDown;
}

void BM_CleanOneKey (benchmark::State& state) { runBlocks (state, { 0, 1 }); }
void BM_LoFiTwelveVoices (benchmark::State& state) { runBlocks (state, { 2, 12 }); }
} // namespace

// The registration macros expand to __COUNTER__, which -Wpedantic reports.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
BENCHMARK (BM_CleanOneKey)->Arg (512)->Arg (64)->UseManualTime();
BENCHMARK (BM_LoFiTwelveVoices)->Arg (512)->Arg (64)->UseManualTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

BENCHMARK_MAIN();
