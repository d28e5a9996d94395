#pragma once

#include "codec.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velatone::telephony
{
/** Sends every channel of `buffer`, each on its own, through `codec` as a call
    would: down to 8 kHz, coded and decoded, back up to `sampleRate`. The result
    keeps the buffer's length and lines up with the original to within a sample
    (the codec's frame delay and the resamplers' delays are taken out). At 8 kHz
    no resampling happens; with no codec the buffer is left alone.

    For offline use: it allocates. Throws std::invalid_argument for a sample rate
    that is not positive and finite. */
void applyCodecRoundTrip (juce::AudioBuffer<float>& buffer, double sampleRate, Codec codec);
} // namespace velatone::telephony
