#include "editor.h"
#include "editor/panels/keypad_panel.h"
#include "support/paint.h"
#include "support/test_helpers.h"

#include <vector>

namespace velatone::test
{
namespace
{
    constexpr int kKeyWidth = 64;
    constexpr int kKeyHeight = 48;

    class KeypadTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
        }

        /** A mouse event on `target` at `position`, as the desktop would deliver it. */
        static juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position)
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false };
        }

        std::vector<juce::MidiMessage> queued() const { return ProcessorInspector::queuedKeyPresses (*processor); }

        int keyNote (int keyIndex) const { return (int) plainValue ("baseMidiNote") + keyIndex; }
    };
} // namespace

//==============================================================================
TEST_F (KeypadTest, MousePressAndReleaseQueueOneKeyDownAndOneKeyUp)
{
    // The release arrives where the mouse was let go, even dragged off the key.
    for (const auto releaseAt : { juce::Point<float> (30.0f, 20.0f), juce::Point<float> (-80.0f, 200.0f) })
    {
        SCOPED_TRACE (releaseAt.toString());
        renderBlock(); // empties the queue
        DtmfKeyButton key ("5", 5, *processor);
        key.setSize (kKeyWidth, kKeyHeight);

        key.mouseDown (mouseAt (key, { 30.0f, 20.0f }));
        const auto afterPress = queued();
        ASSERT_EQ (afterPress.size(), 1u);
        EXPECT_TRUE (afterPress[0].isNoteOn());
        EXPECT_EQ (afterPress[0].getNoteNumber(), keyNote (5));
        EXPECT_FLOAT_EQ (afterPress[0].getFloatVelocity(), 1.0f);

        key.mouseUp (mouseAt (key, releaseAt));
        const auto afterRelease = queued();
        ASSERT_EQ (afterRelease.size(), 2u);
        EXPECT_TRUE (afterRelease[1].isNoteOff());
        EXPECT_EQ (afterRelease[1].getNoteNumber(), keyNote (5));
    }
}

TEST_F (KeypadTest, PressAsksForTheDialToneOffAndReleaseDoesNot)
{
    DtmfKeyButton key ("1", 0, *processor);
    key.setSize (kKeyWidth, kKeyHeight);
    setPlainValue ("dialToneOn", 1.0f);

    key.mouseDown (mouseAt (key, { 10.0f, 10.0f }));
    EXPECT_TRUE (ProcessorInspector::dialToneDisablePending (*processor));
    dispatchMessages();
    EXPECT_EQ (plainValue ("dialToneOn"), 0.0f);

    setPlainValue ("dialToneOn", 1.0f);
    key.mouseUp (mouseAt (key, { 10.0f, 10.0f }));
    EXPECT_FALSE (ProcessorInspector::dialToneDisablePending (*processor));
    dispatchMessages();
    EXPECT_EQ (plainValue ("dialToneOn"), 1.0f);
}

// A keyboard or accessibility click goes through the button's click logic, which
// must not sound the key: it would never get its key-up.
TEST_F (KeypadTest, ClickWithoutTheMouseMakesNoSound)
{
    DtmfKeyButton key ("#", 14, *processor);
    key.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (queued().empty());
}

TEST_F (KeypadTest, KeyNamesItselfForTooltipsAndAccessibility)
{
    DtmfKeyButton key ("5", 5, *processor);
    EXPECT_EQ (key.getButtonText(), "5");
    EXPECT_EQ (key.getName(), "5");
    EXPECT_EQ (key.getTooltip(), "DTMF 5");
    EXPECT_EQ (key.getTitle(), "Key 5");
}

//==============================================================================
// Pixel (1, 24) lies on the outline of a 64 x 48 key, outside its body, so it shows
// the outline's own colour; (6, 36) is the body's gradient below the gloss.
TEST_F (KeypadTest, KeyPaintsEachOfItsStates)
{
    struct Row
    {
        const char* name;
        bool sounding;
        juce::Button::ButtonState mouse;
        juce::uint32 outline;
        juce::uint32 fillTop, fillBottom;
        juce::uint32 label;
    };
    const Row rows[] {
        { "lit", true, juce::Button::buttonNormal, 0xff4ade80, 0xff3a4048, 0xff2d3139, 0xff4ade80 },
        { "lit under the mouse", true, juce::Button::buttonOver, 0xff4ade80, 0xff3a4048, 0xff2d3139, 0xff4ade80 },
        { "held", false, juce::Button::buttonDown, 0xff5b9aff, 0xff3a4048, 0xff2d3139, 0xff5b9aff },
        { "highlighted", false, juce::Button::buttonOver, 0xff5b9aff, 0xff353944, 0xff272a31, 0xffe8eaed },
        { "plain", false, juce::Button::buttonNormal, 0xff40454e, 0xff2d3139, 0xff23262d, 0xffe8eaed },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setPlainValue ("toneMode", 0.0f); // Hold: the key sounds while it is down
        processor->triggerDtmfKey (8, row.sounding, 1.0f);
        renderBlock();
        renderBlock();
        ASSERT_EQ (processor->isKeyActive (8), row.sounding);

        DtmfKeyButton key ("7", 8, *processor);
        key.setSize (kKeyWidth, kKeyHeight);
        key.setState (row.mouse);
        const auto image = paintToImage (key);

        // Faint outlines lose a little precision in the image's premultiplied pixels.
        EXPECT_TRUE (rgbNear (image.getPixelAt (1, 24), juce::Colour (row.outline), 8)) << "outline";
        const auto t = (36.5f - 2.0f) / 44.0f;
        EXPECT_TRUE (rgbNear (image.getPixelAt (6, 36), juce::Colour (row.fillTop).interpolatedWith (juce::Colour (row.fillBottom), t))) << "body";

        // The label's top row escapes the shadow pass, so its colour shows pure there.
        auto best = juce::Colours::black;
        auto bestDistance = 1.0e9f;
        for (int y = 10; y < 38; ++y)
            for (int x = 20; x < 44; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto d = std::abs ((float) c.getRed() - (float) juce::Colour (row.label).getRed())
                               + std::abs ((float) c.getGreen() - (float) juce::Colour (row.label).getGreen())
                               + std::abs ((float) c.getBlue() - (float) juce::Colour (row.label).getBlue());
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = c;
                }
            }
        EXPECT_TRUE (rgbNear (best, juce::Colour (row.label), 12)) << "label";
    }
}

// An unlit key gets a darker copy of its label one pixel lower, which leaves body
// pixels under the glyphs darker than a key without a label; a lit key has no such pass.
TEST_F (KeypadTest, OnlyAnUnlitKeyGetsTheLabelShadow)
{
    DtmfKeyButton key ("8", 13, *processor);
    key.setSize (kKeyWidth, kKeyHeight);
    key.setState (juce::Button::buttonDown); // the same body fill lit or not

    const auto mostDarkened = [&key]
    {
        key.setButtonText ("");
        const auto bare = paintToImage (key);
        key.setButtonText ("8");
        const auto labelled = paintToImage (key);

        auto darkest = 0.0f;
        for (int y = 0; y < kKeyHeight; ++y)
            for (int x = 0; x < kKeyWidth; ++x)
                darkest = std::min (darkest, labelled.getPixelAt (x, y).getBrightness() - bare.getPixelAt (x, y).getBrightness());
        return darkest;
    };

    EXPECT_LT (mostDarkened(), -0.04f);

    processor->triggerDtmfKey (13, true, 1.0f);
    renderBlock();
    ASSERT_TRUE (processor->isKeyActive (13));
    EXPECT_GT (mostDarkened(), -0.01f);
}

//==============================================================================
TEST_F (KeypadTest, BuildKeypadMakesSixteenLabelledKeysInKeyOrder)
{
    juce::Component parent;
    Keypad keypad;
    buildKeypad (keypad, parent, *processor);
    const auto* firstBuilt = keypad[0].get();
    buildKeypad (keypad, parent, *processor); // replaces, leaving no stale child behind

    EXPECT_NE (keypad[0].get(), firstBuilt);
    EXPECT_EQ (parent.getNumChildComponents(), 16);
    const char* labels[] { "1", "2", "3", "A", "4", "5", "6", "B", "7", "8", "9", "C", "*", "0", "#", "D" };
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_NE (keypad[(size_t) i], nullptr);
        EXPECT_EQ (keypad[(size_t) i]->getButtonText(), labels[i]);
        EXPECT_EQ (keypad[(size_t) i]->getKeyIndex(), i);
        EXPECT_EQ (keypad[(size_t) i]->getParentComponent(), &parent);
        EXPECT_TRUE (keypad[(size_t) i]->isVisible());
    }
}

// The keypad panel labels its keys with the chosen system's signals, row by
// row, a key without a signal blank, and follows the parameter when it moves.
TEST_F (KeypadTest, KeypadPanelShowsTheLabelsOfTheChosenSystem)
{
    KeypadPanel panel (*processor);
    struct Case
    {
        signalling::System system;
        std::array<const char*, 16> labels;
        const char* tooltipOfKey1;
    };
    const Case cases[] {
        { signalling::System::mfR1, { "1", "2", "3", "ST\xe2\x80\xb2", "4", "5", "6", "ST\xe2\x80\xb3", "7", "8", "9", "ST\xe2\x80\xb4", "KP", "0", "ST", "" }, "MF R1 1: 700 + 900 Hz" },
        { signalling::System::r2Backward, { "1", "2", "3", "", "4", "5", "6", "11", "7", "8", "9", "12", "14", "10", "15", "13" }, "R2 Backward 1: 1020 + 1140 Hz" },
        { signalling::System::ss5, { "1", "2", "3", "KP2", "4", "5", "6", "2400", "7", "8", "9", "2600", "KP1", "0", "ST", "2400+2600" }, "SS5 1: 700 + 900 Hz" },
        { signalling::System::pulse, { "1", "2", "3", "", "4", "5", "6", "", "7", "8", "9", "", "", "0", "", "" }, "Pulse 1: 1 break of the loop" },
        { signalling::System::dtmf, { "1", "2", "3", "A", "4", "5", "6", "B", "7", "8", "9", "C", "*", "0", "#", "D" }, "DTMF 1: 697 + 1209 Hz" },
    };
    EXPECT_EQ (panel.key (12).getButtonText(), "*") << "DTMF until another system is chosen";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (signalling::tableOf (c.system).name);
        setPlainValue (params::signalling, (float) c.system);
        panel.refresh();
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (panel.key (i).getButtonText(), juce::String::fromUTF8 (c.labels[(size_t) i])) << i;
        }
        EXPECT_EQ (panel.key (0).getTooltip(), c.tooltipOfKey1);
    }
}

//==============================================================================
TEST_F (KeypadTest, NumberPadLaysOutThreeRowsOfSixSymbols)
{
    NumberPad pad;
    pad.setBounds (956, 548, 212, 72);

    const char* symbols[] { "1", "2", "3", "A", "4", "5", "6", "B", "7", "8", "9", "C", "*", "0", "#", "D", ".", "_" };
    ASSERT_EQ (pad.getNumButtons(), 18);
    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE (symbols[i]);
        const auto* button = pad.getButton (i);
        EXPECT_EQ (button->getButtonText(), symbols[i]);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (36 * (i % 6), 25 * (i / 6), 32, 21));
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a4a58));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    }
}

TEST_F (KeypadTest, NumberPadTooltipOverridesAndRestoresThePerSymbolTexts)
{
    NumberPad pad;
    auto* hash = pad.getButton (14);
    EXPECT_EQ (hash->getTooltip(), "Append # to the phone number pattern");

    const juce::String shared = "Click to add digits, tones, rests (.), or ties (_) to the phone number pattern";
    pad.setNumberPadTooltip (shared);
    for (int i = 0; i < pad.getNumButtons(); ++i)
        EXPECT_EQ (pad.getButton (i)->getTooltip(), shared);

    pad.setNumberPadTooltip ({});
    EXPECT_EQ (hash->getTooltip(), "Append # to the phone number pattern");
    EXPECT_EQ (pad.getButton (17)->getTooltip(), "Append _ to the phone number pattern");
}

// Each click appends to what the processor holds at that moment, as the editor's
// callback does, and a later setCallback replaces the earlier one.
TEST_F (KeypadTest, NumberPadClicksAppendTheirSymbols)
{
    NumberPad pad;
    std::vector<juce::String> stale;
    pad.setCallback ([&stale] (const juce::String& s)
                     { stale.push_back (s); });
    pad.setCallback ([this] (const juce::String& s)
                     { processor->setArpPhoneNumber (processor->getArpPhoneNumber() + s); });

    processor->clearArpPattern();
    pad.getButton (0)->triggerClick();
    dispatchMessages();
    EXPECT_EQ (processor->getArpPhoneNumber(), "1");

    pad.getButton (1)->triggerClick();
    dispatchMessages();
    EXPECT_EQ (processor->getArpPhoneNumber(), "12");
    EXPECT_TRUE (stale.empty());
}

} // namespace velatone::test
