#pragma once

#include "dsp/polyphase_kernel.h"
#include "telephony/codec.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace velatone::dsp
{
/** A telephone codec in the line: each channel goes down to 8 kHz, through the
    codec's encoder and decoder, and back up to the host's rate.

    The two rate changes are band-limited: a windowed-sinc kernel, linear in
    phase, sampled by prepare() at every phase the host's rate meets, so that
    each sample costs only multiply-adds over one row of it. The whole stage is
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
        // Rings written twice over, end to end, so that every window a kernel
        // reads from them lies in one piece.
        std::vector<float> hostHistory; // the input, at the host's rate
        std::vector<float> lineHistory; // the codec's output, at 8 kHz, by the input sample it codes
        std::vector<float> coding;      // 8 kHz samples on their way through the codec
    };

    using ChannelData = std::array<float*, kMaxChannels>;

    /** Takes the block's samples from `start` on, as many as make a run of
        8 kHz samples due or up to the block's end; codes the run and writes
        the way back over the samples taken. Returns where it stopped. */
    int processRun (const ChannelData& data, int numChannels, int start, int numSamples) noexcept;
    void restart() noexcept;
    double dueAfter (juce::int64 lineIndex) const noexcept;

    PolyphaseKernel down; // reads the host's samples at each 8 kHz sample
    PolyphaseGroups up;   // reads the 8 kHz samples at each host sample
    double rate = 44100.0;
    double kernelRate = 44100.0; // the host's rate as the kernels step through it
    int runCapacity = 0;         // 8 kHz samples a run holds
    int hostPerRun = 1;          // host samples a run takes at most
    bool direct = false;         // the host runs at 8 kHz
    int channels = 0;
    std::array<Channel, kMaxChannels> perChannel;
    telephony::Codec current = telephony::Codec::none;
    int latency = 0;

    // Counters shared by the channels, which always move together.
    juce::int64 hostTaken = 0;        // host samples taken in
    juce::int64 lineProduced = 0;     // 8 kHz samples coded
    PolyphaseKernel::Position downAt; // of the next 8 kHz sample, among the host's samples
    double nextDue = 0.0;             // the host sample after which the next 8 kHz sample is coded
};
} // namespace velatone::dsp
