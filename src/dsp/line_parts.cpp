#include "line_parts.h"

#include <cmath>

namespace velatone::dsp
{
namespace
{
    constexpr float kThreshold = 0.0001f;
    constexpr float kWheelAtRest = 1.0f;

    /** std::round over the range that quantising makes, 0 .. 2^24 (or NaN, which
        stays NaN), written without a library call so that the loop vectorises. */
    float roundLevel (float v) noexcept
    {
        const auto inRange = v >= 0.0f ? v : 0.0f;
        const auto whole = (float) (int) inRange;
        const auto rounded = inRange - whole >= 0.5f ? whole + 1.0f : whole; // the difference is exact
        return v >= 0.0f ? rounded : v;
    }
} // namespace

void Noise::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    const auto amount = params.amount;
    if (! (amount > kThreshold))
        return;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            data[i] += (2.0f * random.nextFloat() - 1.0f) * amount;
    }
}

//==============================================================================
void BitDepth::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    auto bits = std::min (params.bits, kMaxBits);
    if (bits < 2)
        bits = 1;

    if (bits != stepBits)
    {
        step = 2.0f / (std::exp2 ((float) bits) - 1.0f);
        stepBits = bits;
    }

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto u = juce::jlimit (-1.0f, 1.0f, data[i]) + 1.0f;
            data[i] = roundLevel (u / step) * step - 1.0f;
        }
    }
}

//==============================================================================
void StereoWidth::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    if (block.getNumChannels() < 2)
        return;

    const auto widthPct = params.widthPct;
    const auto k = widthPct < 0.0f ? 0.0f : std::min (widthPct, kMaxPct) / 100.0f;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = (left[i] - right[i]) * 0.5f * k;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

//==============================================================================
void OutputGain::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    wheel.reset (spec.sampleRate, wholeSamplesRamp (kGainRampSeconds, spec.sampleRate));
    reset();
}

void OutputGain::reset() noexcept { wheel.setCurrentAndTargetValue (kWheelAtRest); }

float OutputGain::currentModWheel() noexcept
{
    const auto value = wheel.getCurrentValue();
    if (std::isfinite (value) && value > kThreshold)
        return value;

    reset();
    return kWheelAtRest;
}

void OutputGain::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    if (params.modWheel.has_value())
        wheel.setTargetValue (*params.modWheel);
    const auto modWheel = currentModWheel();

    const auto total = juce::jlimit (kMinGain, kMaxGain, juce::jlimit (kMinGain, kMaxGain, params.gain) * modWheel);
    if (! std::isfinite (total))
    {
        block.clear();
        return;
    }

    block.multiplyBy (total);
}
} // namespace velatone::dsp
