#include "processor.h"

namespace velatone
{
// What the line's stages are set to, read from the parameters on the audio thread.

dsp::GlideValues Processor::glideTargets() const noexcept
{
    const auto& line = views.line;
    return { line.outputGain.get(), line.filterMix.get(), line.noise.get(), line.saturation.get(), line.width.get() };
}

dsp::PhoneFilter::Frequencies Processor::phoneFilterFrequencies() const noexcept
{
    const auto& line = views.line;
    return { line.highPassHz.get(), line.lowPassHz.get(), line.bandPassHz.get() };
}

dsp::LineChain::Settings Processor::lineSettings() const noexcept
{
    // A glide that went bad falls back on the current program.
    const auto& program = currentProgramRow();

    dsp::LineChain::Settings settings;
    settings.phoneFilterOn = views.line.filterOn.get();
    settings.phoneFilterHz = phoneFilterFrequencies();
    settings.bitDepthSteps = views.line.bitDepth.get();
    settings.codec = views.line.codec.get();
    if (modWheelChanged)
        settings.modWheel = modWheelTarget;
    settings.fallback = { program.outputGain, program.phoneFilterMix, program.noiseAmount,
                          program.saturationAmount, program.stereoWidthPct };
    return settings;
}

void Processor::keepFallbacks (const dsp::PerGlide<bool>& fellBack, const dsp::GlideValues& fallback) noexcept
{
    auto keep = [] (bool fell, params::View<float>& parameter, float value)
    {
        if (fell)
            parameter.set (value);
    };

    auto& line = views.line;
    keep (fellBack.outputGain, line.outputGain, fallback.outputGain);
    keep (fellBack.phoneFilterMix, line.filterMix, fallback.phoneFilterMix);
    keep (fellBack.noiseAmount, line.noise, fallback.noiseAmount);
    keep (fellBack.saturationAmount, line.saturation, fallback.saturationAmount);
    keep (fellBack.stereoWidthPct, line.width, fallback.stereoWidthPct);
}

void Processor::getScopeSnapshot (std::vector<float>& out) const { scopeRing.copyTo (out); }

} // namespace velatone
