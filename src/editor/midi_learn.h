#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls.h"
#include "editor/style.h"

#include <functional>

namespace velatone
{
class Processor;

/** The editor's MIDI-learn side: the menus a click on a control opens, and the
    tooltips that name each control's mapping.
*/
class MidiLearnMenus
{
public:
    /** `owner` is the editor's scaled content: a menu answered after the editor
        closed does nothing, and menus show at its scale in `menuStyle`. A new
        editor starts with the keep-tone option off. */
    MidiLearnMenus (Processor& processor, Controls& controls, juce::Component& owner, juce::LookAndFeel& menuStyle);

    /** Opens what a mouse release asks for: the keep-tone option on a right-click on
        the dial-tone switch, the MIDI-learn menu on a right-click or a double-click
        on a learnable control. False when it asks for neither. */
    bool openMenuFor (const juce::MouseEvent& e);

    /** Gives each learnable control its own tooltip followed by its mapping, if any. */
    void refreshTooltips();

    /** The name of the parameter a learn waits for. */
    juce::String learnTargetName() const;

    /** Called after a menu began a learn or cleared a mapping. */
    std::function<void()> onLearnChanged;

    MenuLauncher launchMenu;

private:
    void showLearnMenu (const juce::String& paramId);
    void showDialToneMenu();
    bool isDialToneSwitch (const juce::Component* c);

    Processor& processor;
    Controls& controls;
    juce::Component& owner;
    juce::LookAndFeel& style;
    bool keepToneOn = false;
};

} // namespace velatone
