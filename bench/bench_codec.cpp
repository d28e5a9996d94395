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
    const auto timed = [] (Playing& playing)
    {
        const auto start = Clock::now();
        playing.block();
        return std::chrono::duration<double> (Clock::now() - start).count();
    };

    // The two take turns at going first: whichever runs first in a round is
    // slower by several per cent with blocks of 64, whatever its codec.
    auto withSeconds = 0.0, withoutSeconds = 0.0;
    auto withFirst = true;
    for (auto _ : state)
    {
        const auto first = timed (withFirst ? with : without);
        const auto second = timed (withFirst ? without : with);
        const auto withTime = withFirst ? first : second;
        state.SetIterationTime (withTime);
        withSeconds += withTime;
        withoutSeconds += withFirst ? second : first;
        withFirst = ! withFirst;
    }
    state.counters["codec_ratio"] = withSeconds / withoutSeconds;
    state.counters["realtime_factor"] = (double) state.iterations() * blockSize / sampleRate / withSeconds;
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
// No codec (the two processors alike: a ratio of 1 shows the timing fair), mu-law,
// A-law, G.726 and GSM, at 44.1, 48 and 96 kHz, in blocks of 64 and 512.
BENCHMARK (BM_LoFiCodec)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 44100, 48000, 96000 }, { 64, 512 } })->ArgNames ({ "codec", "rate", "block" })->UseManualTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
