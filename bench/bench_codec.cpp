// The cost of the line's codec: "Lo-Fi" with twelve keys down, with and without
// each codec, the two processors timed block by block in the same run.
// `codec_ratio` is the time with the codec over the time without it.

#include "processor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kLoFi = 2;
constexpr int kKeys = 12;

struct Playing
{
    explicit Playing (int codec)
    {
        processor.setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
        processor.prepareToPlay (kSampleRate, kBlockSize);
        processor.setCurrentProgram (kLoFi);
        auto& tree = processor.getValueTreeState();
        for (const auto& [id, value] : { std::pair { "releaseMs", 1000.0f }, std::pair { "lineCodec", (float) codec } })
            if (auto* p = tree.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        midi.ensureSize (4096);
        for (int k = 0; k < kKeys; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, 1.0f), 0);
        processor.processBlock (buffer, midi);
    }

    void block()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    velatone::Processor processor;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
    juce::MidiBuffer midi;
};

void BM_LoFiCodec (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Playing without (0), with ((int) state.range (0));

    using Clock = std::chrono::steady_clock;
    auto withSeconds = 0.0, withoutSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        with.block();
        const auto middle = Clock::now();
        without.block();
        const auto end = Clock::now();
        const auto withTime = std::chrono::duration<double> (middle - start).count();
        state.SetIterationTime (withTime);
        withSeconds += withTime;
        withoutSeconds += std::chrono::duration<double> (end - middle).count();
    }
    state.counters["codec_ratio"] = withSeconds / withoutSeconds;
    state.counters["realtime_factor"] = (double) state.iterations() * kBlockSize / kSampleRate / withSeconds;
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
// The codec's index in the parameter's choices: mu-law, A-law, G.726, GSM.
BENCHMARK (BM_LoFiCodec)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->UseManualTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
