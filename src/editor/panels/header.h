#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velatone
{
/** The band along the top: the brand mark, the preset menu's button with the
    line that reports what the menu did, and the MIDI-learn status line at the
    right. A click on the brand mark calls onTitleClicked, one on the button
    onPresetsClicked; a click elsewhere on it goes through to the editor, as on
    the bare window.
*/
class HeaderBar final : public juce::Component
{
public:
    HeaderBar();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Names the parameter a learn waits for, or shows nothing when no learn waits. */
    void showLearnStatus (bool learning, const juce::String& targetName);

    /** The preset button's text: the sound's name. */
    void showPresetName (const juce::String& name);

    /** How a preset message reads: done, done with something left out, or not done. */
    enum class Outcome
    {
        done,
        partly,
        failed,
    };
    /** Reports what the preset menu did in one short line, with `details` (what
        was skipped, the whole reason) as its tooltip. */
    void showPresetMessage (const juce::String& text, Outcome outcome, const juce::String& details = {});

    std::function<void()> onTitleClicked;
    std::function<void()> onPresetsClicked;

private:
    juce::Label titleLabel, midiLearnStatusLabel, presetMessageLabel;
    juce::TextButton presetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace velatone
