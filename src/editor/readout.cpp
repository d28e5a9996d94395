#include "editor/readout.h"

#include <cmath>

namespace velatone
{
Readout::Readout (juce::AudioProcessorValueTreeState& state, const char* paramId, Format formatToUse, float thresholdToUse)
    : value (state.getRawParameterValue (paramId))
    , format (formatToUse)
    , threshold (thresholdToUse)
{
    jassert (value != nullptr); // an ID the parameter tree does not know
}

std::optional<juce::String> Readout::update()
{
    if (value == nullptr)
        return std::nullopt;

    const auto v = value->load();
    const auto moved = std::isnan (shown) || std::abs (shown - v) > threshold;
    if (! moved)
        return std::nullopt;

    shown = v;
    return format (v);
}

//==============================================================================
ParameterDisplay::ParameterDisplay (juce::AudioProcessorValueTreeState& state, const char* shownParamId,
                                    Readout::Format format, const juce::String& tooltip)
    : paramId (shownParamId)
    , readout (state, shownParamId, format)
{
    tooltipText = tooltip;
}

void ParameterDisplay::refresh()
{
    if (auto newText = readout.update())
        show (*newText);
}

//==============================================================================
namespace formats
{
    juce::String decimalComma (float v)
    {
        return juce::String (v, 2).replaceCharacter ('.', ',');
    }

    juce::String general (float v)
    {
        return juce::String (v, 0);
    }

    juce::String signedDecimal (float v, int decimals)
    {
        const auto magnitude = juce::String (std::abs (v), decimals);
        if (magnitude.containsOnly ("0."))
            return magnitude;
        return (v < 0.0f ? "-" : "+") + magnitude;
    }
} // namespace formats

} // namespace velatone
