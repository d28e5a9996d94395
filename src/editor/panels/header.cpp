#include "editor/panels/header.h"
#include "editor/layout.h"
#include "editor/style.h"

#include <algorithm>
#include <cmath>

namespace velatone
{
namespace
{
    // The brand mark in the header.
    constexpr int kLogoAreaWidth = 56;
    constexpr int kLogoGap = 16;
    constexpr int kWordGap = 12;
    constexpr int kWordPadding = 16;
    constexpr float kLogoSize = 48.0f;
    constexpr float kDialInset = 3.0f;
    constexpr float kHubInset = 14.0f;
    constexpr int kFingerHoles = 10;
    constexpr float kFingerHoleRadius = 16.8f;
    constexpr float kFingerHoleDiameter = 3.0f;
    constexpr float kFingerHoleAlpha = 0.6f;
    constexpr float kFingerStopDistance = 19.32f;
    constexpr float kFingerStopDiameter = 4.0f;

    constexpr juce::uint32 kDialRim = 0xff3a4a58;
    constexpr juce::uint32 kDialFaceTop = 0xff4a5a68;
    constexpr juce::uint32 kDialFaceBottom = 0xff2a3a48;
    constexpr juce::uint32 kDialHub = 0xff1a2830;
    constexpr juce::uint32 kFingerHole = 0xff5ea8b8;
    constexpr juce::uint32 kFingerStop = 0xffffd700;

    constexpr float kWordFontHeight = 42.0f;
    constexpr int kShadowDrop = 2;
    constexpr float kShadowAlpha = 0.08f;

    /** One word of the brand: its text, its body gradient and its sheen. */
    struct BrandWord
    {
        const char* text;
        juce::uint32 bodyTop;
        juce::uint32 bodyBottom;
        juce::uint32 sheen;
        float sheenAlpha;
    };

    constexpr BrandWord kWordmark { "VELATONE", 0xff1a2a38, 0xff3a4a58, 0xff5ea8b8, 0.15f };
    constexpr BrandWord kMakerMark { "TALLOWEN", 0xff7ec8d8, 0xff5ea8b8, 0xffffffff, 0.10f };

    juce::Font wordFont()
    {
        return juce::Font (juce::FontOptions (kWordFontHeight, juce::Font::bold));
    }

    /** Takes a box of up to `width` px from the left of `area`, never more than what is left. */
    juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
    {
        return area.removeFromLeft (std::clamp (width, 0, area.getWidth()));
    }

    void drawDialLogo (juce::Graphics& g, juce::Rectangle<float> square)
    {
        const auto centre = square.getCentre();

        g.setColour (juce::Colour (kDialRim));
        g.fillEllipse (square);

        const auto face = square.reduced (kDialInset);
        g.setGradientFill (juce::ColourGradient (juce::Colour (kDialFaceTop), centre.x, face.getY(),
                                                 juce::Colour (kDialFaceBottom), centre.x, face.getBottom(), false));
        g.fillEllipse (face);

        g.setColour (juce::Colour (kDialHub));
        g.fillEllipse (square.reduced (kHubInset));

        // Screen angles: the first hole sits straight below the centre and the rest
        // go round through the left, the top and the right.
        g.setColour (juce::Colour (kFingerHole).withAlpha (kFingerHoleAlpha));
        for (int k = 0; k < kFingerHoles; ++k)
        {
            const auto angle = juce::degreesToRadians (90.0f + 36.0f * (float) k);
            const auto hole = centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * kFingerHoleRadius;
            g.fillEllipse (juce::Rectangle<float> (kFingerHoleDiameter, kFingerHoleDiameter).withCentre (hole));
        }

        g.setColour (juce::Colour (kFingerStop));
        g.fillEllipse (juce::Rectangle<float> (kFingerStopDiameter, kFingerStopDiameter)
                           .withCentre (centre.translated (0.0f, kFingerStopDistance)));
    }

    void drawBrandWord (juce::Graphics& g, const BrandWord& word, juce::Rectangle<int> box)
    {
        g.setFont (wordFont());
        constexpr auto just = juce::Justification::centredLeft;

        g.setColour (juce::Colours::black.withAlpha (kShadowAlpha));
        g.drawText (word.text, box.translated (0, kShadowDrop), just, true);

        g.setGradientFill (juce::ColourGradient (juce::Colour (word.bodyTop), (float) box.getX(), (float) box.getY(),
                                                 juce::Colour (word.bodyBottom), (float) box.getX(),
                                                 (float) box.getBottom(), false));
        g.drawText (word.text, box, just, true);

        g.setColour (juce::Colour (word.sheen).withAlpha (word.sheenAlpha));
        g.drawText (word.text, box.withHeight (box.getHeight() / 2), just, true);
    }

    int wordBoxWidth (const char* text)
    {
        return juce::roundToInt (juce::GlyphArrangement::getStringWidth (wordFont(), text)) + kWordPadding;
    }
} // namespace

//==============================================================================
HeaderBar::HeaderBar()
{
    setComponentID ("header");
    setInterceptsMouseClicks (false, true);

    titleLabel.setTooltip ("Velatone DTMF Tone Generator: click to scale the window");
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setComponentID ("titleLabel");
    titleLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The header itself takes no clicks, so it hears the title's as its listener.
    titleLabel.addMouseListener (this, false);
    addAndMakeVisible (titleLabel);

    styleLabel (midiLearnStatusLabel, {}, "Right-click any control to MIDI-learn; shows the active mapping target",
                fontHeight::kCaption, juce::Justification::centredRight);
    midiLearnStatusLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kStatusIdle));
    midiLearnStatusLabel.setComponentID ("midiLearnStatusLabel");
    addAndMakeVisible (midiLearnStatusLabel);

    styleButton (presetButton, "Presets: the factory programs and your own; save the current sound, rename or delete a preset");
    presetButton.setComponentID ("presetButton");
    // As the editor's other controls: a click leaves the keyboard to whatever had it (the preset dialog's field).
    presetButton.setWantsKeyboardFocus (false);
    presetButton.onClick = [this]
    {
        if (onPresetsClicked)
            onPresetsClicked();
    };
    addAndMakeVisible (presetButton);

    styleLabel (presetMessageLabel, {}, {}, fontHeight::kCaption);
    presetMessageLabel.setComponentID ("presetMessageLabel");
    presetMessageLabel.setMinimumHorizontalScale (1.0f); // cut short with an ellipsis, never squeezed
    addAndMakeVisible (presetMessageLabel);
}

void HeaderBar::resized()
{
    using namespace layout::header;
    auto area = getLocalBounds();
    midiLearnStatusLabel.setBounds (area.removeFromRight (kStatusWidth).reduced (kStatusInset));
    presetMessageLabel.setBounds (area.removeFromRight (kPresetMessageWidth).reduced (kStatusInset));
    presetButton.setBounds (area.removeFromRight (kPresetButtonWidth).reduced (kPresetButtonInsetX, kPresetButtonInsetY));
    titleLabel.setBounds (area.reduced (kInsetX, kInsetY));
}

void HeaderBar::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &titleLabel && e.mouseWasClicked() && onTitleClicked)
        onTitleClicked();
}

void HeaderBar::showPresetName (const juce::String& name)
{
    presetButton.setButtonText (name);
}

void HeaderBar::showPresetMessage (const juce::String& text, Outcome outcome, const juce::String& details)
{
    const auto colour = outcome == Outcome::done ? palette::kStatusIdle : outcome == Outcome::partly ? palette::kStatusWarning
                                                                                                     : palette::kStatusError;
    presetMessageLabel.setText (text, juce::dontSendNotification);
    presetMessageLabel.setTooltip (details.isNotEmpty() ? details : text);
    presetMessageLabel.setColour (juce::Label::textColourId, juce::Colour (colour));
}

void HeaderBar::showLearnStatus (bool learning, const juce::String& targetName)
{
    midiLearnStatusLabel.setText (learning ? "MIDI Learn: " + targetName : juce::String(), juce::dontSendNotification);
    midiLearnStatusLabel.setColour (juce::Label::textColourId,
                                    juce::Colour (learning ? palette::kStatusLearning : palette::kStatusIdle));
}

void HeaderBar::paint (juce::Graphics& g)
{
    auto header = getLocalBounds().reduced (layout::header::kInsetX, layout::header::kInsetY);
    const auto logoArea = takeLeft (header, kLogoAreaWidth);
    takeLeft (header, kLogoGap);
    const auto wordmarkBox = takeLeft (header, wordBoxWidth (kWordmark.text));
    takeLeft (header, kWordGap);
    const auto makerBox = takeLeft (header, wordBoxWidth (kMakerMark.text));

    drawDialLogo (g, juce::Rectangle<float> (kLogoSize, kLogoSize).withCentre (logoArea.toFloat().getCentre()));
    drawBrandWord (g, kWordmark, wordmarkBox);
    drawBrandWord (g, kMakerMark, makerBox);
}

} // namespace velatone
