#pragma once

// A recording on the line: a caller's voice or the hold music that a DTMF
// receiver hears beside the keys, or instead of them. Its level is its mean
// active level (ITU-T P.56), as talk-off and talk-down tests state it.

#include <atomic>

#include <juce_core/juce_core.h>

#include <vector>

namespace velatone::render
{
using CancelFlag = std::atomic<bool>;

inline constexpr double kDefaultSpeechLevelDbm0 = -15.0;

struct LineSpeech
{
    juce::File file;
    double activeDbm0 = kDefaultSpeechLevelDbm0;
};

/** The recording in `speech.file` (any format libsndfile reads, its channels
    mixed to one) at `sampleRate`, scaled so that its mean active level is
    `speech.activeDbm0` against a full-scale sine at `fullScaleDbm0`, as a
    line that clips at full scale carries it. Throws
    RenderError: exitInput for a file it cannot read or one with nothing
    active in it to measure, exitInterrupted when `cancel` rises. */
std::vector<float> speechForLine (const LineSpeech& speech, double sampleRate, double fullScaleDbm0, const CancelFlag* cancel);
} // namespace velatone::render
