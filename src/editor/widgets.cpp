/*
 * Draws the editor's knobs, toggles, dropdowns, value boxes and scope. Knob and toggle lay a
 * framework control, made invisible, over their own painting: the child takes the mouse, its
 * listener call repaints the parent, and paint reads the state back from the child, so there is no
 * second copy to keep in step. The dropdown only colours and sizes its child. The value box and
 * the scope hold what they draw and repaint when new content differs.
 */
#include "editor/widgets.h"
#include "editor/style.h"
#include "processor.h"

#include <algorithm>
#include <cmath>

namespace velatone
{
namespace
{
    // Knob geometry, in px from the widget's edge.
    constexpr float kKnobFaceInset = 8.0f;
    constexpr float kKnobHighlightInset = 11.0f;
    constexpr float kKnobPointerThickness = 3.0f;
    /** The pointer's length as a fraction of the face diameter. */
    constexpr float kKnobPointerReach = 0.35f;

    constexpr float kPillCornerRadius = 6.0f;
    constexpr float kToggleOutlineThickness = 2.0f;
    constexpr float kCaptionFontHeight = 11.0f;

    constexpr float kScopeCornerRadius = 8.0f;
    constexpr float kScopeGridThickness = 1.0f;
    constexpr float kScopeTraceThickness = 2.5f;

    /** Makes the framework's own drawing of a control invisible, so that only the widget's paint shows. */
    const juce::Colour kInvisible = juce::Colours::transparentBlack;
} // namespace

//==============================================================================
RotaryKnob::RotaryKnob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (kStartAngle, kEndAngle, true);
    // The child covers the whole widget and paints after it, so a colour left visible here would
    // draw over the knob.
    slider.setColour (juce::Slider::thumbColourId, kInvisible);
    slider.setColour (juce::Slider::rotarySliderFillColourId, kInvisible);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, kInvisible);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

RotaryKnob::~RotaryKnob()
{
    // The slider is a member and still exists here, since members are destroyed after this body.
    slider.removeListener (this);
}

void RotaryKnob::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX();
    const auto y = b.getY();
    const auto w = b.getWidth();
    const auto h = b.getHeight();

    g.setColour (juce::Colour (palette::kKnobRim));
    g.fillEllipse (b);

    const auto faceInset = 2.0f * kKnobFaceInset;
    g.setGradientFill (juce::ColourGradient (juce::Colour (palette::kKnobFaceTop), x + w / 2.0f, y + kKnobFaceInset,
                                             juce::Colour (palette::kKnobFaceBottom), x + w / 2.0f, y + h - kKnobFaceInset,
                                             false));
    // The clamp keeps the size from going negative in a widget under 16 px; at 60 px the face is
    // 44 px across.
    g.fillEllipse (x + kKnobFaceInset, y + kKnobFaceInset, std::max (w - faceInset, 0.0f), std::max (h - faceInset, 0.0f));

    // A light band over the upper third of the face.
    const auto highlightInset = 2.0f * kKnobHighlightInset;
    // The lesser of what the inset leaves and a third of the face: at 60 px high, min (38, 14.7)
    // gives 14.7; at 24 px, min (2, 2.7) gives 2.
    const auto highlightHeight = std::min (std::max (h - highlightInset, 0.0f), (h - faceInset) / 3.0f);
    g.setColour (juce::Colour (palette::kKnobHighlight).withAlpha (palette::kKnobHighlightAlpha));
    g.fillEllipse (x + kKnobHighlightInset, y + kKnobHighlightInset, std::max (w - highlightInset, 0.0f), highlightHeight);

    // The proportion includes the slider's skew, so the pointer follows knob travel rather than
    // the raw value.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // Counted from three o'clock, and clockwise because y grows downward: proportion 0 gives 120
    // degrees, lower left; 0.5 gives 270, straight up; 1 gives 420, the same as 60, lower right.
    const auto angle = kStartAngle + proportion * (kEndAngle - kStartAngle);
    const auto length = kKnobPointerReach * (w - faceInset);
    const auto centre = b.getCentre();
    g.setColour (juce::Colour (palette::kAccent));
    g.drawLine (centre.x, centre.y, centre.x + length * std::cos (angle), centre.y + length * std::sin (angle),
                kKnobPointerThickness);
}

void RotaryKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

void RotaryKnob::sliderValueChanged (juce::Slider*)
{
    repaint();
}

//==============================================================================
StyledToggle::StyledToggle()
{
    button.setClickingTogglesState (true);
    button.addListener (this);
    button.setColour (juce::ToggleButton::textColourId, kInvisible);
    button.setColour (juce::ToggleButton::tickColourId, kInvisible);
    button.setColour (juce::ToggleButton::tickDisabledColourId, kInvisible);
    addAndMakeVisible (button);
}

StyledToggle::~StyledToggle()
{
    button.removeListener (this);
}

void StyledToggle::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto on = button.getToggleState();

    g.setColour (juce::Colour (on ? palette::kAccent : palette::kToggleOff));
    g.fillRoundedRectangle (b, kPillCornerRadius);

    if (on)
    {
        g.setColour (juce::Colour (palette::kToggleOnOutline).withAlpha (palette::kToggleOnOutlineAlpha));
        g.drawRoundedRectangle (b, kPillCornerRadius, kToggleOutlineThickness);
    }

    // Nothing repaints when `caption` is assigned, so changing it on a widget already showing
    // needs a repaint from the caller.
    if (caption.isNotEmpty())
    {
        g.setColour (juce::Colour (palette::kText));
        g.setFont (juce::Font (juce::FontOptions (kCaptionFontHeight)));
        g.drawText (caption, b, juce::Justification::centred, true);
    }
}

void StyledToggle::resized()
{
    button.setBounds (getLocalBounds());
}

void StyledToggle::buttonClicked (juce::Button*)
{
    // The toggle state has already flipped when this is called, so the paint reads the new one.
    repaint();
}

//==============================================================================
StyledDropdown::StyledDropdown()
    : comboBox (juce::String())
{
    comboBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::kPanel));
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colour (palette::kText));
    comboBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::kDropdownOutline));
    comboBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (palette::kAccent));
    addAndMakeVisible (comboBox);
}

void StyledDropdown::resized()
{
    comboBox.setBounds (getLocalBounds());
}

//==============================================================================
void ValueDisplay::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (palette::kPanel));
    g.fillRoundedRectangle (b, kPillCornerRadius);

    g.setColour (juce::Colour (palette::kText));
    g.setFont (juce::Font (juce::FontOptions (textHeight, juce::Font::bold)));
    g.drawText (text, b, juce::Justification::centred, true);
}

void ValueDisplay::show (const juce::String& newText)
{
    // Different values can share a text, as 0.801 and 0.803 do at two decimals, so the text is
    // compared too. Writing `text` directly skips the repaint.
    if (newText == text)
        return;
    text = newText;
    repaint();
}

//==============================================================================
WaveformDisplay::WaveformDisplay (Processor& p)
    : processor (p)
{
}

bool WaveformDisplay::refreshTrace()
{
    // Both vectors are overwritten in place once they have their full size, so
    // the tick does not allocate. An unchanged trace (silence, above all) is
    // not drawn again: an idle editor then costs next to nothing.
    processor.getScopeSnapshot (latest);
    if (latest == snapshot)
        return false;

    // Painting reads only `snapshot`, so it is brought up to date before the repaint; `latest`
    // just receives the next trace for comparison.
    snapshot = latest;
    repaint();
    return true;
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (palette::kScopeBackground));
    g.fillRoundedRectangle (b, kScopeCornerRadius);

    const auto left = b.getX() + kPlotMargin;
    const auto top = b.getY() + kPlotMargin;
    // A 300 x 200 widget leaves a 260 x 160 plot; one smaller than its margins gets an empty plot,
    // not a negative size.
    const auto width = std::max (b.getWidth() - 2.0f * kPlotMargin, 0.0f);
    const auto height = std::max (b.getHeight() - 2.0f * kPlotMargin, 0.0f);

    // Inner grid lines only: the plot's own edges stay unmarked.
    g.setColour (juce::Colour (palette::kScopeGrid));
    for (int k = 1; k < kVerticalDivisions; ++k)
    {
        const auto lineX = left + (float) k * width / (float) kVerticalDivisions;
        g.drawLine (lineX, top, lineX, top + height, kScopeGridThickness);
    }
    // Four divisions give three lines, and the second runs through the plot's centre, which is the
    // trace's zero line.
    for (int k = 1; k < kHorizontalDivisions; ++k)
    {
        const auto lineY = top + (float) k * height / (float) kHorizontalDivisions;
        g.drawLine (left, lineY, left + width, lineY, kScopeGridThickness);
    }

    const auto n = snapshot.size();
    // pointAt divides by n - 1, which is zero for one sample, and an empty snapshot has no first
    // point to read.
    if (n < 2)
        return;

    const auto centreY = top + height / 2.0f;
    const auto scale = kTraceScale * height;
    const auto pointAt = [&] (size_t i)
    {
        const auto s = juce::jlimit (-1.0f, 1.0f, snapshot[i]);
        // The first sample lands on the left edge and the last on the right. The sample is
        // subtracted because y grows downward: in a plot 160 px high, 1 sits 72 px above the
        // centre and -1 sits 72 px below.
        return juce::Point<float> (left + (float) i / (float) (n - 1) * width, centreY - scale * s);
    };

    // The path keeps its storage between frames.
    trace.clear();
    trace.startNewSubPath (pointAt (0));
    for (size_t i = 1; i < n; ++i)
        trace.lineTo (pointAt (i));

    g.setColour (juce::Colour (palette::kAccent));
    g.strokePath (trace, juce::PathStrokeType (kScopeTraceThickness));
}

} // namespace velatone
