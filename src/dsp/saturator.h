#pragma once

#include <juce_dsp/juce_dsp.h>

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
    /** Allocates the oversampler for up to spec.numChannels channels of
        spec.maximumBlockSize samples. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Frees the oversampler, for a chain that prepares it later or never. */
    void release() noexcept;
    bool isPrepared() const noexcept { return oversampler != nullptr; }
    void reset() noexcept;

    /** Shapes the block; an amount at or below 0.0001 leaves it untouched.
        Before preparation the shape is applied at the block's own rate. */
    void process (const juce::dsp::AudioBlock<float>& block, float amount) noexcept;

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    size_t oversampledChannels = 0;
};
} // namespace velatone::dsp
