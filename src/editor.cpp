#include "editor.h"
#include "processor.h"

namespace velatone
{
namespace
{
    constexpr juce::uint32 kControlBackground = 0xff2a3a48;
    constexpr juce::uint32 kControlOutline = 0xff3a4a58;
    constexpr juce::uint32 kButtonColour = 0xff3a4a58;
    constexpr juce::uint32 kLabelText = 0xff000000;

    constexpr float kHeaderFontHeight = 14.0f;
    constexpr float kSmallFontHeight = 12.0f;
    constexpr float kValueFontHeight = 16.0f;

    constexpr int kSliderTextBoxHeight = 20;
    constexpr int kSliderTextBoxWidth = 50;
    constexpr int kDurationTextBoxWidth = 60;

    /** The program that the phone-line button selects. */
    constexpr int kPhoneLineProgram = 1;
    constexpr int kLastRateIndex = 7;

    const juce::String kPadTooltip = "Click to add digits, tones, rests (.), or ties (_) to the phone number pattern";

    // Layout, in px.
    constexpr int kHeaderHeight = 50;
    constexpr int kStatusWidth = 220;
    constexpr int kStatusInset = 8;
    constexpr int kTitleInsetX = 16;
    constexpr int kTitleInsetY = 8;
    constexpr int kContentInset = 16;
    constexpr int kTopBandHeight = 340;
    constexpr int kBandGap = 24;
    constexpr int kLeftColumnWidth = 280;
    constexpr int kRightColumnWidth = 300;
    constexpr int kPanelInset = 16;

    constexpr int kKeyWidth = 60;
    constexpr int kKeyHeight = 54;
    constexpr int kKeyGap = 12;
    constexpr int kKeyColumns = 4;

    constexpr int kCaptionHeight = 16;
    constexpr int kKnobSize = 64;
    constexpr int kHeaderLabelHeight = 20;

    void styleLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip, float height,
                     juce::Justification justification = juce::Justification::centredLeft)
    {
        label.setText (text, juce::dontSendNotification);
        label.setTooltip (tooltip);
        label.setFont (juce::Font (juce::FontOptions (height, juce::Font::bold)));
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, juce::Colour (kLabelText));
    }

    void styleSlider (juce::Slider& slider, const juce::String& tooltip, int textBoxWidth = kSliderTextBoxWidth)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, kSliderTextBoxHeight);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (kControlBackground));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setTooltip (tooltip);
    }

    void styleButton (juce::TextButton& button, const juce::String& tooltip)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (kButtonColour));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setTooltip (tooltip);
    }

    void styleDropdown (StyledDropdown& dropdown, const juce::StringArray& items, const juce::String& tooltip)
    {
        dropdown.comboBox.addItemList (items, 1);
        dropdown.comboBox.setTooltip (tooltip);
    }
} // namespace

//==============================================================================
Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , scope (std::make_unique<WaveformDisplay> (p))
{
    setOpaque (true);
    tooltipWindow.setMillisecondsBeforeTipAppears (kTooltipDelayMs);

    buildKeypad();
    buildControls();

    // A newly opened editor always starts with the keep-tone option off.
    processor.setKeepDialToneOn (keepToneOnState);

    setSize (kWidth, kHeight);
    startTimerHz (kRefreshHz);
}

Editor::~Editor()
{
    setLookAndFeel (nullptr);
}

void Editor::buildKeypad()
{
    velatone::buildKeypad (keyButtons, *this, processor);
}

void Editor::addControl (juce::Component& c, const char* name)
{
    c.setComponentID (name);
    addAndMakeVisible (c);
}

//==============================================================================
// The order of the calls below is the children's stacking order, and the
// attachments of the first group are made before the arpeggiator controls exist.
void Editor::buildControls()
{
    buildHeader();
    buildProgramColumn();
    buildSynthesis();
    buildKeypadColumn();
    buildArpeggiatorKnobsAndPad();
    buildToneControls();
    buildEffects();
    attachFirstControls();
    buildArpeggiator();
    attachArpeggiatorControls();

    initMidiLearnTargets();
    refreshMidiMappingTooltips();
    refreshMidiLearnStatus();
}

void Editor::buildHeader()
{
    titleLabel.setTooltip ("Velatone DTMF Tone Generator");
    titleLabel.setJustificationType (juce::Justification::centred);
    addControl (titleLabel, "titleLabel");

    styleLabel (midiLearnStatusLabel, {}, "Right-click any control to MIDI-learn; shows the active mapping target",
                kSmallFontHeight, juce::Justification::centredRight);
    midiLearnStatusLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kStatusIdle));
    addControl (midiLearnStatusLabel, "midiLearnStatusLabel");
}

void Editor::buildProgramColumn()
{
    const juce::String programTip = "Select factory preset (Clean / Phone Line / Lo-Fi / Wide)";
    styleLabel (programLabel, "PROGRAM", programTip, kSmallFontHeight);
    addControl (programLabel, "programLabel");

    programBox.clear (juce::sendNotificationAsync);
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programBox.addItem (processor.getProgramName (i), i + 1);
    programBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kControlBackground));
    programBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    programBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (kControlOutline));
    programBox.setTooltip (programTip);
    addControl (programBox, "programBox");
}

void Editor::buildSynthesis()
{
    styleLabel (synthesisHeader, "SYNTHESIS", "Tone generation and envelope controls", kHeaderFontHeight);
    addControl (synthesisHeader, "synthesisHeader");

    const juce::String gainTip = "Output volume level";
    const juce::String attackTip = "Attack time - how quickly tone reaches full volume";
    const juce::String releaseTip = "Release time - how quickly tone fades out after release";
    gainKnob->slider.setTooltip (gainTip);
    attackKnob->slider.setTooltip (attackTip);
    releaseKnob->slider.setTooltip (releaseTip);
    addControl (*gainKnob, "gainKnob");
    addControl (*attackKnob, "attackKnob");
    addControl (*releaseKnob, "releaseKnob");

    styleLabel (gainLabel, "GAIN", gainTip, kHeaderFontHeight, juce::Justification::centred);
    styleLabel (attackLabel, "ATTACK", attackTip, kHeaderFontHeight, juce::Justification::centred);
    styleLabel (releaseLabel, "RELEASE", releaseTip, kHeaderFontHeight, juce::Justification::centred);
    addControl (gainLabel, "gainLabel");
    addControl (attackLabel, "attackLabel");
    addControl (releaseLabel, "releaseLabel");

    const juce::String durationTip = "Tone duration in milliseconds";
    styleLabel (durationLabel, "DURATION", durationTip, kSmallFontHeight);
    addControl (durationLabel, "durationLabel");
    styleSlider (durationSlider, durationTip, kDurationTextBoxWidth);
    addControl (durationSlider, "durationSlider");

    gainDisplay->tooltipText = "Current output gain level";
    attackDisplay->tooltipText = "Current attack time in milliseconds";
    releaseDisplay->tooltipText = "Current release time in milliseconds";
    durationDisplay->tooltipText = "Current tone duration in milliseconds";
    addControl (*gainDisplay, "gainDisplay");
    addControl (*attackDisplay, "attackDisplay");
    addControl (*releaseDisplay, "releaseDisplay");
    addControl (*durationDisplay, "durationDisplay");

    scope->tooltipText = "Real-time waveform visualization";
    addControl (*scope, "scope");
}

void Editor::buildKeypadColumn()
{
    tempoDisplay->tooltipText = "Current arpeggiator tempo in beats per minute";
    addControl (*tempoDisplay, "tempoDisplay");

    styleButton (phoneLineButton, "Switch to phone line preset");
    phoneLineButton.onClick = [this]
    { selectPhoneLineProgram(); };
    addControl (phoneLineButton, "phoneLineButton");
}

void Editor::selectPhoneLineProgram()
{
    processor.setCurrentProgram (kPhoneLineProgram);
    if (auto* param = processor.getValueTreeState().getParameter ("programSelect"))
        param->setValueNotifyingHost (param->convertTo0to1 ((float) kPhoneLineProgram));
    programBox.setSelectedId (kPhoneLineProgram + 1, juce::sendNotificationSync);
}

void Editor::buildArpeggiatorKnobsAndPad()
{
    styleLabel (arpHeader, "ARPEGGIATOR", "Arpeggiator and pattern sequencing controls", kHeaderFontHeight);
    addControl (arpHeader, "arpHeader");

    gateKnob->slider.setTooltip ("Arpeggiator gate amount - controls note duration");
    addControl (*gateKnob, "gateKnob");
    const juce::String rateTip = "Arpeggiator rate - note timing division";
    rateKnob->slider.setRange (0.0, (double) kLastRateIndex, 1.0);
    rateKnob->slider.setTooltip (rateTip);
    addControl (*rateKnob, "rateKnob");
    styleLabel (rateLabel, "RATE", rateTip, kSmallFontHeight);
    addControl (rateLabel, "rateLabel");

    styleLabel (gateValueLabel, "16%", "Current arpeggiator gate percentage", kValueFontHeight,
                juce::Justification::centred);
    styleLabel (rateValueLabel, "1/16", "Current arpeggiator rate division", kValueFontHeight,
                juce::Justification::centred);
    addControl (gateValueLabel, "gateValueLabel");
    addControl (rateValueLabel, "rateValueLabel");

    patternDisplay->tooltipText = "Current phone number pattern for arpeggiator";
    addControl (*patternDisplay, "patternDisplay");

    numberPad->setNumberPadTooltip (kPadTooltip);
    numberPad->setCallback ([this] (const juce::String& symbol)
                            { processor.setArpPhoneNumber (processor.getArpPhoneNumber() + symbol); });
    addControl (*numberPad, "numberPad");
}

void Editor::buildToneControls()
{
    const juce::String toneModeTip = "Tone generation mode: Hold, One-Shot, or ITU Spec";
    styleDropdown (*toneModeDropdown, { "Hold", "One-Shot", "ITU Spec" },
                   "Tone generation mode: Hold (sustain), One-Shot (fixed duration), or ITU Spec (standard timing)");
    addControl (*toneModeDropdown, "toneModeDropdown");
    styleLabel (toneModeLabel, "Tone Mode", toneModeTip, kSmallFontHeight);
    addControl (toneModeLabel, "toneModeLabel");

    const juce::String baseNoteTip = "Base MIDI note for key '1' - other keys are relative to this";
    styleSlider (baseNoteSlider, baseNoteTip);
    addControl (baseNoteSlider, "baseNoteSlider");
    styleLabel (baseNoteLabel, "Base MIDI Note", baseNoteTip, kSmallFontHeight);
    addControl (baseNoteLabel, "baseNoteLabel");
}

void Editor::buildEffects()
{
    styleLabel (effectsHeader, "EFFECTS", "Audio effects and processing controls", kHeaderFontHeight);
    addControl (effectsHeader, "effectsHeader");

    const juce::String phoneFilterTip = "Enable telephone bandpass filter (300-3400Hz)";
    const juce::String dialToneTip = "Enable 350/440Hz dial tone (right-click for options)";
    phoneFilterToggle->button.setTooltip (phoneFilterTip);
    dialToneToggle->button.setTooltip (dialToneTip);
    // The switch's button takes the clicks; its right-clicks reach mouseUp through the
    // nested listener that MIDI-learn registration puts on the whole toggle. Listening
    // on the button as well would deliver every click twice and open two menus.
    addControl (*phoneFilterToggle, "phoneFilterToggle");
    addControl (*dialToneToggle, "dialToneToggle");
    styleLabel (phoneFilterLabel, "Phone Filter", phoneFilterTip, kSmallFontHeight);
    styleLabel (dialToneLabel, "Dial Tone", dialToneTip, kSmallFontHeight);
    addControl (phoneFilterLabel, "phoneFilterLabel");
    addControl (dialToneLabel, "dialToneLabel");

    struct EffectKnob
    {
        RotaryKnob& knob;
        juce::Label& label;
        const char* knobName;
        const char* labelName;
        const char* caption;
        const char* tooltip;
    };
    const EffectKnob knobs[] {
        { *filterMixKnob, filterMixLabel, "filterMixKnob", "filterMixLabel", "FILTER MIX", "Phone filter wet/dry mix amount" },
        { *noiseKnob, noiseLabel, "noiseKnob", "noiseLabel", "NOISE", "Add background noise for authentic telephone sound" },
        { *saturationKnob, saturationLabel, "saturationKnob", "saturationLabel", "SATURATION", "Add harmonic distortion and saturation" },
        { *bitDepthKnob, bitDepthLabel, "bitDepthKnob", "bitDepthLabel", "BIT DEPTH",
          "Bit crusher effect - reduce audio bit depth for lo-fi quality" },
        { *widthKnob, widthLabel, "widthKnob", "widthLabel", "STEREO WIDTH", "Control stereo field width from mono to wide" },
    };
    for (const auto& k : knobs)
    {
        k.knob.slider.setTooltip (k.tooltip);
        addControl (k.knob, k.knobName);
        styleLabel (k.label, k.caption, k.tooltip, kSmallFontHeight, juce::Justification::centred);
        addControl (k.label, k.labelName);
    }
}

void Editor::attachFirstControls()
{
    auto& state = processor.getValueTreeState();
    durationAttachment = std::make_unique<SliderAttachment> (state, "toneDurationMs", durationSlider);
    gainAttachment = std::make_unique<SliderAttachment> (state, "outputGain", gainKnob->slider);
    attackAttachment = std::make_unique<SliderAttachment> (state, "attackMs", attackKnob->slider);
    releaseAttachment = std::make_unique<SliderAttachment> (state, "releaseMs", releaseKnob->slider);
    gateAttachment = std::make_unique<SliderAttachment> (state, "arpGatePct", gateKnob->slider);
    rateAttachment = std::make_unique<SliderAttachment> (state, "arpRateDivision", rateKnob->slider);
    toneModeAttachment = std::make_unique<ComboBoxAttachment> (state, "toneMode", toneModeDropdown->comboBox);
    baseNoteAttachment = std::make_unique<SliderAttachment> (state, "baseMidiNote", baseNoteSlider);
    phoneFilterAttachment = std::make_unique<ButtonAttachment> (state, "phoneFilterOn", phoneFilterToggle->button);
    dialToneAttachment = std::make_unique<ButtonAttachment> (state, "dialToneOn", dialToneToggle->button);
    filterMixAttachment = std::make_unique<SliderAttachment> (state, "phoneFilterMix", filterMixKnob->slider);
    noiseAttachment = std::make_unique<SliderAttachment> (state, "noiseAmount", noiseKnob->slider);
    saturationAttachment = std::make_unique<SliderAttachment> (state, "saturationAmount", saturationKnob->slider);
    bitDepthAttachment = std::make_unique<SliderAttachment> (state, "bitDepthSteps", bitDepthKnob->slider);
    widthAttachment = std::make_unique<SliderAttachment> (state, "stereoWidthPct", widthKnob->slider);
}

void Editor::buildArpeggiator()
{
    struct ArpToggle
    {
        StyledToggle& toggle;
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    const ArpToggle toggles[] {
        { *arpEnableToggle, "arpEnableToggle", "Enable", "Enable/disable arpeggiator" },
        { *syncToggle, "syncToggle", "Sync", "Sync arpeggiator to host tempo" },
        { *resetToggle, "resetToggle", "Reset", "Reset arpeggiator on transport start" },
        { *latchToggle, "latchToggle", "Latch", "Latch arpeggiator - continues after key release" },
    };
    for (const auto& t : toggles)
    {
        t.toggle.caption = t.caption;
        t.toggle.button.setTooltip (t.tooltip);
        t.toggle.repaint();
        addControl (t.toggle, t.name);
    }

    const juce::String playModeTip = "Arpeggiator play mode: Forward, Reverse, Ping-Pong, or Random";
    const juce::String retrigTip = "Arpeggiator retrigger mode: None or on Key Down";
    styleDropdown (*playModeDropdown, { "Forward", "Reverse", "Ping-Pong", "Random" }, playModeTip);
    styleDropdown (*retrigDropdown, { "None", "Key Down" }, retrigTip);
    addControl (*playModeDropdown, "playModeDropdown");
    addControl (*retrigDropdown, "retrigDropdown");
    styleLabel (playModeLabel, "Play Mode", playModeTip, kSmallFontHeight);
    styleLabel (retrigLabel, "Retrigger", retrigTip, kSmallFontHeight);
    addControl (playModeLabel, "playModeLabel");
    addControl (retrigLabel, "retrigLabel");

    const juce::String swingTip = "Swing amount for groove timing";
    const juce::String intonationTip = "Pitch randomization in cents for natural variation";
    swingKnob->slider.setTooltip (swingTip);
    intonationKnob->slider.setTooltip (intonationTip);
    addControl (*swingKnob, "swingKnob");
    addControl (*intonationKnob, "intonationKnob");
    styleLabel (swingLabel, "SWING", swingTip, kSmallFontHeight, juce::Justification::centred);
    styleLabel (intonationLabel, "INTONATION", intonationTip, kSmallFontHeight, juce::Justification::centred);
    addControl (swingLabel, "swingLabel");
    addControl (intonationLabel, "intonationLabel");

    struct ArpSlider
    {
        juce::Slider& slider;
        juce::Label& label;
        const char* sliderName;
        const char* labelName;
        const char* caption;
        const char* tooltip;
    };
    const ArpSlider sliders[] {
        { tempoSlider, tempoLabel, "tempoSlider", "tempoLabel", "Tempo (BPM)",
          "Internal arpeggiator tempo in BPM (when not synced to host)" },
        { midiChannelSlider, midiChannelLabel, "midiChannelSlider", "midiChannelLabel", "MIDI Channel",
          "MIDI output channel for arpeggiator notes" },
        { patternSlotSlider, patternSlotLabel, "patternSlotSlider", "patternSlotLabel", "Pattern Slot",
          "Pattern memory slot (0-7) for storing arpeggiator patterns" },
        { patternLengthSlider, patternLengthLabel, "patternLengthSlider", "patternLengthLabel", "Pattern Length",
          "Maximum pattern length in steps for arpeggiator" },
    };
    for (const auto& s : sliders)
    {
        styleSlider (s.slider, s.tooltip);
        addControl (s.slider, s.sliderName);
        styleLabel (s.label, s.caption, s.tooltip, kSmallFontHeight);
        addControl (s.label, s.labelName);
    }

    styleButton (recButton, "Record arpeggiator pattern from played notes");
    recButton.setClickingTogglesState (true);
    addControl (recButton, "recButton");
    styleButton (clearButton, "Clear current phone number pattern");
    clearButton.onClick = [this]
    { processor.setArpPhoneNumber ({}); };
    addControl (clearButton, "clearButton");
}

void Editor::attachArpeggiatorControls()
{
    auto& state = processor.getValueTreeState();
    arpEnableAttachment = std::make_unique<ButtonAttachment> (state, "arpEnabled", arpEnableToggle->button);
    syncAttachment = std::make_unique<ButtonAttachment> (state, "arpSyncToHost", syncToggle->button);
    resetAttachment = std::make_unique<ButtonAttachment> (state, "arpSyncReset", resetToggle->button);
    latchAttachment = std::make_unique<ButtonAttachment> (state, "arpLatch", latchToggle->button);
    playModeAttachment = std::make_unique<ComboBoxAttachment> (state, "arpPlayMode", playModeDropdown->comboBox);
    retrigAttachment = std::make_unique<ComboBoxAttachment> (state, "arpRetrigMode", retrigDropdown->comboBox);
    swingAttachment = std::make_unique<SliderAttachment> (state, "swingPct", swingKnob->slider);
    intonationAttachment = std::make_unique<SliderAttachment> (state, "intonationCents", intonationKnob->slider);
    tempoAttachment = std::make_unique<SliderAttachment> (state, "arpTempoBpm", tempoSlider);
    midiChannelAttachment = std::make_unique<SliderAttachment> (state, "arpMidiChannel", midiChannelSlider);
    patternSlotAttachment = std::make_unique<SliderAttachment> (state, "arpPatternSlot", patternSlotSlider);
    patternLengthAttachment = std::make_unique<SliderAttachment> (state, "arpPatternLength", patternLengthSlider);
    recAttachment = std::make_unique<ButtonAttachment> (state, "arpRecord", recButton);
    programAttachment = std::make_unique<ComboBoxAttachment> (state, "programSelect", programBox);
}

//==============================================================================
void Editor::resized()
{
    layoutContent();
}

void Editor::layoutContent()
{
    auto area = getLocalBounds();

    auto header = area.removeFromTop (kHeaderHeight);
    midiLearnStatusLabel.setBounds (header.removeFromRight (kStatusWidth).reduced (kStatusInset));
    titleLabel.setBounds (header.reduced (kTitleInsetX, kTitleInsetY));
    titleLabel.setJustificationType (juce::Justification::centred);

    auto content = area.reduced (kContentInset);
    auto topBand = content.removeFromTop (kTopBandHeight);
    content.removeFromTop (kBandGap);
    const auto arpBand = content;

    const auto leftColumn = topBand.removeFromLeft (kLeftColumnWidth);
    topBand.removeFromLeft (2 * kBandGap);
    const auto rightColumn = topBand.removeFromRight (kRightColumnWidth);
    const auto middleColumn = topBand;

    // Keypad column: the key grid is wider than the panel's inner area and hangs
    // over it equally on both sides.
    {
        const auto inner = leftColumn.reduced (kPanelInset);
        constexpr int keyStepX = kKeyWidth + kKeyGap;
        constexpr int keyStepY = kKeyHeight + kKeyGap;
        constexpr int gridWidth = kKeyColumns * kKeyWidth + (kKeyColumns - 1) * kKeyGap;
        const auto gridX = inner.getX() + (inner.getWidth() - gridWidth) / 2;
        for (int i = 0; i < dtmf::kNumKeys; ++i)
            if (auto& key = keyButtons[(size_t) i])
                key->setBounds (gridX + keyStepX * (i % kKeyColumns), inner.getY() + keyStepY * (i / kKeyColumns),
                                kKeyWidth, kKeyHeight);

        constexpr int keyRows = dtmf::kNumKeys / kKeyColumns;
        const auto displayY = inner.getY() + keyRows * keyStepY;
        tempoDisplay->setBounds (inner.getX(), displayY, inner.getWidth(), 24);
        phoneLineButton.setBounds (inner.getX(), displayY + 28, inner.getWidth(), 28);
    }

    // Synthesis and program column.
    {
        const auto inner = middleColumn.reduced (kPanelInset);
        const auto x = inner.getX();
        const auto y = inner.getY();
        synthesisHeader.setBounds (x, y, 200, kHeaderLabelHeight);

        constexpr int programWidth = 200;
        constexpr int blockWidth = 240;
        constexpr int knobStep = 88;
        const auto programX = inner.getRight() - programWidth;
        const auto synthesisWidth = inner.getWidth() - programWidth - kBandGap;
        const auto blockX = x + (synthesisWidth - blockWidth) / 2;

        juce::Component* captions[] { &gainLabel, &attackLabel, &releaseLabel };
        juce::Component* knobs[] { gainKnob.get(), attackKnob.get(), releaseKnob.get() };
        juce::Component* displays[] { gainDisplay.get(), attackDisplay.get(), releaseDisplay.get() };
        for (int c = 0; c < 3; ++c)
        {
            const auto cx = blockX + knobStep * c;
            captions[c]->setBounds (cx, y + 36, kKnobSize, kCaptionHeight);
            knobs[c]->setBounds (cx, y + 58, kKnobSize, kKnobSize);
            displays[c]->setBounds (cx, y + 128, kKnobSize, 22);
        }
        toneModeLabel.setBounds (blockX, y + 166, blockWidth, kCaptionHeight);
        toneModeDropdown->setBounds (blockX, y + 188, blockWidth, 24);
        baseNoteLabel.setBounds (blockX, y + 228, blockWidth, kCaptionHeight);
        baseNoteSlider.setBounds (blockX, y + 250, blockWidth, 20);

        programLabel.setBounds (programX, y + 36, programWidth, kCaptionHeight);
        programBox.setBounds (programX, y + 58, programWidth, 24);
        durationLabel.setBounds (programX, y + 98, programWidth, kCaptionHeight);
        durationDisplay->setBounds (programX, y + 120, programWidth, 22);
        durationSlider.setBounds (programX, y + 148, programWidth, 20);
        scope->setBounds (programX, y + 184, programWidth, 92);
    }

    // Effects column.
    {
        const auto inner = rightColumn.reduced (kPanelInset);
        const auto x = inner.getX();
        const auto y = inner.getY();
        effectsHeader.setBounds (x, y, 150, kHeaderLabelHeight);

        // The dial-tone switch is placed from the column edge, not the inner area.
        constexpr int secondToggleOffset = 132;
        phoneFilterLabel.setBounds (x, y + 36, 100, kCaptionHeight);
        phoneFilterToggle->setBounds (x, y + 58, 80, 24);
        dialToneLabel.setBounds (rightColumn.getX() + secondToggleOffset, y + 36, 90, kCaptionHeight);
        dialToneToggle->setBounds (rightColumn.getX() + secondToggleOffset, y + 58, 80, 24);

        constexpr int knobStep = 88;
        constexpr int gridWidth = 272;
        const auto gridX = x + (rightColumn.getWidth() - gridWidth) / 2;
        const auto placeKnob = [&] (juce::Label& label, RotaryKnob& knob, int column, int rowY, int labelWidth)
        {
            const auto kx = gridX + knobStep * column;
            label.setBounds (kx, rowY, labelWidth, kCaptionHeight);
            knob.setBounds (kx, rowY + 22, kKnobSize, kKnobSize);
        };
        placeKnob (filterMixLabel, *filterMixKnob, 0, y + 106, 64);
        placeKnob (noiseLabel, *noiseKnob, 1, y + 106, 64);
        placeKnob (saturationLabel, *saturationKnob, 2, y + 106, 80);
        placeKnob (bitDepthLabel, *bitDepthKnob, 0, y + 216, 64);
        placeKnob (widthLabel, *widthKnob, 2, y + 216, 90);
    }

    // Arpeggiator band.
    {
        const auto inner = arpBand.reduced (kPanelInset);
        const auto x = inner.getX();
        const auto y = inner.getY();
        arpHeader.setBounds (x, y, 200, kHeaderLabelHeight);

        constexpr int knobStep = 80;
        const auto knobX = x + 16;
        const auto captionY = y + 32;
        const auto knobY = y + 54;
        juce::Component* captions[] { &gateValueLabel, &rateLabel, &swingLabel, &intonationLabel };
        juce::Component* knobs[] { gateKnob.get(), rateKnob.get(), swingKnob.get(), intonationKnob.get() };
        juce::Component* toggles[] { arpEnableToggle.get(), syncToggle.get(), resetToggle.get(), latchToggle.get() };
        for (int c = 0; c < 4; ++c)
        {
            const auto kx = knobX + knobStep * c;
            captions[c]->setBounds (kx, captionY, kKnobSize, kCaptionHeight);
            knobs[c]->setBounds (kx, knobY, kKnobSize, kKnobSize);
            toggles[c]->setBounds (kx + 4, y + 154, 60, 32);
        }
        rateValueLabel.setBounds (knobX + knobStep, y + 124, kKnobSize, 22);

        constexpr int gridColumnWidth = 176;
        constexpr int gridGap = 16;
        const auto gridX = x + 364;
        const auto secondX = gridX + gridColumnWidth + gridGap;
        const auto placeRow = [&] (juce::Component& leftLabel, juce::Component& left, juce::Component& rightLabel,
                                   juce::Component& right, int labelY, int controlHeight)
        {
            leftLabel.setBounds (gridX, labelY, gridColumnWidth, kCaptionHeight);
            left.setBounds (gridX, labelY + 22, gridColumnWidth, controlHeight);
            rightLabel.setBounds (secondX, labelY, gridColumnWidth, kCaptionHeight);
            right.setBounds (secondX, labelY + 22, gridColumnWidth, controlHeight);
        };
        placeRow (playModeLabel, *playModeDropdown, retrigLabel, *retrigDropdown, captionY, 24);
        placeRow (tempoLabel, tempoSlider, midiChannelLabel, midiChannelSlider, y + 90, 20);
        placeRow (patternSlotLabel, patternSlotSlider, patternLengthLabel, patternLengthSlider, y + 144, 20);

        constexpr int patternWidth = 380;
        constexpr int buttonWidth = 70;
        constexpr int buttonGap = 12;
        constexpr int padWidth = 212;
        constexpr int padHeight = 72;
        const auto patternX = inner.getRight() - patternWidth;
        patternDisplay->setBounds (patternX, knobY, patternWidth, 40);
        const auto buttonY = knobY + 48;
        recButton.setBounds (patternX, buttonY, buttonWidth, padHeight);
        clearButton.setBounds (patternX + buttonWidth + buttonGap, buttonY, buttonWidth, padHeight);
        numberPad->setBounds (inner.getRight() - padWidth, buttonY, padWidth, padHeight);
    }
}

} // namespace velatone
