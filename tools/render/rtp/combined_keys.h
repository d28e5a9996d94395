#pragma once

// A press that comes both as an event and as tones in the audio is one press:
// how a media server that listens to both paths counts the keys.

#include "dtmf_detector.h"
#include "stream_capture.h"

#include <juce_core/juce_core.h>

#include <span>
#include <string>
#include <vector>

namespace velatone::render::rtp
{
/** A key heard on one path, where it starts in the audio. */
struct TimedKey
{
    char label = '\0';
    double startMs = 0.0;
};

/** Two reports of one key this close together are one press. */
inline constexpr double kSamePressMs = 150.0;

struct CombinedKeys
{
    std::string labels;              // every press once, in order
    juce::StringArray disagreements; // a press heard on one path only
};

/** Pairs each event with the tones of the same key that start within
    kSamePressMs of it; a press heard on one path alone still counts, and the
    report names it. */
CombinedKeys combineKeys (std::span<const TimedKey> events, std::span<const TimedKey> inband);

/** A stream's events that are keys, where each starts in its audio. */
std::vector<TimedKey> eventKeys (const CapturedStream& stream);

/** The keys a receiver heard in the audio, where each starts. */
std::vector<TimedKey> toneKeys (const DetectionResult& tones);
} // namespace velatone::render::rtp
