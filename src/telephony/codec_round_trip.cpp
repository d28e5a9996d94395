#include "codec_round_trip.h"

#include "resampler.h"

#include <vector>

namespace velatone::telephony
{
void applyCodecRoundTrip (juce::AudioBuffer<float>& buffer, double sampleRate, Codec codec)
{
    if (codec == Codec::none)
        return;

    const auto length = buffer.getNumSamples();
    const auto lineLength = resampledLength (length, sampleRate, kLineSampleRate);

    CodecChannel channel;
    channel.prepare (codec);
    const auto latency = channel.latencySamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // The codec's delay is taken out by running it on past the end of the
        // signal (silence follows) and dropping its first `latency` samples.
        auto line = resampleWhole (buffer.getReadPointer (ch), length, sampleRate, kLineSampleRate, lineLength + latency);
        std::fill (line.begin() + lineLength, line.end(), 0.0f);

        channel.reset();
        channel.process (line.data(), line.data(), (int) line.size());

        const auto back = resampleWhole (line.data() + latency, lineLength, kLineSampleRate, sampleRate, length);
        buffer.copyFrom (ch, 0, back.data(), length);
    }
}
} // namespace velatone::telephony
