#pragma once

// A heard tone pair measured as a verification reports it: its frequencies,
// read off a Hann window over the steady part of the tone, and its twist.

#include "dtmf_detector.h"

namespace velatone::render::receiver
{
/** Samples [start, end) of `samples` hold key `key`'s tones: its label, times,
    measured frequencies and twist, with the rejection its frequencies or twist
    earn under `limits` (empty when they pass). */
DetectedTone measureTone (const float* samples, size_t numSamples, double sampleRate, int key, double start, double end,
                          const ReceiverLimits& limits);
} // namespace velatone::render::receiver
