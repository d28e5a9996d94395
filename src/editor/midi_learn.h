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
    /** Shows a menu and calls back with the chosen item ID, 0 when dismissed. */
    using MenuLauncher = std::function<void (juce::PopupMenu, std::function<void (int)>)>;

    /** `owner` is the editor: a menu answered after it closed does nothing. A new
        editor starts with the keep-tone option off. */
    MidiLearnMenus (Processor& processor, Controls& controls, juce::Component& owner);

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

    MenuLauncher launchMenu = [] (juce::PopupMenu menu, std::function<void (int)> onResult)
    { menu.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult)); };

private:
    void showLearnMenu (const juce::String& paramId);
    void showDialToneMenu();
    bool isDialToneSwitch (const juce::Component* c);

    Processor& processor;
    Controls& controls;
    juce::Component& owner;
    // Given only to the popup menus.
    Style style;
    bool keepToneOn = false;
};

} // namespace velatone
