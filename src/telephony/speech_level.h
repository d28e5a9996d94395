#pragma once

// The active level of speech as ITU-T P.56 (method B) measures it: the power
// over the time the talker talks, not over the pauses, so that a recording
// with long silences is not scaled too loud. Talk-off tests state their levels
// this way ("a mean active level of -15 dBm0").

#include <optional>
#include <span>

namespace velatone::telephony
{
struct SpeechLevel
{
    double activeDbm0 = 0.0;     // the power while active, in dBm0 (against kFullScaleSineDbm0)
    double activityFactor = 0.0; // the share of the time that is active, 0 to 1
};

/** The active level of `samples` (1.0 = full scale) at `sampleRate`, or
    nothing for a signal with no activity at all (silence, or too little to
    measure). */
std::optional<SpeechLevel> measureSpeechLevel (std::span<const float> samples, double sampleRate);
} // namespace velatone::telephony
