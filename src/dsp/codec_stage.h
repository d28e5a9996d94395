#pragma once

#include "telephony/codec.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace velatone::dsp
{
/** A telephone codec in the line: each channel goes down to 8 kHz, through the
    codec's encoder and decoder, and back up to the host's rate.

    The two rate changes are band-limited: a windowed-sinc kernel, linear in
    phase, computed only at the samples each side needs. The whole stage is
    then a delay of latencySamples() host samples, fixed for a codec at a rate,
    with the band above 3.6 kHz removed and the codec's colour added. At 8 kHz
    the signal goes straight through the codec.

    prepare() allocates every codec's state for every channel; process() and
    setCodec() neither allocate, lock nor wait.
*/
class CodecStage
{
public:
    static constexpr int kMaxChannels = 2;

    struct Params
    {
        telephony::Codec codec = telephony::Codec::none;
    };

    void prepare (double sampleRate, int numChannels);
    void prepare (const juce::dsp::ProcessSpec& spec) { prepare (spec.sampleRate, (int) spec.numChannels); }
    void reset() noexcept;

    /** Switches to `codec` (a change starts it from silence); `none` passes the block untouched. */
    void setCodec (telephony::Codec codec) noexcept;
    telephony::Codec codec() const noexcept { return current; }

    /** Host samples by which `codec` delays the signal at `sampleRate`. */
    static int latencySamples (telephony::Codec codec, double sampleRate) noexcept;
    int latencySamples() const noexcept { return latencySamples (current, rate); }

    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
    {
        setCodec (params.codec);
        process (block);
    }

private:
    struct Channel
    {
        std::array<telephony::CodecChannel, 5> coders; // one per codec, by its enum's value
        std::vector<float> hostHistory;                // the input, a ring at the host's rate
        std::vector<float> lineHistory;                // the codec's output, a ring at 8 kHz
    };

    /** Returns how many 8 kHz samples have been coded after the block. */
    juce::int64 processChannel (Channel& channel, float* samples, int numSamples) noexcept;
    float downsampledAt (const Channel& channel, juce::int64 lineIndex) const noexcept;
    float upsampledAt (const Channel& channel, juce::int64 hostIndex) const noexcept;
    void restart() noexcept;

    const float* kernelShape = nullptr; // the kernel's table, built once for every stage by prepare()
    double rate = 44100.0;
    bool direct = false; // the host runs at 8 kHz
    int channels = 0;
    std::array<Channel, kMaxChannels> perChannel;
    telephony::Codec current = telephony::Codec::none;
    int latency = 0;

    // Counters shared by the channels, which always move together.
    juce::int64 hostTaken = 0;    // host samples taken in
    juce::int64 lineProduced = 0; // 8 kHz samples coded
};
} // namespace velatone::dsp
