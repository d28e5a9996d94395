#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/control_table.h"

#include <memory>
#include <variant>
#include <vector>

namespace velatone
{
class Processor;

//==============================================================================
/** A row of the control table made real. The panels place its widget and caption;
    the attachment keeps the widget and the parameter in step.
*/
struct Control
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    const ControlRow* row = nullptr;
    std::unique_ptr<juce::Component> widget;
    /** The part of the widget the user works and the tooltip sits on: the widget
        itself, or a knob's slider, a toggle's button, a dropdown's combo box. */
    juce::Component* handle = nullptr;
    juce::SettableTooltipClient* tooltipHolder = nullptr;
    /** Null when the row's caption is not a label of its own. */
    std::unique_ptr<juce::Label> caption;
    // Last, so that it goes before the widget it is bound to.
    std::variant<std::unique_ptr<SliderAttachment>, std::unique_ptr<ButtonAttachment>, std::unique_ptr<ComboBoxAttachment>>
        attachment;
};

/** The component IDs of a row's widget ("gain" with a knob makes "gainKnob") and of its caption ("gainLabel"). */
juce::String widgetIdOf (const ControlRow& row);
juce::String captionIdOf (const ControlRow& row);

/** The tooltip of a row's widget, and of its caption unless the row gives the caption
    its own: the row's text, which for a program list goes on to name the programs. */
juce::String tooltipOf (const ControlRow& row);

//==============================================================================
/** The editor's parameter controls, one for each row of kControlRows, made in one
    pass: each row's widget, its caption, its attachment and, where the row is
    learnable, the mouse listener that opens its MIDI-learn menu.
*/
class Controls
{
public:
    /** `learnListener` hears every mouse event on a learnable widget and its parts. */
    Controls (Processor& processor, juce::MouseListener& learnListener);
    ~Controls();

    /** The control bound to `paramId`; null when no row names it. */
    Control* find (juce::StringRef paramId) noexcept;

    /** The learnable control whose widget is `c` or contains it; null for any other component. */
    const Control* learnableContaining (const juce::Component* c) const noexcept;

    auto begin() noexcept { return controls.begin(); }
    auto end() noexcept { return controls.end(); }
    auto begin() const noexcept { return controls.begin(); }
    auto end() const noexcept { return controls.end(); }

private:
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controls)
};

} // namespace velatone
