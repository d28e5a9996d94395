#include "editor/keypad.h"
#include "editor/style.h"
#include "processor.h"

#include <algorithm>
#include <cmath>

namespace velatone
{
namespace
{
    constexpr float kKeyBodyInset = 2.0f;
    constexpr float kKeyCornerRadius = 6.0f;
    constexpr float kGlossCornerRadius = 5.0f;
    constexpr float kGlossAlpha = 0.05f;
    constexpr float kKeyFontHeight = 16.0f;
    // A label longer than a digit or two ("KP2", "2400+2600") gets a smaller size, to fit the key.
    constexpr float kShortLabelFontHeight = 14.0f;
    constexpr float kLongLabelFontHeight = 12.0f;
    constexpr int kShortLabelLength = 2;
    constexpr int kLongLabelLength = 4;

    float fontHeightFor (const juce::String& label)
    {
        if (label.length() > kLongLabelLength)
            return kLongLabelFontHeight;
        return label.length() > kShortLabelLength ? kShortLabelFontHeight : kKeyFontHeight;
    }

    juce::String hertz (double hz) { return juce::String (juce::roundToInt (hz)); }

    /** What the key's tooltip says it sends. */
    juce::String describe (const signalling::SystemTable& table, const signalling::Signal& signal)
    {
        const auto label = juce::String::fromUTF8 (signal.label);
        const auto system = juce::String (table.name);
        if (! signal.sounds())
            return "No signal in " + system;
        if (signal.isPulses())
            return system + " " + label + ": " + juce::String (signal.pulses) + (signal.pulses == 1 ? " break" : " breaks") + " of the loop";
        if (signal.isSingleTone())
            return system + " " + label + ": " + hertz (signal.lowHz) + " Hz";
        return system + " " + label + ": " + hertz (signal.lowHz) + " + " + hertz (signal.highHz) + " Hz";
    }
    constexpr float kLabelShadowAlpha = 0.3f;

    /** Body gradient of a key, top to bottom. */
    struct KeyFill
    {
        juce::uint32 top;
        juce::uint32 bottom;
    };

    constexpr KeyFill kPressedFill { 0xff3a4048, 0xff2d3139 };
    constexpr KeyFill kHoverFill { 0xff353944, 0xff272a31 };
    constexpr KeyFill kRestFill { 0xff2d3139, 0xff23262d };

    constexpr juce::uint32 kSoundingGreen = 0xff4ade80;
    constexpr juce::uint32 kHeldBlue = 0xff5b9aff;
    constexpr juce::uint32 kRestOutline = 0xff40454e;
    constexpr juce::uint32 kLabelColour = 0xffe8eaed;

    /** One outline stroke of a key: colour, alpha and thickness. */
    struct KeyOutline
    {
        juce::uint32 colour;
        float alpha;
        float thickness;
    };

    // A sounding key gets a soft halo just outside the body and a sharp line on it.
    constexpr KeyOutline kSoundingHalo { kSoundingGreen, 0.6f, 2.5f };
    constexpr KeyOutline kSoundingEdge { kSoundingGreen, 1.0f, 1.5f };
    constexpr KeyOutline kHeldEdge { kHeldBlue, 0.7f, 2.0f };
    constexpr KeyOutline kHoverEdge { kHeldBlue, 0.4f, 1.5f };
    constexpr KeyOutline kRestEdge { kRestOutline, 0.5f, 1.0f };

    void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, const KeyOutline& outline)
    {
        g.setColour (juce::Colour (outline.colour).withAlpha (outline.alpha));
        g.drawRoundedRectangle (area, kKeyCornerRadius, outline.thickness);
    }

    const std::array<const char*, 18> kPadSymbols { "1", "2", "3", "A", "4", "5", "6", "B", "7",
                                                    "8", "9", "C", "*", "0", "#", "D", ".", "_" };
} // namespace

//==============================================================================
DtmfKeyButton::DtmfKeyButton (const juce::String& label, int index, Processor& p)
    : juce::Button (label)
    , keyIndex (index)
    , processor (p)
{
    setButtonText (label);
    setTooltip ("DTMF " + label);
    setTitle ("Key " + label);
}

void DtmfKeyButton::drawLabel (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // A long label ("2400+2600") breaks after its "+" onto a second line.
    const auto label = getButtonText();
    if (label.length() > kLongLabelLength)
        g.drawFittedText (label.replace ("+", "+\n"), area, juce::Justification::centred, 2);
    else
        g.drawText (label, area, juce::Justification::centred, true);
}

void DtmfKeyButton::showSignalOf (signalling::System system)
{
    const auto& table = signalling::tableOf (system);
    const auto& signal = signalling::signalOf (system, keyIndex);
    const auto label = juce::String::fromUTF8 (signal.label);
    setButtonText (label);
    setTooltip (describe (table, signal));
    setTitle (signal.sounds() ? "Key " + label : "Key " + juce::String::charToString (signalling::kKeyCharacters[(size_t) keyIndex]) + ", no signal");
}

DtmfKeyButton::~DtmfKeyButton() = default;

void DtmfKeyButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    // The dial tone goes first, so that it never sounds under the key's first block.
    processor.maybeDisableDialToneForKeypress();
    processor.triggerDtmfKey (keyIndex, true, 1.0f);
}

void DtmfKeyButton::mouseUp (const juce::MouseEvent& e)
{
    // The framework sends the release to the component that took the press, even
    // after a drag off it, so every key-down gets its key-up here.
    juce::Button::mouseUp (e);
    processor.triggerDtmfKey (keyIndex, false, 0.0f);
}

void DtmfKeyButton::clicked() {}

void DtmfKeyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds();
    const auto body = bounds.toFloat().reduced (kKeyBodyInset);

    // Asked on every paint: the key lights whoever made it sound.
    const auto active = processor.isKeyActive (keyIndex);

    const auto fill = (active || down) ? kPressedFill : highlighted ? kHoverFill
                                                                    : kRestFill;
    g.setGradientFill (juce::ColourGradient (juce::Colour (fill.top), 0.0f, body.getY(),
                                             juce::Colour (fill.bottom), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, kKeyCornerRadius);

    // Gloss over the upper half.
    const juce::Rectangle<float> gloss (body.getX() + 1.0f, body.getY() + 1.0f,
                                        std::max (body.getWidth() - 2.0f, 0.0f),
                                        std::max ((body.getHeight() - 2.0f) - body.getHeight() / 2.0f, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (kGlossAlpha));
    g.fillRoundedRectangle (gloss, kGlossCornerRadius);

    auto textColour = juce::Colour (kLabelColour);
    if (active)
    {
        drawOutline (g, body.expanded (1.0f), kSoundingHalo);
        drawOutline (g, body, kSoundingEdge);
        textColour = juce::Colour (kSoundingGreen);
    }
    else if (down)
    {
        drawOutline (g, body, kHeldEdge);
        textColour = juce::Colour (kHeldBlue);
    }
    else if (highlighted)
    {
        drawOutline (g, body, kHoverEdge);
    }
    else
    {
        drawOutline (g, body, kRestEdge);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (juce::FontOptions (fontHeightFor (getButtonText()), juce::Font::bold)));
    drawLabel (g, bounds);

    // A faint copy one pixel lower, drawn over the label, softens an unlit key's text.
    if (! active)
    {
        g.setColour (juce::Colours::black.withAlpha (kLabelShadowAlpha));
        drawLabel (g, bounds.translated (0, 1));
    }
}

//==============================================================================
void buildKeypad (Keypad& keypad, juce::Component& parent, Processor& processor)
{
    for (int i = 0; i < dtmf::kNumKeys; ++i)
    {
        auto& slot = keypad[(size_t) i];
        slot = std::make_unique<DtmfKeyButton> (dtmf::kLabels[(size_t) i], i, processor);
        parent.addAndMakeVisible (*slot);
    }
}

//==============================================================================
NumberPad::NumberPad()
{
    for (const auto* symbol : kPadSymbols)
    {
        symbols.emplace_back (symbol);
        auto* button = buttons.add (std::make_unique<juce::TextButton> (symbol));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (palette::kButton));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (palette::kText));
        button->setTooltip (appendTooltip (symbol));
        addAndMakeVisible (button);
    }
}

NumberPad::~NumberPad() = default;

juce::String NumberPad::appendTooltip (const juce::String& symbol)
{
    return "Append " + symbol + " to the phone number pattern";
}

void NumberPad::setNumberPadTooltip (const juce::String& text)
{
    padTooltip = text;
    for (auto* button : buttons)
        button->setTooltip (text.isNotEmpty() ? text : appendTooltip (button->getButtonText()));
}

void NumberPad::setCallback (std::function<void (const juce::String&)> callback)
{
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->onClick = [callback, symbol = symbols[(size_t) i]]
        {
            if (callback)
                callback (symbol);
        };
}

void NumberPad::resized()
{
    const auto n = buttons.size();
    const auto rows = (int) std::ceil ((double) n / (double) kColumns);
    if (rows == 0)
        return;

    const auto area = getLocalBounds();
    const auto h = (area.getHeight() - kGap * rows + kGap) / rows;
    const auto w = (area.getWidth() - kGap * (kColumns - 1)) / kColumns;

    for (int i = 0; i < n; ++i)
        buttons[i]->setBounds (area.getX() + (w + kGap) * (i % kColumns), area.getY() + (h + kGap) * (i / kColumns), w, h);
}

} // namespace velatone
