#include "support/editor_test.h"
#include "support/paint.h"

#include "editor/panels/keypad_panel.h"

namespace velatone::test
{
namespace
{
    struct Placement
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };

    const Placement kPlacements[] {
        { "titleLabel", { 16, 8, 528, 34 } },
        { "presetButton", { 568, 10, 154, 30 } },
        { "presetMessageLabel", { 738, 8, 234, 34 } },
        { "midiLearnStatusLabel", { 988, 8, 204, 34 } },
        { "tempoDisplay", { 32, 346, 248, 24 } },
        { "phoneLineButton", { 32, 374, 248, 28 } },
        { "synthesisHeader", { 360, 82, 200, 20 } },
        { "gainLabel", { 382, 118, 64, 16 } },
        { "gainKnob", { 382, 140, 64, 64 } },
        { "gainDisplay", { 382, 210, 64, 22 } },
        { "attackLabel", { 470, 118, 64, 16 } },
        { "attackKnob", { 470, 140, 64, 64 } },
        { "attackDisplay", { 470, 210, 64, 22 } },
        { "releaseLabel", { 558, 118, 64, 16 } },
        { "releaseKnob", { 558, 140, 64, 64 } },
        { "releaseDisplay", { 558, 210, 64, 22 } },
        { "twistLabel", { 372, 244, 84, 16 } },
        { "twistKnob", { 392, 266, 44, 44 } },
        { "twistDisplay", { 376, 314, 76, 20 } },
        { "rowOffsetLabel", { 460, 244, 84, 16 } },
        { "rowOffsetKnob", { 480, 266, 44, 44 } },
        { "rowOffsetDisplay", { 464, 314, 76, 20 } },
        { "columnOffsetLabel", { 548, 244, 84, 16 } },
        { "columnOffsetKnob", { 568, 266, 44, 44 } },
        { "columnOffsetDisplay", { 552, 314, 76, 20 } },
        { "baseNoteLabel", { 382, 346, 240, 16 } },
        { "baseNoteSlider", { 382, 368, 240, 20 } },
        { "programLabel", { 668, 118, 200, 16 } },
        { "programBox", { 668, 140, 200, 24 } },
        { "toneModeLabel", { 668, 176, 96, 16 } },
        { "toneModeDropdown", { 668, 198, 96, 24 } },
        { "signallingLabel", { 772, 176, 96, 16 } },
        { "signallingDropdown", { 772, 198, 96, 24 } },
        { "durationLabel", { 668, 234, 96, 16 } },
        { "durationDisplay", { 668, 256, 96, 22 } },
        { "durationSlider", { 668, 284, 96, 20 } },
        { "pulseRateLabel", { 772, 234, 96, 16 } },
        { "pulseRateDropdown", { 772, 256, 96, 24 } },
        { "scope", { 668, 316, 200, 72 } },
        { "effectsHeader", { 900, 82, 150, 20 } },
        { "phoneFilterLabel", { 900, 118, 100, 16 } },
        { "phoneFilterToggle", { 900, 140, 80, 24 } },
        { "dialToneLabel", { 1016, 118, 90, 16 } },
        { "dialToneToggle", { 1016, 140, 80, 24 } },
        { "filterMixLabel", { 914, 188, 64, 16 } },
        { "filterMixKnob", { 914, 210, 64, 64 } },
        { "noiseLabel", { 1002, 188, 64, 16 } },
        { "noiseKnob", { 1002, 210, 64, 64 } },
        { "saturationLabel", { 1090, 188, 80, 16 } },
        { "saturationKnob", { 1090, 210, 64, 64 } },
        { "bitDepthLabel", { 914, 298, 64, 16 } },
        { "bitDepthKnob", { 914, 320, 64, 64 } },
        { "widthLabel", { 1090, 298, 90, 16 } },
        { "widthKnob", { 1090, 320, 64, 64 } },
        { "codecLabel", { 994, 298, 80, 16 } },
        { "codecDropdown", { 994, 320, 80, 24 } },
        { "arpHeader", { 32, 446, 200, 20 } },
        { "gateValueLabel", { 48, 478, 64, 16 } },
        { "gateKnob", { 48, 500, 64, 64 } },
        { "rateLabel", { 128, 478, 64, 16 } },
        { "rateKnob", { 128, 500, 64, 64 } },
        { "rateValueLabel", { 128, 570, 64, 22 } },
        { "swingLabel", { 208, 478, 64, 16 } },
        { "swingKnob", { 208, 500, 64, 64 } },
        { "intonationLabel", { 288, 478, 64, 16 } },
        { "intonationKnob", { 288, 500, 64, 64 } },
        { "arpEnableToggle", { 52, 600, 60, 32 } },
        { "syncToggle", { 132, 600, 60, 32 } },
        { "resetToggle", { 212, 600, 60, 32 } },
        { "latchToggle", { 292, 600, 60, 32 } },
        { "playModeLabel", { 396, 478, 176, 16 } },
        { "playModeDropdown", { 396, 500, 176, 24 } },
        { "retrigLabel", { 588, 478, 176, 16 } },
        { "retrigDropdown", { 588, 500, 176, 24 } },
        { "tempoLabel", { 396, 536, 176, 16 } },
        { "tempoSlider", { 396, 558, 176, 20 } },
        { "midiChannelLabel", { 588, 536, 176, 16 } },
        { "midiChannelSlider", { 588, 558, 176, 20 } },
        { "patternSlotLabel", { 396, 590, 176, 16 } },
        { "patternSlotSlider", { 396, 612, 176, 20 } },
        { "patternLengthLabel", { 588, 590, 176, 16 } },
        { "patternLengthSlider", { 588, 612, 176, 20 } },
        { "patternDisplay", { 788, 500, 380, 40 } },
        { "recButton", { 788, 548, 70, 72 } },
        { "clearButton", { 870, 548, 70, 72 } },
        { "numberPad", { 956, 548, 212, 72 } },
    };

    juce::String displayText (ValueDisplay& d) { return d.text; }

    /** The part of a row's widget that holds its value and its tooltip. */
    juce::Component& handleOf (juce::Component& widget)
    {
        if (auto* knob = dynamic_cast<RotaryKnob*> (&widget))
            return knob->slider;
        if (auto* toggle = dynamic_cast<StyledToggle*> (&widget))
            return toggle->button;
        if (auto* dropdown = dynamic_cast<StyledDropdown*> (&widget))
            return dropdown->comboBox;
        return widget;
    }

    /** The value a widget shows, in its parameter's plain units. */
    double shownValue (juce::Component& handle)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&handle))
            return slider->getValue();
        if (auto* button = dynamic_cast<juce::Button*> (&handle))
            return button->getToggleState() ? 1.0 : 0.0;
        if (auto* box = dynamic_cast<juce::ComboBox*> (&handle))
            return box->getSelectedItemIndex();
        return std::numeric_limits<double>::quiet_NaN();
    }

    /** What a row's widget draws as its caption itself, empty when it draws none. */
    juce::String captionDrawnBy (juce::Component& widget)
    {
        if (auto* toggle = dynamic_cast<StyledToggle*> (&widget))
            return toggle->caption;
        if (auto* button = dynamic_cast<juce::TextButton*> (&widget))
            return button->getButtonText();
        return {};
    }

    /** Stands in for a component's cached image to see every repaint asked of the
        component itself; answering false keeps the request from reaching its parent,
        which has its own recorder. */
    class RepaintRecorder final : public juce::CachedComponentImage
    {
    public:
        explicit RepaintRecorder (std::vector<juce::Component*>& repaintedIn, juce::Component& ownerIn)
            : repainted (repaintedIn)
            , owner (ownerIn)
        {
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return record(); }
        bool invalidate (const juce::Rectangle<int>&) override { return record(); }
        void releaseResources() override {}

    private:
        bool record()
        {
            repainted.push_back (&owner);
            return false;
        }

        std::vector<juce::Component*>& repainted;
        juce::Component& owner;
    };

    void recordRepaints (juce::Component& c, std::vector<juce::Component*>& repainted)
    {
        c.setCachedComponentImage (new RepaintRecorder (repainted, c));
        for (auto* child : c.getChildren())
            recordRepaints (*child, repainted);
    }
} // namespace

//==============================================================================
TEST_F (EditorTest, OpensAtItsFixedSizeWithEveryControlWhereTheLayoutPutsIt)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1200, 680));
    EXPECT_TRUE (editor->isOpaque());

    for (const auto& [name, bounds] : kPlacements)
    {
        const auto& c = control (name);
        EXPECT_EQ (boundsInEditor (c).toString(), bounds.toString()) << name;
        EXPECT_TRUE (c.isVisible()) << name;
    }

    EXPECT_EQ (boundsInEditor (EditorInspector::key (*editor, 0)).toString(), "18 82 60 54");
    EXPECT_EQ (boundsInEditor (EditorInspector::key (*editor, 15)).toString(), "234 280 60 54");
    EXPECT_EQ (EditorInspector::key (*editor, 15).getButtonText(), "D");
}

TEST_F (EditorTest, ControlsCarryTheirTextsItemsAndRanges)
{
    EXPECT_EQ (control<juce::TextButton> ("phoneLineButton").getButtonText(), "Phone Line       +");
    EXPECT_EQ (control<juce::Slider> ("durationSlider").getTooltip(), "Tone duration in milliseconds");
    EXPECT_EQ (control<RotaryKnob> ("noiseKnob").slider.getTooltip(), "Add background noise for authentic telephone sound");
    EXPECT_EQ (control<ValueDisplay> ("patternDisplay").tooltipText, "Current phone number pattern for arpeggiator");

    // The editor's item texts, although the parameters' own choices read "OneShot", "PingPong", "KeyDown".
    EXPECT_EQ (control<StyledDropdown> ("toneModeDropdown").comboBox.getItemText (1), "One-Shot");
    EXPECT_EQ (control<StyledDropdown> ("playModeDropdown").comboBox.getItemText (2), "Ping-Pong");
    EXPECT_EQ (control<StyledDropdown> ("retrigDropdown").comboBox.getItemText (1), "Key Down");

    auto& programBox = control<juce::ComboBox> ("programBox");
    EXPECT_EQ (programBox.getTooltip(), "Select factory preset (Clean / Phone Line / Lo-Fi / Wide)");
    ASSERT_EQ (programBox.getNumItems(), processor->getNumPrograms());
    for (int i = 0; i < programBox.getNumItems(); ++i)
    {
        EXPECT_EQ (programBox.getItemText (i), processor->getProgramName (i));
        EXPECT_EQ (programBox.getItemId (i), i + 1);
    }

    const auto& rate = control<RotaryKnob> ("rateKnob").slider;
    EXPECT_EQ (rate.getMinimum(), 0.0);
    EXPECT_EQ (rate.getMaximum(), 7.0);
    EXPECT_EQ (rate.getInterval(), 1.0);

    for (int i = 0; i < control<NumberPad> ("numberPad").getNumButtons(); ++i)
        EXPECT_EQ (control<NumberPad> ("numberPad").getButton (i)->getTooltip(),
                   "Click to add digits, tones, rests (.), or ties (_) to the phone number pattern");
}

// Each row makes its widget on a panel, captioned and with its tooltip, following its
// parameter both ways up and down the range, and a learnable one offers its learn menu.
TEST_F (EditorTest, EveryRowOfTheControlTableMakesItsControl)
{
    std::vector<EditorInspector::ShownMenu> menus;
    EditorInspector::captureMenus (*editor, menus);
    const juce::ModifierKeys leftClick { juce::ModifierKeys::leftButtonModifier };

    for (const auto& row : kControlRows)
    {
        SCOPED_TRACE (row.paramId);
        auto& widget = control (widgetIdOf (row));
        auto& handle = handleOf (widget);
        EXPECT_TRUE (widget.isVisible());
        EXPECT_NE (widget.getParentComponent(), editor.get()) << "on a panel";
        EXPECT_EQ (dynamic_cast<juce::TooltipClient&> (handle).getTooltip(), tooltipOf (row));

        auto* caption = dynamic_cast<juce::Label*> (findWithId (*editor, captionIdOf (row)));
        const auto captionIsLabel = row.captionStyle != CaptionStyle::none && row.captionStyle != CaptionStyle::onWidget;
        ASSERT_EQ (caption != nullptr, captionIsLabel);
        if (caption != nullptr)
        {
            EXPECT_EQ (caption->getText(), row.caption);
            EXPECT_EQ (caption->getTooltip(), row.captionTooltip != nullptr ? row.captionTooltip : tooltipOf (row));
            EXPECT_EQ (caption->getParentComponent(), widget.getParentComponent());
        }
        EXPECT_EQ (captionDrawnBy (widget), row.captionStyle == CaptionStyle::onWidget ? row.caption : "");

        auto& p = param (row.paramId);
        for (const auto normalised : { 1.0f, 0.0f })
        {
            p.setValueNotifyingHost (normalised);
            EXPECT_DOUBLE_EQ (shownValue (handle), p.convertFrom0to1 (normalised)) << "host at " << normalised;
        }
        if (auto* slider = dynamic_cast<juce::Slider*> (&handle))
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
        else if (auto* button = dynamic_cast<juce::Button*> (&handle))
            button->setToggleState (true, juce::sendNotificationSync);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&handle))
            box->setSelectedItemIndex (box->getNumItems() - 1, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p.getValue(), 1.0f) << "the widget at its end";

        const auto menusBefore = menus.size();
        editor->mouseUp (releaseOn (handle, leftClick, 2));
        ASSERT_EQ (menus.size(), menusBefore + (row.learnable ? 1u : 0u));
        if (row.learnable)
        {
            menus.back().choose (1);
            EXPECT_EQ (processor->midiLearnTarget(), row.paramId);
            processor->cancelMidiLearn();
        }
    }
}

TEST_F (EditorTest, OpeningAnEditorSwitchesTheKeepToneOptionOff)
{
    processor->setKeepDialToneOn (true);
    std::unique_ptr<juce::AudioProcessorEditor> reopened (processor->createEditor());
    EXPECT_NE (dynamic_cast<Editor*> (reopened.get()), nullptr);
    EXPECT_FALSE (processor->getKeepDialToneOn());
}

TEST_F (EditorTest, PhoneLineButtonSelectsProgramOneAndTellsTheHost)
{
    processor->setCurrentProgram (3);
    HostListener host;
    processor->addListener (&host);

    control<juce::TextButton> ("phoneLineButton").onClick();

    processor->removeListener (&host);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (plainValue ("programSelect"), 1.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "programSelect"));
    EXPECT_EQ (control<juce::ComboBox> ("programBox").getSelectedId(), 2);
}

TEST_F (EditorTest, PatternEditsShowInThePatternDisplayAtTheNextTick)
{
    processor->setArpPhoneNumber ("1234");
    editor->timerCallback();
    auto& display = control<ValueDisplay> ("patternDisplay");
    EXPECT_EQ (display.text, processor->getArpPhoneNumber());

    control<juce::TextButton> ("clearButton").onClick();
    EXPECT_EQ (processor->getArpPhoneNumber(), "");
    editor->timerCallback();
    EXPECT_EQ (display.text, "");

    auto& pad = control<NumberPad> ("numberPad");
    for (int i = 0; i < pad.getNumButtons(); ++i)
        if (pad.getButton (i)->getButtonText() == "7")
            pad.getButton (i)->onClick();
    editor->timerCallback();
    EXPECT_TRUE (processor->getArpPhoneNumber().contains ("7"));
    EXPECT_EQ (display.text, processor->getArpPhoneNumber());
}

// The host chooses a signalling system: at the next tick the keypad shows its
// signals, and the pulse rate is there to set only while the keys dial pulses.
TEST_F (EditorTest, TheChosenSignallingSystemRelabelsTheKeysAndEnablesThePulseRate)
{
    auto& pulseRate = control ("pulseRateDropdown");
    auto& keyA = control<KeypadPanel> ("keypadPanel").key (3);
    editor->timerCallback();
    EXPECT_FALSE (pulseRate.isEnabled());
    EXPECT_EQ (keyA.getButtonText(), "A");

    setFromHost (params::signalling, (float) signalling::System::pulse);
    dispatchMessages();
    editor->timerCallback();
    EXPECT_TRUE (pulseRate.isEnabled());
    EXPECT_EQ (keyA.getButtonText(), "");

    setFromHost (params::signalling, (float) signalling::System::mfR1);
    dispatchMessages();
    editor->timerCallback();
    EXPECT_FALSE (pulseRate.isEnabled());
    EXPECT_EQ (keyA.getButtonText(), juce::String::fromUTF8 ("ST\xe2\x80\xb2"));
}

TEST_F (EditorTest, RecButtonTogglesAndFollowsTheHost)
{
    auto& rec = control<juce::TextButton> ("recButton");
    rec.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (rec.getToggleState());
    EXPECT_FLOAT_EQ (plainValue ("arpRecord"), 1.0f);
    rec.triggerClick();
    dispatchMessages();
    EXPECT_FALSE (rec.getToggleState());

    setFromHost ("arpRecord", 1.0f);
    dispatchMessages();
    EXPECT_TRUE (rec.getToggleState());
}

//==============================================================================
TEST_F (EditorTest, ValueDisplaysShowTheParameterValuesInTheirFormats)
{
    struct Case
    {
        const char* param;
        float value;
        const char* display;
        const char* text;
    };
    const Case cases[] {
        { "outputGain", 0.8f, "gainDisplay", "0,80" },
        { "outputGain", 1.25f, "gainDisplay", "1,25" },
        { "attackMs", 2.0f, "attackDisplay", "2,00" },
        { "releaseMs", 10.0f, "releaseDisplay", "10ms" },
        { "toneDurationMs", 200.0f, "durationDisplay", "200 ms" },
        { "twistDb", 3.0f, "twistDisplay", "+3.0 dB" },
        { "twistDb", -12.0f, "twistDisplay", "-12.0 dB" },
        { "twistDb", -0.04f, "twistDisplay", "0.0 dB" }, // no sign on what shows as zero
        { "rowOffsetPct", -1.5f, "rowOffsetDisplay", "-1.50 %" },
        { "rowOffsetPct", -0.001f, "rowOffsetDisplay", "0.00 %" },
        { "columnOffsetPct", 5.0f, "columnOffsetDisplay", "+5.00 %" },
        { "arpTempoBpm", 120.0f, "tempoDisplay", "120,00 bpm" },
        { "arpTempoBpm", 133.5f, "tempoDisplay", "133,50 bpm" },
    };
    for (const auto& c : cases)
    {
        setFromHost (c.param, c.value);
        editor->timerCallback();
        EXPECT_EQ (displayText (control<ValueDisplay> (c.display)), c.text) << c.param << " = " << c.value;
    }
}

TEST_F (EditorTest, GateAndRateLabelsWaitForTheFirstTickThenMoveOnlyBeyondTheirThresholds)
{
    setFromHost ("arpGatePct", 60.0f);
    setFromHost ("arpRateDivision", 2.0f);
    auto& gate = control<juce::Label> ("gateValueLabel");
    auto& rate = control<juce::Label> ("rateValueLabel");
    EXPECT_EQ (gate.getText(), "16%");
    EXPECT_EQ (rate.getText(), "1/16");

    struct Step
    {
        float gate;
        const char* gateText;
        float rateIndex;
        const char* rateText;
    };
    const Step steps[] {
        { 60.0f, "60%", 2.0f, "1/4T" },
        { 60.4f, "60%", 6.0f, "1/16" },
        { 60.6f, "60.6%", 6.0f, "1/16" },
        { 33.3f, "33.3%", 7.0f, "1/16T" },
    };
    for (const auto& s : steps)
    {
        setFromHost ("arpGatePct", s.gate);
        setFromHost ("arpRateDivision", s.rateIndex);
        editor->timerCallback();
        EXPECT_EQ (gate.getText(), s.gateText) << s.gate;
        EXPECT_EQ (rate.getText(), s.rateText) << s.rateIndex;
    }
}

//==============================================================================
TEST_F (EditorTest, PaintsTheBackdropPanelsAndDialLogo)
{
    const auto image = paintToImage (*editor);
    const juce::Colour background { 0xffe8e8e8 }, panel { 0xfff5f5f5 };

    EXPECT_TRUE (rgbNear (image.getPixelAt (5, 670), background));
    EXPECT_TRUE (rgbNear (image.getPixelAt (320, 200), background)); // between the keypad and synthesis panels
    EXPECT_TRUE (rgbNear (image.getPixelAt (150, 74), panel));       // keypad panel above the keys
    EXPECT_TRUE (rgbNear (image.getPixelAt (640, 100), panel));      // synthesis and program panel
    EXPECT_TRUE (rgbNear (image.getPixelAt (1175, 300), panel));     // effects panel
    EXPECT_TRUE (rgbNear (image.getPixelAt (370, 650), panel));      // arpeggiator panel

    EXPECT_TRUE (rgbNear (image.getPixelAt (44, 25), juce::Colour (0xff1a2830)));     // the dial's hub
    EXPECT_TRUE (rgbNear (image.getPixelAt (44, 44), juce::Colour (0xffffd700), 40)); // the finger stop
    EXPECT_TRUE (rgbNear (image.getPixelAt (21, 25), juce::Colour (0xff3a4a58), 4));  // the dial's rim
}
TEST_F (EditorTest, WhileNothingChangesNothingRepaints)
{
    editor->setVisible (true);
    // One timer, thirty times a second, refreshes every display and the scope.
    EXPECT_EQ (editor->getTimerInterval(), 1000 / 30);
    auto tick = [&]
    { editor->timerCallback(); };
    tick(); // the first tick fills the displays
    tick();
    EXPECT_EQ (control<WaveformDisplay> ("scope").getSnapshot().size(), 2048u);

    std::vector<juce::Component*> repainted;
    recordRepaints (*editor, repainted);
    repainted.clear(); // taking a new cached image repaints once
    for (int i = 0; i < 15; ++i)
        tick();

    // Not even the scope: its trace of silence stays the same.
    for (auto* c : repainted)
        ADD_FAILURE() << "repainted while idle: " << c->getComponentID() << " (" << typeid (*c).name() << ")";
}
} // namespace velatone::test
