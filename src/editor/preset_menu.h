#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panels/header.h"
#include "editor/style.h"
#include "programs/preset_folder.h"

#include <functional>
#include <optional>

namespace velatone
{
class Processor;

/** The preset menu of the editor's header: the four factory programs, then the
    user's presets from their folder, then saving the current sound as a
    preset, renaming and deleting one. What each choice did shows in the
    header's message line, and the button names the sound last loaded or
    saved, marked while its values have changed since.

    Message thread: the menu reads and writes the preset folder when it is
    opened and chosen from, never while the audio runs through it; applying a
    preset goes through the processor's parameters (Processor::applySound).
*/
class PresetMenu
{
public:
    /** `owner` is the editor's scaled content: a menu or a dialog answered after
        the editor closed does nothing, and both show at its scale. */
    PresetMenu (Processor& processor, HeaderBar& header, juce::Component& owner, juce::LookAndFeel& menuStyle,
                presets::Folder folder = presets::Folder());
    /** Ends a dialog that is still open: one left behind would go on blocking the
        clicks of every window, the next editor's among them. */
    ~PresetMenu();

    /** Opens the menu. */
    void show();

    /** At the editor's refresh: marks the button once the sound differs from the
        preset it names, and names the factory program chosen elsewhere. */
    void refresh();

    /** Asks for a name: the dialog's title, the text to start from and the
        confirming button's text; calls back with the name, or nothing when
        cancelled. */
    using NameAsker = std::function<void (const juce::String& title, const juce::String& initial, const juce::String& confirm,
                                          std::function<void (std::optional<juce::String>)>)>;
    /** Asks a yes-or-no question whose yes is `confirm`. */
    using Confirmer = std::function<void (const juce::String& question, const juce::String& confirm, std::function<void (bool)>)>;

    MenuLauncher launchMenu;
    NameAsker askForName;
    Confirmer askToConfirm;

    const presets::Folder& folder() const noexcept { return presetFolder; }

private:
    void loadFactoryProgram (int index);
    void load (const juce::String& name);
    void save (const juce::String& name, bool overwrite);
    void rename (const juce::String& from, const juce::String& to, bool overwrite);
    void remove (const juce::String& name);

    void askToSave();
    void askToRename (const juce::String& name);
    void askToRemove (const juce::String& name);
    /** Replaces a preset that has the name once the user agrees, after `outcome` found one. */
    void offerToReplace (const presets::Folder::Outcome& outcome, std::function<void()> replace);

    /** The sound from now on is the user's preset or the factory program `name`, as `sound`. */
    void nameSound (const juce::String& name, bool userPreset, std::optional<presets::Sound> sound);
    void reportFailure (const presets::Folder::Outcome& outcome);

    /** Answers arrive after the menu or the dialog closed, perhaps after the
        editor, and so this, went: each looks at this first. */
    juce::Component::SafePointer<juce::Component> alive() { return &owner; }

    Processor& processor;
    HeaderBar& header;
    juce::Component& owner;
    juce::LookAndFeel& style;
    presets::Folder presetFolder;

    juce::String soundName;
    bool soundIsUserPreset = false;
    std::optional<presets::Sound> namedSound; // as loaded or saved; none until the editor named one
    int namedProgram = -1;                    // the factory program current when the sound was named
    bool shownAsChanged = false;
};

} // namespace velatone
