#pragma once

#include "glide.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <optional>

// The line's small stages. Each has the chain's shape: prepare, reset, and
// process with its own Params; what glides is listed in its kGlides.

namespace velatone::dsp
{
/** Line hiss: uniform noise of the given amplitude added to every channel. */
class Noise
{
public:
    struct Params
    {
        float amount = params::defaults::noiseAmount; // at or below 0.0001 adds nothing and draws nothing
    };
    static constexpr std::array kGlides { Glided<Params> { { params::noiseAmount, kEffectRampSeconds, kMinUsableAmount }, &Params::amount } };

    /** Draws from `source`, which the owner may also use elsewhere: the draws
        run channel by channel, sample by sample, so a seeded source renders
        the same noise every time. */
    explicit Noise (juce::Random& source) noexcept
        : random (source)
    {
    }

    void prepare (const juce::dsp::ProcessSpec&) noexcept {}
    void reset() noexcept {}
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;

private:
    juce::Random& random;
};

//==============================================================================
/** Bit-depth reduction: 2^bits evenly spaced levels from -1 to +1, both ends
    included, so zero is not one of them; beyond +-1 the signal clips. */
class BitDepth
{
public:
    static constexpr int kMaxBits = 24;

    struct Params
    {
        int bits = params::defaults::bitDepthSteps; // limited to 1..24
    };

    void prepare (const juce::dsp::ProcessSpec&) noexcept {}
    void reset() noexcept {}
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;

private:
    int stepBits = -1;
    float step = 0.0f;
};

//==============================================================================
/** Mid/side width of a stereo pair: 0 % is mono, 100 % leaves it alone, up to
    200 % doubles the side signal. A single channel passes untouched. */
class StereoWidth
{
public:
    static constexpr float kMaxPct = 200.0f;

    struct Params
    {
        float widthPct = params::defaults::stereoWidthPct;
    };
    static constexpr std::array kGlides { Glided<Params> { { params::stereoWidthPct, kEffectRampSeconds, kMinUsableAmount }, &Params::widthPct } };

    void prepare (const juce::dsp::ProcessSpec&) noexcept {}
    void reset() noexcept {}
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;
};

//==============================================================================
/** The output level: the gain times the mod wheel's gain, which glides to each
    new wheel position. The product is kept within 0.05 .. 4, never silent. */
class OutputGain
{
public:
    static constexpr float kMinGain = 0.05f;
    static constexpr float kMaxGain = 4.0f;

    struct Params
    {
        float gain = params::defaults::outputGain;
        std::optional<float> modWheel; // the wheel's new gain, in a block where it moved
    };
    static constexpr std::array kGlides { Glided<Params> { { params::outputGain, kGainRampSeconds, kMinUsableGain }, &Params::gain } };

    /** The wheel glides as fast as the gain; it starts at rest. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    /** Returns the wheel to its rest position, at once. */
    void reset() noexcept;

    /** A wheel's glide that went bad (not finite or at zero) is brought back to
        the rest position. */
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;

    /** Moves the wheel's glide on, once the block has been processed. */
    void advance (int numSamples) noexcept { wheel.skip (numSamples); }

private:
    float currentModWheel() noexcept;

    LinearSmoothed wheel { 1.0f };
};
} // namespace velatone::dsp
