#include "support/editor_test.h"
#include "support/saved_state.h"

#include <map>

namespace velatone::test
{
namespace
{
    const juce::String kDash = juce::String::fromUTF8 ("\xe2\x80\x94");
    const juce::String kNoiseTip = "Add background noise for authentic telephone sound";

    struct Item
    {
        juce::String text;
        bool enabled;
        bool ticked;
    };

    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
        return items;
    }

    class EditorLearnTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            EditorInspector::captureMenus (*editor, menus);
        }

        void rightClick (juce::Component& target) { editor->mouseUp (releaseOn (target, kRightClick)); }

        /** Plays one block with a controller on `channel`, as a learn would hear it. */
        void sendController (int channel, int cc, int value = 100)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), 0);
            renderBlock (midi);
            dispatchMessages();
        }

        juce::Slider& noiseSlider() { return control<RotaryKnob> ("noiseKnob").slider; }

        std::vector<EditorInspector::ShownMenu> menus;
    };
} // namespace

//==============================================================================
TEST_F (EditorLearnTest, LearningAControllerShowsInTheStatusLabelAndThenInTheTooltip)
{
    rightClick (noiseSlider());
    ASSERT_EQ (menus.size(), 1u);
    auto items = itemsOf (menus[0].menu);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "MIDI Learn");
    EXPECT_FALSE (items[0].ticked);
    EXPECT_EQ (items[1].text, "Clear Mapping");
    EXPECT_FALSE (items[1].enabled);

    menus[0].choose (1);
    auto& status = control<juce::Label> ("midiLearnStatusLabel");
    EXPECT_EQ (status.getText(), "MIDI Learn: Noise Amount");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), juce::Colour (0xff1f6feb));

    rightClick (noiseSlider());
    ASSERT_EQ (menus.size(), 2u);
    items = itemsOf (menus[1].menu);
    EXPECT_EQ (items[0].text, "Learning...");
    EXPECT_TRUE (items[0].ticked);

    editor->timerCallback();
    sendController (3, 7);
    editor->timerCallback();
    EXPECT_EQ (status.getText(), "");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), juce::Colour (0xff2a3a48));
    const auto mapped = kNoiseTip + " " + kDash + " Mapped to CC7 (ch 3) " + kDash + " right-click to re-map";
    EXPECT_EQ (noiseSlider().getTooltip(), mapped);

    // Refreshing again starts from the tooltip as registered, so texts never stack.
    EditorInspector::refreshMidiMappingTooltips (*editor);
    EXPECT_EQ (noiseSlider().getTooltip(), mapped);

    rightClick (noiseSlider());
    ASSERT_EQ (menus.size(), 3u);
    EXPECT_TRUE (itemsOf (menus[2].menu)[1].enabled);
    menus[2].choose (2);
    EXPECT_EQ (noiseSlider().getTooltip(), kNoiseTip);
    Processor::MidiMapping m;
    EXPECT_FALSE (processor->getMidiMappingForParam ("noiseAmount", m));
}

// The twist and the two frequency offsets: on the synthesis panel, each knob sets
// its parameter and shows it, follows the host, and learns a controller that then turns it.
TEST_F (EditorLearnTest, ToneKnobsSetAndShowTheirParametersFollowTheHostAndLearnAController)
{
    struct Case
    {
        const char* param;
        const char* name;
        float turnedTo;
        const char* shown;
    };
    const Case cases[] {
        { "twistDb", "twist", 3.0f, "+3.0 dB" },
        { "rowOffsetPct", "rowOffset", -1.5f, "-1.50 %" },
        { "columnOffsetPct", "columnOffset", 2.25f, "+2.25 %" },
    };
    int cc = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        const juce::String name (c.name);
        auto& knob = control<RotaryKnob> (name + "Knob");
        EXPECT_EQ (knob.getParentComponent(), &control ("synthesisPanel"));
        EXPECT_TRUE (control<juce::Label> (name + "Label").isVisible());

        knob.slider.setValue (c.turnedTo, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (c.param), c.turnedTo, 1.0e-4f);
        editor->timerCallback();
        EXPECT_EQ (control<ValueDisplay> (name + "Display").text, c.shown);

        setFromHost (c.param, -c.turnedTo);
        EXPECT_NEAR (knob.slider.getValue(), -c.turnedTo, 1.0e-4);

        const auto menusBefore = menus.size();
        rightClick (knob.slider);
        ASSERT_EQ (menus.size(), menusBefore + 1);
        menus.back().choose (1);
        EXPECT_EQ (processor->midiLearnTarget(), c.param);
        sendController (1, ++cc);
        ASSERT_FALSE (processor->isMidiLearnActive());
        sendController (1, cc, 127);
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), knob.slider.getMaximum()) << "the controller at its top";
        EXPECT_FLOAT_EQ (param (c.param).getValue(), 1.0f);
    }
}

TEST_F (EditorLearnTest, DismissingTheMenuChangesNothing)
{
    rightClick (noiseSlider());
    ASSERT_EQ (menus.size(), 1u);
    menus[0].choose (0);
    EXPECT_FALSE (processor->isMidiLearnActive());
}

TEST_F (EditorLearnTest, DialToneSwitchOffersKeepToneOnRightClickAndLearnOnDoubleClick)
{
    auto& dialButton = control<StyledToggle> ("dialToneToggle").button;

    rightClick (dialButton);
    ASSERT_EQ (menus.size(), 1u);
    auto items = itemsOf (menus[0].menu);
    ASSERT_GE (items.size(), 1u);
    EXPECT_EQ (items[0].text, "Keep tone on");
    EXPECT_FALSE (items[0].ticked);
    menus[0].choose (1);
    EXPECT_TRUE (processor->getKeepDialToneOn());

    // The tone and the region are submenus of their parameters' choices, the current one ticked.
    rightClick (dialButton);
    ASSERT_EQ (menus.size(), 2u);
    EXPECT_TRUE (itemsOf (menus[1].menu)[0].ticked);
    std::map<juce::String, std::vector<Item>> submenus;
    for (juce::PopupMenu::MenuItemIterator it (menus[1].menu); it.next();)
        if (auto* sub = it.getItem().subMenu.get())
            submenus[it.getItem().text] = itemsOf (*sub);
    ASSERT_EQ (submenus["Line Tone"].size(), 8u);
    EXPECT_EQ (submenus["Line Tone"][2].text, "Busy");
    EXPECT_EQ (submenus["Line Tone"][4].text, "Fax Calling");
    EXPECT_TRUE (submenus["Line Tone"][0].ticked);
    ASSERT_EQ (submenus["Region"].size(), 3u);
    EXPECT_EQ (submenus["Region"][1].text, "United Kingdom");
    EXPECT_TRUE (submenus["Region"][0].ticked);

    HostListener host;
    processor->addListener (&host);
    menus[1].choose (102); // Line Tone > Busy
    rightClick (dialButton);
    menus[2].choose (201); // Region > United Kingdom
    processor->removeListener (&host);
    EXPECT_FLOAT_EQ (plainValue ("lineTone"), 2.0f);
    EXPECT_FLOAT_EQ (plainValue ("toneRegion"), 1.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "lineTone") && host.sawParameter (*processor, "toneRegion")) << "the host hears each choice";

    editor->mouseUp (releaseOn (dialButton, kLeftClick, 2));
    ASSERT_EQ (menus.size(), 4u);
    EXPECT_EQ (itemsOf (menus[3].menu)[0].text, "MIDI Learn");
    menus[3].choose (1);
    EXPECT_EQ (processor->midiLearnTarget(), "dialToneOn");
}

TEST_F (EditorLearnTest, ClicksThatLandOnNoLearnableControlOpenNoLearnMenu)
{
    // The empty background offers the scales and nothing else.
    rightClick (*editor);
    ASSERT_EQ (menus.size(), 1u);
    for (const auto& item : itemsOf (menus[0].menu))
        EXPECT_TRUE (item.text.startsWith ("Scale ")) << item.text;
    menus[0].choose (0);
    EXPECT_FALSE (processor->isMidiLearnActive());
    menus.clear();

    editor->mouseUp (releaseOn (*editor, kLeftClick, 2));
    rightClick (control ("noiseLabel"));
    editor->mouseUp (releaseOn (noiseSlider(), kLeftClick, 1)); // a single left click on a knob
    EXPECT_TRUE (menus.empty());

    // Whole widgets and plain controls resolve to their own parameters.
    rightClick (control ("tempoSlider"));
    ASSERT_EQ (menus.size(), 1u);
    menus[0].choose (1);
    EXPECT_EQ (processor->midiLearnTarget(), "arpTempoBpm");
}
TEST_F (EditorLearnTest, RestoredMappingsNameTheirChannelOrTheirNote)
{
    const auto saturationTip = control<RotaryKnob> ("saturationKnob").slider.getTooltip();

    struct MapEntry
    {
        const char* param;
        int number;
        int channel;
        bool note;
    };
    const MapEntry entries[] { { "noiseAmount", 20, 0, false }, { "saturationAmount", 64, 2, true } };

    auto tree = decode (saveState (*processor));
    auto mappings = tree.getChildWithName ("MIDI_MAPPINGS");
    for (const auto& e : entries)
        mappings.appendChild (mappingNode (e.param, e.number, e.channel, e.note), nullptr);
    // A host restores the session, then opens the editor.
    editor.reset();
    restore (*processor, compress (tree));
    editor = std::make_unique<Editor> (*processor);
    auto& saturation = control<RotaryKnob> ("saturationKnob").slider;

    EXPECT_EQ (noiseSlider().getTooltip(), kNoiseTip + " " + kDash + " Mapped to CC20 (omni) " + kDash + " right-click to re-map");
    EXPECT_EQ (saturation.getTooltip(), saturationTip + " " + kDash + " Mapped to CC64 (ch 2) " + kDash + " right-click to re-map");
}
} // namespace velatone::test
