#pragma once

#include "parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace velatone::dsp
{
using LinearSmoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// How long a glided setting takes to reach a new value. The output gain, the
// level itself, moves faster than the effects' amounts.
inline constexpr double kGainRampSeconds = 0.02;
inline constexpr double kEffectRampSeconds = 0.05;

// A glide at or below its floor (or not finite) went bad and falls back. A
// gain at zero is never meant; an amount may drift a hair below zero.
inline constexpr float kMinUsableGain = 0.0001f;
inline constexpr float kMinUsableAmount = -0.01f;

/** A ramp of a whole number of samples. */
inline double wholeSamplesRamp (double seconds, double sampleRate) noexcept
{
    return std::floor (seconds * sampleRate) / sampleRate;
}

/** How a glided line setting moves: the parameter it follows, the time a new
    value takes (a whole number of samples at any rate) and the floor below
    which its value is not used. */
struct GlideSpec
{
    const char* paramId;
    double rampSeconds;
    float floor;
};

/** A line setting that glides to each new value of its parameter rather than
    jump, as the stage whose Params member it sets declares it in its kGlides:
    the chain keeps the smoothed value, hands the stage its value for each
    piece, and from that list alone the processor feeds it, repairs it and
    snaps it. */
template <typename Params>
struct Glided
{
    GlideSpec spec;
    float Params::*value;
};
} // namespace velatone::dsp
