// The cost of the line's codec: "Lo-Fi" with twelve keys down, with and without
// each codec, the two processors timed block by block in the same run, at the
// host rates and block sizes people use. `codec_ratio` is the time with the
// codec over the time without it.

#include "processor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr int kLoFi = 2;
constexpr int kKeys = 12;

struct Playing
{
    Playing (int codec, double sampleRate, int blockSize)
        : buffer (2, blockSize)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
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
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Arguments: the codec's index in the parameter's choices, the host's rate in Hz, the block size. */
void BM_LoFiCodec (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto codec = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    Playing without (0, sampleRate, blockSize), with (codec, sampleRate, blockSize);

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
    state.counters["realtime_factor"] = (double) state.iterations() * blockSize / sampleRate / withSeconds;
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
// Mu-law, A-law, G.726 and GSM, at 44.1, 48 and 96 kHz, in blocks of 64 and 512.
BENCHMARK (BM_LoFiCodec)->ArgsProduct ({ { 1, 2, 3, 4 }, { 44100, 48000, 96000 }, { 64, 512 } })->ArgNames ({ "codec", "rate", "block" })->UseManualTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
