#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/widgets.h"

#include <atomic>
#include <limits>
#include <optional>

namespace velatone
{
/** Follows one parameter for a display: says what to show when the value moved
    beyond a threshold since it was last shown, and always the first time.
*/
class Readout
{
public:
    using Format = juce::String (*) (float);

    /** Value displays move on any change bigger than rounding noise. */
    static constexpr float kAnyChange = 0.0005f;

    Readout (juce::AudioProcessorValueTreeState& state, const char* paramId, Format format, float threshold = kAnyChange);

    /** The text to show now, or nothing when what is shown still holds. */
    std::optional<juce::String> update();

private:
    const std::atomic<float>* value;
    Format format;
    float threshold;
    // NaN never matches, so the first update writes.
    float shown = std::numeric_limits<float>::quiet_NaN();
};

/** A value display that follows one parameter. */
class ParameterDisplay final : public ValueDisplay
{
public:
    ParameterDisplay (juce::AudioProcessorValueTreeState& state, const char* paramId, Readout::Format format,
                      const juce::String& tooltip);

    /** Shows the parameter's value if it moved. */
    void refresh();

    /** The parameter shown, so that a layout can put the display with its control. */
    const char* parameterId() const noexcept { return paramId; }

private:
    const char* paramId;
    Readout readout;
};

/** The ways the displays write a value. */
namespace formats
{
    /** Two decimals with a comma: 0.8 gives "0,80". */
    juce::String decimalComma (float v);
    /** Up to six significant digits, no trailing zeros: 60 gives "60", 60.5 gives "60.5". */
    juce::String general (float v);
    /** `decimals` decimals with a point and a sign: 3 to one decimal gives "+3.0", -1.5 to two
        gives "-1.50"; what shows as zero has no sign, so a value a hair below it gives "0.00". */
    juce::String signedDecimal (float v, int decimals);
} // namespace formats

} // namespace velatone
