#include "editor/panels/arpeggiator_panel.h"
#include "editor/layout.h"
#include "editor/style.h"
#include "processor.h"
#include "sequencer/rates.h"

#include <cmath>
#include <iterator>

namespace velatone
{
namespace
{
    /** The gate value moves on half a percent; the rate on a whole choice. */
    constexpr float kGateThreshold = 0.5f;
    constexpr float kRateThreshold = 0.5f;

    juce::String gateText (float v) { return formats::general (v) + "%"; }

    juce::String rateText (float v)
    {
        return sequencer::rateAt (std::isfinite (v) ? (int) v : 0).name;
    }
} // namespace

ArpeggiatorPanel::ArpeggiatorPanel (Processor& p)
    : Panel ("arpeggiatorPanel", PanelId::arpeggiator)
    , processor (p)
    , gate (p.getValueTreeState(), params::arpGatePct, gateText, kGateThreshold)
    , rate (p.getValueTreeState(), params::arpRateDivision, rateText, kRateThreshold)
{
    setTitle ("arpHeader", "ARPEGGIATOR", "Arpeggiator and pattern sequencing controls", layout::arpeggiator::kTitleWidth);

    // Shown until the first refresh writes the values.
    styleLabel (gateValueLabel, "16%", "Current arpeggiator gate percentage", fontHeight::kValue,
                juce::Justification::centred);
    styleLabel (rateValueLabel, "1/16", "Current arpeggiator rate division", fontHeight::kValue,
                juce::Justification::centred);
    addWithId (gateValueLabel, "gateValueLabel");
    addWithId (rateValueLabel, "rateValueLabel");

    patternDisplay.tooltipText = "Current phone number pattern for arpeggiator";
    addWithId (patternDisplay, "patternDisplay");

    styleButton (clearButton, "Clear current phone number pattern");
    clearButton.onClick = [this]
    { processor.setArpPhoneNumber ({}); };
    addWithId (clearButton, "clearButton");

    numberPad.setNumberPadTooltip ("Click to add digits, tones, rests (.), or ties (_) to the phone number pattern");
    numberPad.setCallback ([this] (const juce::String& symbol)
                           { processor.setArpPhoneNumber (processor.getArpPhoneNumber() + symbol); });
    addWithId (numberPad, "numberPad");
}

void ArpeggiatorPanel::layOut (juce::Rectangle<int> area)
{
    using namespace layout;
    using namespace layout::arpeggiator;
    const auto captionY = area.getY() + kFirstCaptionY;
    const auto knobY = captionY + kCaptionToControl;

    // Four knobs, each with its switch under it at its right edge. The gate's value
    // stands where its caption would, the rate's under its knob.
    const auto knobX = area.getX() + kKnobIndent;
    const char* knobs[] { params::arpGatePct, params::arpRateDivision, params::swingPct, params::intonationCents };
    const char* switches[] { params::arpEnabled, params::arpSyncToHost, params::arpSyncReset, params::arpLatch };
    gateValueLabel.setBounds (knobX, captionY, kKnobSize, kCaptionHeight);
    rateValueLabel.setBounds (knobX + kKnobStep, knobY + kKnobSize + kDisplayGap, kKnobSize, kDisplayHeight);
    const auto switchY = rateValueLabel.getBottom() + kToggleGap;
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto x = knobX + kKnobStep * (int) i;
        placeControl (knobs[i], x, captionY, kKnobSize, kKnobSize);
        placeWidget (switches[i], { x + kKnobSize - kToggleWidth, switchY, kToggleWidth, kToggleHeight });
    }

    // Two columns of captioned fields.
    struct FieldRow
    {
        const char* left;
        const char* right;
        int height;
    };
    const FieldRow fields[] {
        { params::arpPlayMode, params::arpRetrigMode, kComboHeight },
        { params::arpTempoBpm, params::arpMidiChannel, kSliderHeight },
        { params::arpPatternSlot, params::arpPatternLength, kSliderHeight },
    };
    const auto leftX = area.getX() + kFieldGridX;
    const auto rightX = leftX + kFieldWidth + kFieldColumnGap;
    auto y = captionY;
    for (const auto& row : fields)
    {
        placeControl (row.left, leftX, y, kFieldWidth, row.height);
        y = placeControl (row.right, rightX, y, kFieldWidth, row.height) + kFieldRowGap;
    }

    // The pattern editor.
    const auto patternX = area.getRight() - kPatternWidth;
    patternDisplay.setBounds (patternX, knobY, kPatternWidth, kPatternHeight);
    const auto buttonY = patternDisplay.getBottom() + kPatternGap;
    placeWidget (params::arpRecord, { patternX, buttonY, kButtonWidth, kPadHeight });
    clearButton.setBounds (patternX + kButtonWidth + kButtonGap, buttonY, kButtonWidth, kPadHeight);
    numberPad.setBounds (area.getRight() - kPadWidth, buttonY, kPadWidth, kPadHeight);
}

void ArpeggiatorPanel::refresh()
{
    if (auto text = gate.update())
        gateValueLabel.setText (*text, juce::dontSendNotification);
    if (auto text = rate.update())
        rateValueLabel.setText (*text, juce::dontSendNotification);
    patternDisplay.show (processor.getArpPhoneNumber());
}

} // namespace velatone
