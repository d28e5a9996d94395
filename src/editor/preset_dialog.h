#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace velatone
{
/** The preset menu's dialog: a title, a sentence, a text field when a name is
    asked for, and a confirming and a cancelling button.

    It lies on the editor's scaled content rather than in a window of its own,
    so it grows with the editor, stays inside a plug-in's window in any host
    and needs no window manager; it is modal within the editor, and deletes
    itself once answered. Return confirms, Escape cancels.
*/
class PresetDialog final : public juce::Component
{
public:
    /** What the dialog hears: the text of its field (empty without one) when
        confirmed, nothing when cancelled. */
    using Answer = std::function<void (std::optional<juce::String>)>;

    /** Opens a dialog over the middle of `owner`; `field` is the text a name
        starts from, or nothing for a question alone. */
    static PresetDialog& open (juce::Component& owner, const juce::String& title, const juce::String& message,
                               std::optional<juce::String> field, const juce::String& confirm, Answer answered);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Focus that comes to the dialog (as it opens, or back from the menu it was
        chosen from) goes on to its field, so that typing names the preset. */
    void focusGained (FocusChangeType cause) override;

    /** Answers as a click on one of the buttons does. */
    void answer (bool confirmed);

    juce::TextEditor field;
    juce::TextButton confirmButton, cancelButton;

private:
    PresetDialog (const juce::String& title, const juce::String& message, bool hasField, const juce::String& confirm);

    juce::Label titleLabel, messageLabel;
    bool hasField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDialog)
};
} // namespace velatone
