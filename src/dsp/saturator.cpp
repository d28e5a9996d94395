#include "saturator.h"

#include <cmath>

namespace velatone::dsp
{
namespace
{
    constexpr float kThreshold = 0.0001f;
    constexpr float kMinDrive = 1.0f;
    constexpr float kDriveRange = 10.0f;
    constexpr size_t kOversamplingFactorLog2 = 2; // four times the sample rate

    /** The curve, over one channel; a value the curve cannot make finite becomes silence. */
    void shape (float* data, size_t numSamples, float drive, float norm) noexcept
    {
        // Two passes give the same values as one: the first is a library call
        // per sample, the second (division and check) runs on whole vectors
        // instead of waiting on one division after each call.
        for (size_t i = 0; i < numSamples; ++i)
            data[i] = std::tanh (drive * data[i]);

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto y = data[i] / norm;
            data[i] = std::isfinite (y) ? y : 0.0f;
        }
    }
} // namespace

void Saturator::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
    release();
    if (! deferred)
        prepareOversampler();
}

void Saturator::prepareOversampler()
{
    if (isPrepared() || preparedSpec.maximumBlockSize == 0)
        return;

    const auto& spec = preparedSpec;
    oversampledChannels = spec.numChannels;
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        oversampledChannels, kOversamplingFactorLog2,
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) spec.maximumBlockSize);
    reset();
}

void Saturator::release() noexcept
{
    oversampler.reset();
    oversampledChannels = 0;
}

void Saturator::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
}

void Saturator::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    const auto amount = params.amount;
    if (! (amount > kThreshold) || ! std::isfinite (amount))
        return;

    const auto drive = kMinDrive + kDriveRange * amount;
    const auto norm = std::tanh (drive);
    if (! std::isfinite (norm) || norm <= kThreshold)
        return;

    if (oversampler == nullptr)
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            shape (block.getChannelPointer (ch), block.getNumSamples(), drive, norm);
        return;
    }

    auto channels = block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), oversampledChannels));
    auto upsampled = oversampler->processSamplesUp (channels);
    for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
        shape (upsampled.getChannelPointer (ch), upsampled.getNumSamples(), drive, norm);
    oversampler->processSamplesDown (channels);
}
} // namespace velatone::dsp
