#pragma once

#include "editor/keypad.h"
#include "editor/panels/panel.h"
#include "editor/readout.h"
#include "editor/widgets.h"

namespace velatone
{
/** The arpeggiator panel: a row of knobs with a switch under each, the grid of
    modes and sliders, and the pattern editor: the pattern, the record and clear
    buttons and the number pad. The gate's value stands over the first knob, the
    rate's under the second.
*/
class ArpeggiatorPanel final : public Panel
{
public:
    explicit ArpeggiatorPanel (Processor& processor);

    /** Shows the gate and rate if they moved, and the pattern if it changed. */
    void refresh();

private:
    void layOut (juce::Rectangle<int> area) override;

    Processor& processor;
    juce::Label gateValueLabel, rateValueLabel;
    ValueDisplay patternDisplay;
    juce::TextButton clearButton { "CLEAR" };
    NumberPad numberPad;

    Readout gate, rate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpeggiatorPanel)
};

} // namespace velatone
