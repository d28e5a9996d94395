#include "processor.h"

#include "processor_reading.h"

namespace velatone
{
using detail::readFloat;
using detail::readInt;
using detail::readSwitch;

// What the line's stages are set to, read from the parameters on the audio thread.

dsp::GlideValues Processor::glideTargets() const noexcept
{
    const auto& def = dsp::kDefaultGlides;
    return { readFloat (cachedParams.outputGain, def.outputGain),
             readFloat (cachedParams.phoneFilterMix, def.phoneFilterMix),
             readFloat (cachedParams.noiseAmount, def.noiseAmount),
             readFloat (cachedParams.saturationAmount, def.saturationAmount),
             readFloat (cachedParams.stereoWidthPct, def.stereoWidthPct) };
}

dsp::PhoneFilter::Frequencies Processor::phoneFilterFrequencies() const noexcept
{
    const dsp::PhoneFilter::Frequencies def;
    return { readFloat (cachedParams.phoneFilterHPFreq, def.highPass),
             readFloat (cachedParams.phoneFilterLPFreq, def.lowPass),
             readFloat (cachedParams.phoneFilterBPFreq, def.bandPass) };
}

dsp::LineChain::Settings Processor::lineSettings() const noexcept
{
    // A glide that went bad falls back on the current program.
    const auto& program = currentProgramRow();

    dsp::LineChain::Settings settings;
    settings.phoneFilterOn = readSwitch (cachedParams.phoneFilterOn, false);
    settings.phoneFilterHz = phoneFilterFrequencies();
    settings.bitDepthSteps = readInt (cachedParams.bitDepthSteps, params::defaults::bitDepthSteps);
    if (modWheelChanged)
        settings.modWheel = modWheelTarget;
    settings.fallback = { program.outputGain, program.phoneFilterMix, program.noiseAmount,
                          program.saturationAmount, program.stereoWidthPct };
    return settings;
}

void Processor::keepFallbacks (const dsp::PerGlide<bool>& fellBack, const dsp::GlideValues& fallback) noexcept
{
    auto keep = [] (bool fell, std::atomic<float>* parameter, float value)
    {
        if (fell && parameter != nullptr)
            parameter->store (value, std::memory_order_relaxed);
    };

    keep (fellBack.outputGain, cachedParams.outputGain, fallback.outputGain);
    keep (fellBack.phoneFilterMix, cachedParams.phoneFilterMix, fallback.phoneFilterMix);
    keep (fellBack.noiseAmount, cachedParams.noiseAmount, fallback.noiseAmount);
    keep (fellBack.saturationAmount, cachedParams.saturationAmount, fallback.saturationAmount);
    keep (fellBack.stereoWidthPct, cachedParams.stereoWidthPct, fallback.stereoWidthPct);
}

void Processor::getScopeSnapshot (std::vector<float>& out) const { scopeRing.copyTo (out); }

} // namespace velatone
