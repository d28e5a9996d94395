#include "editor.h"
#include "processor.h"
#include "sequencer/rates.h"

#include <algorithm>
#include <cmath>

namespace velatone
{
namespace
{
    constexpr juce::uint32 kBackground = 0xffe8e8e8;
    constexpr juce::uint32 kPanelFill = 0xfff5f5f5;
    constexpr float kPanelCornerRadius = 8.0f;

    /** The panels under the control groups, in the order they are painted. */
    const juce::Rectangle<float> kPanels[] {
        { 18.0f, 68.0f, 276.0f, 336.0f },   // keypad
        { 886.0f, 68.0f, 296.0f, 336.0f },  // effects
        { 346.0f, 68.0f, 536.0f, 336.0f },  // synthesis and program
        { 18.0f, 432.0f, 1164.0f, 230.0f }, // arpeggiator
    };

    // The brand mark in the header.
    const juce::Rectangle<int> kHeaderInner { 16, 8, 1168, 34 };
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

    /** Value displays move on any change bigger than rounding noise; the gate label on half a percent. */
    constexpr float kDisplayThreshold = 0.0005f;
    constexpr float kGateThreshold = 0.5f;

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
void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kBackground));

    auto header = kHeaderInner;
    const auto logoArea = takeLeft (header, kLogoAreaWidth);
    takeLeft (header, kLogoGap);
    const auto wordmarkBox = takeLeft (header, wordBoxWidth (kWordmark.text));
    takeLeft (header, kWordGap);
    const auto makerBox = takeLeft (header, wordBoxWidth (kMakerMark.text));

    drawDialLogo (g, juce::Rectangle<float> (kLogoSize, kLogoSize).withCentre (logoArea.toFloat().getCentre()));
    drawBrandWord (g, kWordmark, wordmarkBox);
    drawBrandWord (g, kMakerMark, makerBox);

    g.setColour (juce::Colour (kPanelFill));
    for (const auto& panel : kPanels)
        g.fillRoundedRectangle (panel, kPanelCornerRadius);
}

//==============================================================================
namespace
{
    juce::String withDecimalComma (float v)
    {
        return juce::String (v, 2).replaceCharacter ('.', ',');
    }

    /** Up to six significant digits, no trailing zeros: 60 gives "60", 60.5 gives "60.5". */
    juce::String generalNotation (float v)
    {
        return juce::String (v, 0);
    }

    bool movedBeyond (float shown, float value, float threshold)
    {
        return std::isnan (shown) || std::abs (shown - value) > threshold;
    }
} // namespace

void Editor::timerCallback()
{
    const auto learning = processor.isMidiLearnActive();
    if (learning != midiLearnWasActive)
    {
        midiLearnWasActive = learning;
        refreshMidiLearnStatus();
        // A learn that just ended made a mapping on the audio thread.
        if (! learning)
            refreshMidiMappingTooltips();
    }

    auto& state = processor.getValueTreeState();
    const auto read = [&state] (const char* id)
    { return state.getRawParameterValue (id)->load(); };

    struct Readout
    {
        ValueDisplay* display;
        float& shown;
        const char* paramId;
        juce::String (*format) (float);
    };
    const Readout readouts[] {
        { gainDisplay.get(), shownGain, "outputGain", withDecimalComma },
        { attackDisplay.get(), shownAttack, "attackMs", withDecimalComma },
        { releaseDisplay.get(), shownRelease, "releaseMs", [] (float v)
          { return generalNotation (v) + "ms"; } },
        { durationDisplay.get(), shownDuration, "toneDurationMs", [] (float v)
          { return generalNotation (v) + " ms"; } },
        { tempoDisplay.get(), shownTempo, "arpTempoBpm", [] (float v)
          { return withDecimalComma (v) + " bpm"; } },
    };
    for (const auto& r : readouts)
    {
        const auto v = read (r.paramId);
        if (r.display != nullptr && movedBeyond (r.shown, v, kDisplayThreshold))
        {
            r.shown = v;
            r.display->text = r.format (v);
            r.display->repaint();
        }
    }

    if (patternDisplay != nullptr)
    {
        auto pattern = processor.getArpPhoneNumber();
        if (pattern != shownPattern)
        {
            shownPattern = pattern;
            patternDisplay->text = std::move (pattern);
            patternDisplay->repaint();
        }
    }

    const auto gate = read ("arpGatePct");
    if (movedBeyond (shownGate, gate, kGateThreshold))
    {
        shownGate = gate;
        gateValueLabel.setText (generalNotation (gate) + "%", juce::dontSendNotification);
    }

    const auto rateIndex = std::clamp ((int) read ("arpRateDivision"), 0, (int) sequencer::kRates.size() - 1);
    if (rateIndex != shownRateIndex)
    {
        shownRateIndex = rateIndex;
        rateValueLabel.setText (sequencer::kRates[(size_t) rateIndex].name, juce::dontSendNotification);
    }

    for (int i = 0; i < dtmf::kNumKeys; ++i)
    {
        const auto active = processor.isKeyActive (i);
        if (active != shownKeyActive[(size_t) i])
        {
            shownKeyActive[(size_t) i] = active;
            if (auto& key = keyButtons[(size_t) i])
                key->repaint();
        }
    }
}

} // namespace velatone
