#include "processor.h"

#include <cmath>
#include <limits>

namespace velatone
{
namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const params::Spec& row)
    {
        const juce::ParameterID id { row.id, row.version };
        switch (row.kind)
        {
            case params::Kind::real:
                return std::make_unique<juce::AudioParameterFloat> (id, row.name, juce::NormalisableRange<float> (row.min, row.max, row.step, 1.0f), row.def);
            case params::Kind::integer:
                return std::make_unique<juce::AudioParameterInt> (id, row.name, (int) row.min, (int) row.max, (int) row.def);
            case params::Kind::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, row.name, row.def > 0.5f);
            case params::Kind::choice:
                break;
        }

        juce::StringArray labels;
        for (const auto* label : row.labels)
            labels.add (juce::String::fromUTF8 (label));
        return std::make_unique<juce::AudioParameterChoice> (id, row.name, labels, (int) row.def);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::createParams()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : params::kTable)
        layout.add (makeParameter (row));
    return layout;
}

//==============================================================================
void Processor::sanitizeParameters (bool notifyHost)
{
    const auto& fallback = currentProgramRow();

    // Through the bound views: the audio thread never looks a parameter up by name.
    struct Repair
    {
        params::PlainValue& value;
        float fallback;
        int smoothed; // a HandOvers::Glide, or -1
    };

    const std::array<Repair, 6> repairs { {
        { views.line.outputGain, fallback.outputGain, HandOvers::outputGain },
        { views.line.filterMix, fallback.phoneFilterMix, HandOvers::phoneFilterMix },
        { views.line.noise, fallback.noiseAmount, HandOvers::noise },
        { views.line.saturation, fallback.saturationAmount, HandOvers::saturation },
        { views.line.bitDepth, (float) fallback.bitDepthSteps, -1 },
        { views.line.width, fallback.stereoWidthPct, HandOvers::stereoWidth },
    } };

    for (const auto& r : repairs)
    {
        const auto& row = r.value.row();
        // A gain of zero is never meant: it is what a broken host or state leaves.
        const auto minimum = &r.value == &views.line.outputGain ? dsp::OutputGain::kMinGain : row.min;

        const auto value = r.value.plain();
        if (std::isfinite (value) && value >= minimum && value <= row.max)
            continue;

        const auto repaired = r.fallback < minimum ? minimum : std::min (r.fallback, row.max);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[r.value.index()]);
        if (param == nullptr)
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (repaired));
        if (notifyHost)
            param->setValueNotifyingHost (normalised);
        else
            param->setValue (normalised);

        if (r.smoothed >= 0)
            requestSmootherSnap ((HandOvers::Glide) r.smoothed, repaired);

        r.value.setPlain (repaired);
    }
}

//==============================================================================
void Processor::snapSmoothersToParameters()
{
    const auto& line = views.line;
    requestSmootherSnap (HandOvers::outputGain, line.outputGain.get());
    requestSmootherSnap (HandOvers::phoneFilterMix, line.filterMix.get());
    requestSmootherSnap (HandOvers::noise, line.noise.get());
    requestSmootherSnap (HandOvers::saturation, line.saturation.get());
    requestSmootherSnap (HandOvers::stereoWidth, line.width.get());
}

void Processor::requestSmootherSnap (HandOvers::Glide slot, float value) noexcept
{
    handOvers.snaps[(size_t) slot].put (value);
}

void Processor::applySmootherSnaps() noexcept
{
    for (int i = 0; i < HandOvers::numGlides; ++i)
    {
        if (const auto value = handOvers.snaps[(size_t) i].take())
            smootherFor ((HandOvers::Glide) i).setCurrentAndTargetValue (*value);
    }
}

Processor::Smoothed& Processor::smootherFor (HandOvers::Glide slot) noexcept
{
    auto& glides = lineChain.glides();
    switch (slot)
    {
        case HandOvers::phoneFilterMix: return glides.phoneFilterMix;
        case HandOvers::noise: return glides.noiseAmount;
        case HandOvers::saturation: return glides.saturationAmount;
        case HandOvers::stereoWidth: return glides.stereoWidthPct;
        case HandOvers::outputGain:
        case HandOvers::numGlides:
        default: return glides.outputGain;
    }
}

} // namespace velatone
