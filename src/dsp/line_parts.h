#pragma once

#include <juce_dsp/juce_dsp.h>

namespace velatone::dsp
{
using LinearSmoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Line hiss: uniform noise of the given amplitude added to every channel. */
class Noise
{
public:
    /** Draws from `source`, which the owner may also use elsewhere: the draws
        run channel by channel, sample by sample, so a seeded source renders
        the same noise every time. */
    explicit Noise (juce::Random& source) noexcept
        : random (source)
    {
    }

    /** An amount at or below 0.0001 adds nothing and draws nothing. */
    void process (const juce::dsp::AudioBlock<float>& block, float amount) noexcept;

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

    /** `bits` is limited to 1..24. */
    void process (const juce::dsp::AudioBlock<float>& block, int bits) noexcept;

private:
    int stepBits = -1;
    float step = 0.0f;
};

//==============================================================================
/** Mid/side width of a stereo pair: 0 % is mono, 100 % leaves it alone, up to
    200 % doubles the side signal. A single channel passes untouched. */
struct StereoWidth
{
    static constexpr float kMaxPct = 200.0f;

    static void process (const juce::dsp::AudioBlock<float>& block, float widthPct) noexcept;
};

//==============================================================================
/** The output level: the gain times the mod wheel's gain, which glides to each
    new wheel position. The product is kept within 0.05 .. 4, never silent. */
class OutputGain
{
public:
    static constexpr float kMinGain = 0.05f;
    static constexpr float kMaxGain = 4.0f;

    /** The wheel takes `rampSeconds` to reach a new position; it starts at rest. */
    void prepare (double sampleRate, double rampSeconds) noexcept;
    /** Returns the wheel to its rest position, at once. */
    void reset() noexcept;

    void setModWheel (float gain) noexcept { wheel.setTargetValue (gain); }

    /** The wheel's gain for the coming block; one that went bad (not finite or
        at zero) is brought back to the rest position. */
    float currentModWheel() noexcept;

    void process (const juce::dsp::AudioBlock<float>& block, float gain, float modWheel) noexcept;

    /** Moves the wheel's glide on, once the block has been processed. */
    void skip (int numSamples) noexcept { wheel.skip (numSamples); }

private:
    LinearSmoothed wheel { 1.0f };
};
} // namespace velatone::dsp
