#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/style.h"

#include <vector>

namespace velatone
{
class Processor;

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
/** A read-only panel that shows one line of text. */
class ValueDisplay : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    /** Shows `newText`, repainting only when it differs from what is shown. */
    void show (const juce::String& newText);

    juce::String text;
    juce::String tooltipText;
    float textHeight = fontHeight::kDisplay;

private:
    JUCE_LEAK_DETECTOR (ValueDisplay)
};

//==============================================================================
/** The oscilloscope: at each of the editor's refreshes, copies the processor's
    latest output and draws it over a grid.
*/
class WaveformDisplay : public juce::Component
{
public:
    /** Space between the widget's edge and the plot on every side. */
    static constexpr float kPlotMargin = 20.0f;
    static constexpr int kVerticalDivisions = 8;
    static constexpr int kHorizontalDivisions = 4;
    /** Full scale reaches this fraction of the plot height above or below the centre. */
    static constexpr float kTraceScale = 0.45f;

    explicit WaveformDisplay (Processor& processor);

    void paint (juce::Graphics& g) override;
    /** The values drawn; empty until the first tick, then reused in place. */
    const std::vector<float>& getSnapshot() const noexcept { return snapshot; }

    /** What each refresh does: takes the processor's latest trace and repaints
        only if it differs from the one drawn. True when it repainted. */
    bool refreshTrace();

    juce::String tooltipText;

private:
    Processor& processor;
    std::vector<float> snapshot, latest;
    juce::Path trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

} // namespace velatone
