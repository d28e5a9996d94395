#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace velatone::telephony
{
/** A streaming sample-rate converter for float channels, each in its own
    buffer. Its filters are linear phase and pass the band below 91 % of the
    lower rate's Nyquist frequency; what lies above that is removed by more than
    100 dB rather than folded back.

    The output is aligned with the input: output sample k is at the time of
    input sample k * inputRate / outputRate. It trails the input by
    delaySamples() while streaming; flush() hands over the rest at the end.

    Creating one allocates; process() may allocate inside the converter as it
    fills its buffers, so it belongs off the audio thread.
*/
class Resampler
{
public:
    /** Throws std::invalid_argument for a rate that is not positive and finite
        or a channel count below one. */
    Resampler (double inputRate, double outputRate, int numChannels);
    ~Resampler();
    Resampler (Resampler&&) noexcept;
    Resampler& operator= (Resampler&&) noexcept;

    struct Progress
    {
        int consumed = 0; // input samples (per channel) taken
        int produced = 0; // output samples (per channel) written
    };

    /** Takes up to `numInput` samples of each channel and writes up to
        `outputCapacity` samples of each; what it did not take must be offered again. */
    Progress process (const float* const* input, int numInput, float* const* output, int outputCapacity);

    /** After the last input: writes what the filters still hold (the signal
        followed by silence). Call until it returns 0. */
    int flush (float* const* output, int outputCapacity);

    /** Back to the state after construction, ready for a new signal. */
    void reset();

    /** Output samples by which the output written so far trails the input taken. */
    double delaySamples() const;

    int getNumChannels() const noexcept { return numChannels; }

private:
    struct Converter;
    std::unique_ptr<Converter> converter;
    int numChannels = 0;
};

/** The number of samples `numSamples` samples at `fromRate` last at `toRate`. */
int resampledLength (int numSamples, double fromRate, double toRate);

/** One whole signal at another rate, aligned with it (sample k is at the time of
    input sample k * fromRate / toRate) and `outputLength` samples long: the tail
    is flushed, and past its end the output is silent. */
std::vector<float> resampleWhole (const float* samples, int numSamples, double fromRate, double toRate, int outputLength);

/** Every channel of `buffer` at `toRate`, resampledLength() samples long.
    Equal rates give a copy. */
juce::AudioBuffer<float> resampleWhole (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate);
} // namespace velatone::telephony
