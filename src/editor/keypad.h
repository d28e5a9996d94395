#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dtmfvoice.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace velatone
{
class Processor;

//==============================================================================
/** One on-screen key. It sounds while the mouse is held on it and lights
    whenever the processor reports the key sounding, whoever started it; its
    label is the signal it sends in the chosen signalling system.
*/
class DtmfKeyButton : public juce::Button
{
public:
    DtmfKeyButton (const juce::String& label, int keyIndex, Processor& processor);
    ~DtmfKeyButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int getKeyIndex() const noexcept { return keyIndex; }

    /** Labels the key with its signal in `system`: blank where it has none. */
    void showSignalOf (signalling::System system);

protected:
    /** Empty: a key sounds only through the mouse handlers, so a keyboard or
        accessibility click never leaves a note hanging. */
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawLabel (juce::Graphics& g, juce::Rectangle<int> area) const;

    const int keyIndex;
    Processor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DtmfKeyButton)
};

/** The editor's keypad: one button per key index, owned. */
using Keypad = std::array<std::unique_ptr<DtmfKeyButton>, dtmf::kNumKeys>;

/** Creates the 16 key buttons into `keypad` (replacing any there), labelled for
    DTMF, and adds each as a visible child of `parent`. */
void buildKeypad (Keypad& keypad, juce::Component& parent, Processor& processor);

//==============================================================================
/** Eighteen small buttons, one per symbol of the phone-number pattern syntax, laid
    out six to a row.
*/
class NumberPad : public juce::Component
{
public:
    static constexpr int kColumns = 6;
    static constexpr int kGap = 4;

    NumberPad();
    ~NumberPad() override;

    void resized() override;

    /** Gives every button `text` as its tooltip; an empty text restores each
        button's own "Append ..." sentence. */
    void setNumberPadTooltip (const juce::String& text);

    /** Each button's click calls `callback` with its symbol; replaces earlier callbacks. */
    void setCallback (std::function<void (const juce::String&)> callback);

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

private:
    static juce::String appendTooltip (const juce::String& symbol);

    juce::OwnedArray<juce::TextButton> buttons;
    std::vector<juce::String> symbols;
    juce::String padTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberPad)
};

} // namespace velatone
