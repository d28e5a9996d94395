#include "processor.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velatone
{
namespace
{
    constexpr int kOutputGainIndex = params::indexOf (params::outputGain);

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
    // Through the bound views: the audio thread never looks a parameter up by name.
    auto repair = [this, notifyHost] (params::PlainValue& parameter, float fallback, std::optional<size_t> glide)
    {
        const auto& row = parameter.row();
        // A gain of zero is never meant: it is what a broken host or state leaves.
        const auto minimum = parameter.index() == kOutputGainIndex ? dsp::OutputGain::kMinGain : row.min;

        const auto value = parameter.plain();
        if (std::isfinite (value) && value >= minimum && value <= row.max)
            return;

        const auto repaired = fallback < minimum ? minimum : std::min (fallback, row.max);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameter.index()]);
        if (param == nullptr)
            return;

        const auto normalised = juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (repaired));
        if (notifyHost)
            param->setValueNotifyingHost (normalised);
        else
            param->setValue (normalised);

        if (glide.has_value())
            requestSmootherSnap (*glide, repaired);

        parameter.setPlain (repaired);
    };

    // Every glide of the line, and the bit depth.
    const auto fallbacks = glideFallbacks();
    for (size_t i = 0; i < dsp::LineChain::kNumGlides; ++i)
        repair (glidedParameters[i], fallbacks[i], i);
    repair (views.line.bitDepth, (float) currentProgramRow().bitDepthSteps, std::nullopt);
}

//==============================================================================
void Processor::snapSmoothersToParameters()
{
    for (size_t i = 0; i < dsp::LineChain::kNumGlides; ++i)
        requestSmootherSnap (i, glidedParameters[i].plain());
}

void Processor::requestSmootherSnap (size_t glide, float value) noexcept
{
    handOvers.snaps[(size_t) glidedParameters[glide].index()].put (value);
}

void Processor::applySmootherSnaps() noexcept
{
    for (size_t i = 0; i < dsp::LineChain::kNumGlides; ++i)
        if (const auto value = handOvers.snaps[(size_t) glidedParameters[i].index()].take())
            lineChain.glide (i).setCurrentAndTargetValue (*value);
}

} // namespace velatone
