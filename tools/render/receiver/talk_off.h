#pragma once

// What tells a key from speech or music that happens to hold a tone near each
// of its frequencies: a voice's partials are harmonics of one pitch, and its
// power spreads over many of them; a key's two tones are unrelated, and carry
// nearly all the power on the line for as long as they sound.

#include "dtmf_detector.h"
#include "tone_edges.h"

#include <string>

namespace velatone::render::receiver
{
/** Why the measured `tone` of key `key` over `span` is no key, or empty when
    it is one (its frequencies and twist already passed). */
std::string talkOffRejection (const float* samples, size_t numSamples, double sampleRate, int key, const ToneSpan& span, const DetectedTone& tone,
                              const ReceiverLimits& limits);
} // namespace velatone::render::receiver
