#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velatone::test
{
/** What an external DTMF decoder made of some audio. */
struct DecoderResult
{
    bool ran = false;         // false when the decoder is missing or failed to start
    juce::StringArray labels; // the keys it reported, in order
    juce::String output;      // everything it printed, for failure messages
};

/** Hands mono audio to multimon-ng (16-bit raw at 22050 Hz, resampled here) and
    collects the keys it reports. */
DecoderResult decodeDtmf (const std::vector<float>& mono, double sampleRate);
} // namespace velatone::test
