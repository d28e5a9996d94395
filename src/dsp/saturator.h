#pragma once

#include "glide.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace velatone::dsp
{
/** Soft clipping, tanh(d x) / tanh(d) with the drive d rising from 1 to 11
    with the amount: full scale stays at full scale and small signals rise by
    d / tanh(d). It runs at four times the sample rate, so that the harmonics it
    adds above half the rate are filtered out rather than folded back.
*/
class Saturator
{
public:
    struct Params
    {
        float amount = params::defaults::saturationAmount; // at or below 0.0001 leaves the block untouched
    };
    static constexpr std::array kGlides { Glided<Params> { { params::saturationAmount, kEffectRampSeconds, kMinUsableAmount }, &Params::amount } };

    /** Allocates the oversampler for up to spec.numChannels channels of
        spec.maximumBlockSize samples, unless it is deferred. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** From the next prepare() on, leaves the oversampler out (and frees one
        that exists) until prepareOversampler(), for a chain that builds it
        later or never. */
    void deferOversampler (bool shouldDefer) noexcept { deferred = shouldDefer; }
    /** Builds the deferred oversampler for the last prepared size; does nothing
        when it exists or before the first preparation. */
    void prepareOversampler();
    bool isPrepared() const noexcept { return oversampler != nullptr; }
    void reset() noexcept;

    /** Shapes the block. Before the oversampler exists the shape is applied at
        the block's own rate, which is not the plug-in's sound. */
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;

private:
    void release() noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    size_t oversampledChannels = 0;
    juce::dsp::ProcessSpec preparedSpec {}; // maximumBlockSize is 0 until prepared
    bool deferred = false;
};
} // namespace velatone::dsp
