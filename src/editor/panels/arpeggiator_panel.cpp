#include "editor/panels/arpeggiator_panel.h"
#include "editor/layout.h"
#include "editor/style.h"
#include "processor.h"
#include "sequencer/rates.h"

#include <algorithm>
#include <cmath>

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

    // A row of knobs, each with its switch under it at its right edge. The gate's
    // value stands where its caption would, the rate's under its knob.
    const auto knobX = area.getX() + kKnobIndent;
    gateValueLabel.setBounds (knobX, captionY, kKnobSize, kCaptionHeight);
    rateValueLabel.setBounds (knobX + kKnobStep, knobY + kKnobSize + kDisplayGap, kKnobSize, kDisplayHeight);
    const auto switchY = rateValueLabel.getBottom() + kToggleGap;
    for (auto* c : controlsIn (Group::arpKnobs))
        placeControl (*c, knobX + kKnobStep * c->row->slot.column, captionY, kKnobSize, kKnobSize);
    for (auto* c : controlsIn (Group::arpSwitches))
    {
        const auto x = knobX + kKnobStep * c->row->slot.column;
        placeWidget (*c, { x + kKnobSize - kToggleWidth, switchY, kToggleWidth, kToggleHeight });
    }

    // Two columns of captioned fields, each line as high as its highest field.
    const auto fieldX = area.getX() + kFieldGridX;
    auto lineTop = captionY;
    auto lineBottom = captionY;
    auto line = 0;
    for (auto* c : controlsIn (Group::fields))
    {
        const auto& slot = c->row->slot;
        if (slot.line != line)
        {
            line = slot.line;
            lineTop = lineBottom + kFieldRowGap;
        }
        const auto x = fieldX + (kFieldWidth + kFieldColumnGap) * slot.column;
        lineBottom = std::max (lineBottom, placeControl (*c, x, lineTop, kFieldWidth, fieldHeight (*c)));
    }

    // The pattern editor.
    const auto patternX = area.getRight() - kPatternWidth;
    patternDisplay.setBounds (patternX, knobY, kPatternWidth, kPatternHeight);
    const auto buttonY = patternDisplay.getBottom() + kPatternGap;
    for (auto* c : controlsIn (Group::patternEditor))
        placeWidget (*c, { patternX, buttonY, kButtonWidth, kPadHeight });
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
