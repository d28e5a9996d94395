#include "editor/preset_menu.h"
#include "editor/preset_dialog.h"
#include "processor.h"

#include <vector>

namespace velatone
{
namespace
{
    /** A sound changed since it was named shows so on the button. */
    constexpr const char* kChangedMark = " *";

    juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

    PresetMenu::NameAsker namesInDialogs (juce::Component& owner)
    {
        return [&owner] (const juce::String& title, const juce::String& initial, const juce::String& confirm,
                         std::function<void (std::optional<juce::String>)> answered)
        { PresetDialog::open (owner, title, "Any letters of any script; \"/\" becomes \"-\".", initial, confirm, std::move (answered)); };
    }

    PresetMenu::Confirmer questionsInDialogs (juce::Component& owner)
    {
        return [&owner] (const juce::String& question, const juce::String& confirm, std::function<void (bool)> answered)
        {
            PresetDialog::open (owner, "Presets", question, std::nullopt, confirm, [then = std::move (answered)] (std::optional<juce::String> given)
                                { then (given.has_value()); });
        };
    }

    /** A menu whose items each run their own action, numbered from 1 as they are added (0 means dismissed). */
    class ActionMenu
    {
    public:
        explicit ActionMenu (juce::LookAndFeel& style) { menu.setLookAndFeel (&style); }

        void add (juce::PopupMenu& into, const juce::String& text, std::function<void()> action, bool ticked = false)
        {
            actions.push_back (std::move (action));
            into.addItem ((int) actions.size(), text, true, ticked);
        }

        juce::PopupMenu menu;
        std::vector<std::function<void()>> actions;
    };
} // namespace

//==============================================================================
PresetMenu::PresetMenu (Processor& p, HeaderBar& h, juce::Component& ownerComponent, juce::LookAndFeel& menuStyle, presets::Folder folder)
    : launchMenu (menusAtMouseOver (ownerComponent))
    , askForName (namesInDialogs (ownerComponent))
    , askToConfirm (questionsInDialogs (ownerComponent))
    , processor (p)
    , header (h)
    , owner (ownerComponent)
    , style (menuStyle)
    , presetFolder (std::move (folder))
{
    nameSound (factoryProgram (processor.getPrograms().current()).name, false, std::nullopt);
}

PresetMenu::~PresetMenu()
{
    for (auto* child : owner.getChildren())
        if (auto* dialog = dynamic_cast<PresetDialog*> (child))
            dialog->answer (false);
}

void PresetMenu::show()
{
    ActionMenu items (style);
    auto& menu = items.menu;

    menu.addSectionHeader ("Factory programs");
    for (int i = 0; i < kNumPrograms; ++i)
        items.add (
            menu, kFactoryPrograms[(size_t) i].name, [this, i]
            { loadFactoryProgram (i); },
            ! soundIsUserPreset && soundName == kFactoryPrograms[(size_t) i].name);

    menu.addSectionHeader ("Your presets");
    const auto names = presetFolder.names();
    if (names.isEmpty())
        menu.addItem (-1, "(none saved yet)", false);
    juce::PopupMenu renameMenu, deleteMenu;
    for (const auto& name : names)
    {
        items.add (
            menu, name, [this, name]
            { load (name); },
            soundIsUserPreset && soundName == name);
        items.add (renameMenu, name, [this, name]
                   { askToRename (name); });
        items.add (deleteMenu, name, [this, name]
                   { askToRemove (name); });
    }

    menu.addSeparator();
    items.add (menu, "Save current sound...", [this]
               { askToSave(); });
    menu.addSubMenu ("Rename", renameMenu, ! names.isEmpty());
    menu.addSubMenu ("Delete", deleteMenu, ! names.isEmpty());

    launchMenu (std::move (menu), [alive = alive(), actions = std::move (items.actions)] (int chosen)
                {
                    if (alive != nullptr && chosen > 0 && chosen <= (int) actions.size())
                        actions[(size_t) chosen - 1](); });
}

void PresetMenu::refresh()
{
    // A program chosen elsewhere (the program box, the keypad's button, the host, MIDI) names the sound now.
    if (const auto program = processor.getPrograms().current(); program != namedProgram)
        return nameSound (factoryProgram (program).name, false, processor.currentSound());

    const auto changed = namedSound && processor.currentSound() != *namedSound;
    if (changed != shownAsChanged)
    {
        shownAsChanged = changed;
        header.showPresetName (soundName + (changed ? kChangedMark : ""));
    }
}

void PresetMenu::nameSound (const juce::String& name, bool userPreset, std::optional<presets::Sound> sound)
{
    soundName = name;
    soundIsUserPreset = userPreset;
    namedSound = std::move (sound);
    namedProgram = processor.getPrograms().current();
    shownAsChanged = false;
    header.showPresetName (name);
}

//==============================================================================
void PresetMenu::loadFactoryProgram (int index)
{
    // Chosen from the menu, a program is applied again even when it is the current one.
    processor.applyProgramChange (index, true);
    nameSound (kFactoryPrograms[(size_t) index].name, false, processor.currentSound());
    header.showPresetMessage ("Loaded the factory program " + quoted (soundName), HeaderBar::Outcome::done);
}

void PresetMenu::load (const juce::String& name)
{
    const auto reading = presetFolder.load (name);
    if (! reading.sound)
    {
        header.showPresetMessage ("Cannot load " + quoted (name) + ": " + reading.problem, HeaderBar::Outcome::failed,
                                  "Cannot load " + quoted (name) + " from " + presetFolder.fileFor (name).getFullPathName() + ": " + reading.problem);
        return;
    }

    processor.applySound (*reading.sound);
    nameSound (name, true, processor.currentSound());
    if (reading.skipped.isEmpty())
        header.showPresetMessage ("Loaded " + quoted (name), HeaderBar::Outcome::done);
    else
        header.showPresetMessage ("Loaded " + quoted (name) + ", not all of it", HeaderBar::Outcome::partly,
                                  "Loaded " + quoted (name) + ":\n" + reading.skipped.joinIntoString ("\n"));
}

void PresetMenu::save (const juce::String& name, bool overwrite)
{
    const auto sound = processor.currentSound();
    const auto outcome = presetFolder.save (name, sound, overwrite);
    if (outcome.result == presets::Folder::Outcome::Result::exists)
        return offerToReplace (outcome, [this, saved = outcome.name]
                               { save (saved, true); });
    if (! outcome.ok())
        return reportFailure (outcome);

    nameSound (outcome.name, true, sound);
    header.showPresetMessage ((outcome.name == name.trim() ? "Saved " : "Saved as ") + quoted (outcome.name), HeaderBar::Outcome::done,
                              "Saved " + quoted (outcome.name) + " as " + presetFolder.fileFor (outcome.name).getFullPathName());
}

void PresetMenu::rename (const juce::String& from, const juce::String& to, bool overwrite)
{
    const auto outcome = presetFolder.rename (from, to, overwrite);
    if (outcome.result == presets::Folder::Outcome::Result::exists)
        return offerToReplace (outcome, [this, from, renamed = outcome.name]
                               { rename (from, renamed, true); });
    if (! outcome.ok())
        return reportFailure (outcome);

    if (soundIsUserPreset && soundName == from)
        nameSound (outcome.name, true, namedSound);
    header.showPresetMessage ("Renamed " + quoted (from) + " to " + quoted (outcome.name), HeaderBar::Outcome::done);
}

void PresetMenu::remove (const juce::String& name)
{
    const auto outcome = presetFolder.remove (name);
    if (! outcome.ok())
        return reportFailure (outcome);
    header.showPresetMessage ("Deleted " + quoted (name), HeaderBar::Outcome::done);
}

void PresetMenu::reportFailure (const presets::Folder::Outcome& outcome)
{
    header.showPresetMessage (outcome.message, HeaderBar::Outcome::failed);
}

//==============================================================================
void PresetMenu::askToSave()
{
    askForName ("Save the current sound as a preset", soundIsUserPreset ? soundName : juce::String(), "Save",
                [this, alive = alive()] (std::optional<juce::String> name)
                {
                    if (alive != nullptr && name)
                        save (*name, false);
                });
}

void PresetMenu::askToRename (const juce::String& name)
{
    askForName ("Rename " + quoted (name), name, "Rename", [this, alive = alive(), name] (std::optional<juce::String> newName)
                {
                    if (alive != nullptr && newName)
                        rename (name, *newName, false); });
}

void PresetMenu::askToRemove (const juce::String& name)
{
    askToConfirm ("Delete the preset " + quoted (name) + "? Its file goes, and this cannot be undone.", "Delete",
                  [this, alive = alive(), name] (bool yes)
                  {
                      if (alive != nullptr && yes)
                          remove (name);
                  });
}

void PresetMenu::offerToReplace (const presets::Folder::Outcome& outcome, std::function<void()> replace)
{
    askToConfirm (outcome.message + " Replace it?", "Replace", [alive = alive(), then = std::move (replace)] (bool yes)
                  {
                      if (alive != nullptr && yes)
                          then(); });
}
} // namespace velatone
