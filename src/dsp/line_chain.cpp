#include "line_chain.h"

#include <cmath>

namespace velatone::dsp
{
namespace
{
    constexpr double kGainRampSeconds = 0.02;
    constexpr double kEffectRampSeconds = 0.05;
    constexpr float kMinUsableGain = 0.0001f;
    constexpr float kMinUsableValue = -0.01f;
    constexpr float kEffectThreshold = 0.0001f;

    /** A ramp of a whole number of samples. */
    double rampSeconds (double seconds, double sampleRate) noexcept
    {
        return std::floor (seconds * sampleRate) / sampleRate;
    }

    /** The glide's value for the coming piece: one that is not finite or not
        above `floor` goes to the fallback, and says so. */
    float usable (LinearSmoothed& glide, float floor, float fallback, bool& fellBack) noexcept
    {
        const auto value = glide.getCurrentValue();
        if (std::isfinite (value) && value > floor)
            return value;

        glide.setCurrentAndTargetValue (fallback);
        fellBack = true;
        return fallback;
    }

    bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto* data = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (data[i]))
                    return false;
        }
        return true;
    }

    template <typename Function>
    void forEach (PerGlide<LinearSmoothed>& glides, Function&& function)
    {
        for (auto* g : { &glides.outputGain, &glides.phoneFilterMix, &glides.noiseAmount, &glides.saturationAmount, &glides.stereoWidthPct })
            function (*g);
    }

    template <typename Function>
    void forEach (PerGlide<LinearSmoothed>& glides, const GlideValues& values, Function&& function)
    {
        function (glides.outputGain, values.outputGain);
        function (glides.phoneFilterMix, values.phoneFilterMix);
        function (glides.noiseAmount, values.noiseAmount);
        function (glides.saturationAmount, values.saturationAmount);
        function (glides.stereoWidthPct, values.stereoWidthPct);
    }
} // namespace

LineChain::LineChain (juce::Random& noiseSource) noexcept
    : glide { Smoothed { kDefaultGlides.outputGain }, Smoothed { kDefaultGlides.phoneFilterMix },
              Smoothed { kDefaultGlides.noiseAmount }, Smoothed { kDefaultGlides.saturationAmount },
              Smoothed { kDefaultGlides.stereoWidthPct } }
    , noise (noiseSource)
{
}

void LineChain::prepare (const juce::dsp::ProcessSpec& spec, const PhoneFilter::Frequencies& hz)
{
    prepareWithoutSaturation (spec, hz);
    prepareSaturation();
}

void LineChain::prepareSaturation()
{
    if (! saturator.isPrepared() && preparedSpec.maximumBlockSize > 0)
        saturator.prepare (preparedSpec);
}

void LineChain::prepareWithoutSaturation (const juce::dsp::ProcessSpec& spec, const PhoneFilter::Frequencies& hz)
{
    phoneFilter.prepare (spec, hz);
    saturator.release();
    codec.prepare (spec.sampleRate, (int) spec.numChannels);
    preparedSpec = spec;

    const auto gainRamp = rampSeconds (kGainRampSeconds, spec.sampleRate);
    const auto effectRamp = rampSeconds (kEffectRampSeconds, spec.sampleRate);
    glide.outputGain.reset (spec.sampleRate, gainRamp);
    outputGain.prepare (spec.sampleRate, gainRamp);
    glide.phoneFilterMix.reset (spec.sampleRate, effectRamp);
    glide.noiseAmount.reset (spec.sampleRate, effectRamp);
    glide.saturationAmount.reset (spec.sampleRate, effectRamp);
    glide.stereoWidthPct.reset (spec.sampleRate, effectRamp);
}

void LineChain::reset() noexcept
{
    phoneFilter.reset();
    saturator.reset();
    codec.reset();
    outputGain.reset();
    forEach (glide, [] (Smoothed& g)
             { g.setCurrentAndTargetValue (g.getTargetValue()); });
}

void LineChain::setTargets (const GlideValues& targets) noexcept
{
    forEach (glide, targets, [] (Smoothed& g, float target)
             { g.setTargetValue (target); });
}

void LineChain::jumpTo (const GlideValues& values) noexcept
{
    forEach (glide, values, [] (Smoothed& g, float value)
             { g.setCurrentAndTargetValue (value); });
}

PerGlide<bool> LineChain::process (const juce::dsp::AudioBlock<float>& block, const Settings& settings) noexcept
{
    PerGlide<bool> fellBack {};
    phoneFilter.setFrequencies (settings.phoneFilterHz);

    const auto numSamples = block.getNumSamples();
    const auto piece = preparedSpec.maximumBlockSize > 0 ? (size_t) preparedSpec.maximumBlockSize : numSamples;
    if (numSamples <= piece)
    {
        processPiece (block, settings, fellBack);
        return fellBack;
    }

    // A host may hand over more samples than it announced; the oversampler and
    // the dry copy only have room for the announced size.
    for (size_t start = 0; start < numSamples; start += piece)
        processPiece (block.getSubBlock (start, std::min (piece, numSamples - start)), settings, fellBack);
    return fellBack;
}

void LineChain::processPiece (const juce::dsp::AudioBlock<float>& block, const Settings& settings, PerGlide<bool>& fellBack) noexcept
{
    const auto& fallback = settings.fallback;
    const auto gain = usable (glide.outputGain, kMinUsableGain, fallback.outputGain, fellBack.outputGain);
    const auto mix = usable (glide.phoneFilterMix, kMinUsableValue, fallback.phoneFilterMix, fellBack.phoneFilterMix);
    const auto noiseAmount = usable (glide.noiseAmount, kMinUsableValue, fallback.noiseAmount, fellBack.noiseAmount);
    const auto saturation = usable (glide.saturationAmount, kMinUsableValue, fallback.saturationAmount, fellBack.saturationAmount);
    const auto width = usable (glide.stereoWidthPct, kMinUsableValue, fallback.stereoWidthPct, fellBack.stereoWidthPct);

    if (settings.modWheel.has_value())
        outputGain.setModWheel (*settings.modWheel);
    const auto modWheel = outputGain.currentModWheel();

    noise.process (block, noiseAmount);
    saturator.process (block, saturation);
    if (settings.phoneFilterOn && mix > kEffectThreshold)
        phoneFilter.process (block, mix);
    bitDepth.process (block, settings.bitDepthSteps);
    codec.setCodec (settings.codec);
    codec.process (block);
    StereoWidth::process (block, width);
    outputGain.process (block, gain, modWheel);

    if (! isFinite (block))
    {
        block.clear();
        return;
    }

    const auto numSamples = (int) block.getNumSamples();
    forEach (glide, [numSamples] (Smoothed& g)
             { g.skip (numSamples); });
    outputGain.skip (numSamples);
}
} // namespace velatone::dsp
