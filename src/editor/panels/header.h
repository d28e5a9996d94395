#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velatone
{
/** The band along the top: the brand mark, and the MIDI-learn status line at the
    right. A click on the brand mark calls onTitleClicked; a click elsewhere on it
    goes through to the editor, as on the bare window.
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

    std::function<void()> onTitleClicked;

private:
    juce::Label titleLabel, midiLearnStatusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace velatone
