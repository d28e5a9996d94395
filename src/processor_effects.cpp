#include "processor.h"

namespace velatone
{
// What the line's stages are set to, read from the parameters on the audio thread.

dsp::LineChain::GlideValues Processor::glideTargets() const noexcept
{
    dsp::LineChain::GlideValues targets {};
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i] = glidedParameters[i].plain();
    return targets;
}

dsp::LineChain::GlideValues Processor::glideFallbacks() const noexcept
{
    const auto& program = currentProgramRow();

    auto fallbacks = dsp::LineChain::kDefaultGlides;
    for (size_t i = 0; i < fallbacks.size(); ++i)
        if (const auto value = program.valueOf (dsp::LineChain::kGlides[i].paramId))
            fallbacks[i] = *value;
    return fallbacks;
}

dsp::PhoneFilter::Frequencies Processor::phoneFilterFrequencies() const noexcept
{
    const auto& line = views.line;
    return { line.highPassHz.get(), line.lowPassHz.get(), line.bandPassHz.get() };
}

dsp::LineChain::Settings Processor::lineSettings() const noexcept
{
    dsp::LineChain::Settings settings;
    auto& filter = settings.of<dsp::PhoneFilter>();
    filter.on = views.line.filterOn.get();
    filter.hz = phoneFilterFrequencies();
    settings.of<dsp::BitDepth>().bits = views.line.bitDepth.get();
    settings.of<dsp::CodecStage>().codec = views.line.codec.get();
    if (modWheelChanged)
        settings.of<dsp::OutputGain>().modWheel = modWheelTarget;
    // A glide that went bad falls back on the current program.
    settings.fallback = glideFallbacks();
    return settings;
}

void Processor::keepFallbacks (const dsp::LineChain::PerGlide<bool>& fellBack, const dsp::LineChain::GlideValues& fallback) noexcept
{
    for (size_t i = 0; i < fellBack.size(); ++i)
        if (fellBack[i])
            glidedParameters[i].setPlain (fallback[i]);
}

void Processor::getScopeSnapshot (std::vector<float>& out) const { scopeRing.copyTo (out); }

} // namespace velatone
