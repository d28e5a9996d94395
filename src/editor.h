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
/** The look-and-feel of the editor's popup menus. Only menus are given it: every
    other control draws with the framework's default look or paints itself.
*/
class Style : public juce::LookAndFeel_V4
{
public:
    Style();
};

//==============================================================================
/** The editor's palette: one home for every fixed colour the widgets and keys paint. */
namespace palette
{
    inline constexpr juce::uint32 kKnobRim = 0xffc8d0d8;
    inline constexpr juce::uint32 kKnobFaceTop = 0xff4a5a68;
    inline constexpr juce::uint32 kKnobFaceBottom = 0xff2a3a48;
    inline constexpr juce::uint32 kKnobHighlight = 0xff6a7a88;
    inline constexpr float kKnobHighlightAlpha = 0.3f;
    inline constexpr juce::uint32 kAccent = 0xff5ea8b8;
    inline constexpr juce::uint32 kToggleOff = 0xff3a4a58;
    inline constexpr juce::uint32 kToggleOnOutline = 0xff4a8898;
    inline constexpr float kToggleOnOutlineAlpha = 0.5f;
    inline constexpr juce::uint32 kPanel = 0xff2a3a48;
    inline constexpr juce::uint32 kDropdownOutline = 0xff3a4a58;
    inline constexpr juce::uint32 kScopeBackground = 0xff1a2830;
    inline constexpr juce::uint32 kScopeGrid = 0xff2a3840;
    inline constexpr juce::uint32 kText = 0xffffffff;
} // namespace palette

//==============================================================================
/** A round knob drawn over a rotary slider that does all the mouse handling. */
class RotaryKnob : public juce::Component
    , private juce::Slider::Listener
{
public:
    /** The pointer sweeps 300 degrees clockwise from lower left, through the top. */
    static constexpr float kStartAngle = juce::MathConstants<float>::twoPi / 3.0f;
    static constexpr float kEndAngle = 7.0f * juce::MathConstants<float>::pi / 3.0f;

    RotaryKnob();
    ~RotaryKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;

private:
    void sliderValueChanged (juce::Slider*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};

//==============================================================================
/** A pill that shows a toggle button's state; the button underneath takes the clicks. */
class StyledToggle : public juce::Component
    , private juce::Button::Listener
{
public:
    StyledToggle();
    ~StyledToggle() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ToggleButton button;
    juce::String caption;

private:
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledToggle)
};

//==============================================================================
/** A combo box in the editor's colours, drawn by the framework's default look. */
class StyledDropdown : public juce::Component
{
public:
    StyledDropdown();

    void resized() override;

    juce::ComboBox comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledDropdown)
};

//==============================================================================
/** A read-only panel that shows one line of text; the editor writes `text` and repaints. */
class ValueDisplay : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    juce::String text;
    juce::String tooltipText;

private:
    JUCE_LEAK_DETECTOR (ValueDisplay)
};

//==============================================================================
/** The oscilloscope: copies the processor's latest output 30 times a second and
    draws it over a grid.
*/
class WaveformDisplay : public juce::Component
    , public juce::Timer
{
public:
    static constexpr int kRefreshHz = 30;
    /** Space between the widget's edge and the plot on every side. */
    static constexpr float kPlotMargin = 20.0f;
    static constexpr int kVerticalDivisions = 8;
    static constexpr int kHorizontalDivisions = 4;
    /** Full scale reaches this fraction of the plot height above or below the centre. */
    static constexpr float kTraceScale = 0.45f;

    explicit WaveformDisplay (Processor& processor);
    ~WaveformDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The values drawn; empty until the first tick, then reused in place. */
    const std::vector<float>& getSnapshot() const noexcept { return snapshot; }

    juce::String tooltipText;

private:
    Processor& processor;
    std::vector<float> snapshot;
    juce::Path trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

//==============================================================================
/** One on-screen DTMF key. It sounds while the mouse is held on it and lights
    whenever the processor reports the key sounding, whoever started it.
*/
class DtmfKeyButton : public juce::Button
{
public:
    DtmfKeyButton (const juce::String& label, int keyIndex, Processor& processor);
    ~DtmfKeyButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int getKeyIndex() const noexcept { return keyIndex; }

protected:
    /** Empty: a key sounds only through the mouse handlers, so a keyboard or
        accessibility click never leaves a note hanging. */
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const int keyIndex;
    Processor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DtmfKeyButton)
};

/** The editor's keypad: one button per key index, owned. */
using Keypad = std::array<std::unique_ptr<DtmfKeyButton>, dtmf::kNumKeys>;

/** Creates the 16 key buttons into `keypad` (replacing any there) and adds each as
    a visible child of `parent`. The editor calls it once, before its other controls. */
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
