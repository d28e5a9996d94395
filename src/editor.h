#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "dtmfvoice.h"

#include <array>
#include <functional>
#include <limits>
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
    // The MIDI-learn status line: idle, and waiting for a controller or note.
    inline constexpr juce::uint32 kStatusIdle = 0xff2a3a48;
    inline constexpr juce::uint32 kStatusLearning = 0xff1f6feb;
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

    /** What each tick does: takes the processor's latest trace and repaints
        only if it differs from the one drawn. True when it repainted. */
    bool refreshTrace();

    juce::String tooltipText;

private:
    Processor& processor;
    std::vector<float> snapshot, latest;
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

//==============================================================================
/** The plug-in's window: a fixed 1200 x 680 panel of the keypad, the synthesis,
    program and effect controls, and the arpeggiator with its pattern editor.

    Every parameter control is bound through an attachment, so the editor holds no
    parameter values; what it shows beyond the controls' own state is pulled from
    the processor by a 30 Hz timer that only touches what changed.
*/
class Editor : public juce::AudioProcessorEditor
    , public juce::Timer
{
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 680;
    static constexpr int kRefreshHz = 30;
    static constexpr int kTooltipDelayMs = 400;

    explicit Editor (Processor& processor);
    ~Editor() override;

    /** A right-click or a double-click on a learnable control offers its MIDI-learn
        menu; a right-click on the dial-tone switch offers the keep-tone option. */
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    friend class EditorInspector;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ComponentText = std::pair<juce::Component*, juce::String>;
    /** Shows a menu and calls back with the chosen item ID, 0 when dismissed. */
    using MenuLauncher = std::function<void (juce::PopupMenu, std::function<void (int)>)>;

    // Construction and layout (editor.cpp).
    void buildKeypad();
    void buildControls();
    void buildHeader();
    void buildSynthesis();
    void buildProgramColumn();
    void buildKeypadColumn();
    void buildEffects();
    void buildArpeggiator();
    void buildArpeggiatorKnobsAndPad();
    void buildToneControls();
    void attachFirstControls();
    void attachArpeggiatorControls();
    /** Adds `c` as a visible child, known to lookups by its member name. */
    void addControl (juce::Component& c, const char* name);
    void layoutContent();
    void selectPhoneLineProgram();

    // MIDI learn, tooltips and context menus (editor_learn.cpp).
    void initMidiLearnTargets();
    void registerMidiLearnable (juce::Component* c, const juce::String& paramId);
    juce::String getComponentTooltip (juce::Component* c) const;
    juce::String baseTooltipFor (juce::Component* c) const;
    void setComponentTooltip (juce::Component* c, const juce::String& text);
    juce::String midiParamForComponent (juce::Component* c) const;
    void refreshMidiMappingTooltips();
    void refreshMidiLearnStatus();
    void showMidiLearnMenu (const juce::String& paramId);
    void showDialToneMenu();

    // 1. What the editor shows: the base's processor, typed.
    // Hides the base's untyped reference on purpose.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    Processor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // 2. Given only to the popup menus.
    Style style;

    // 3. The "Keep tone on" tick; copied into the processor when the editor opens.
    bool keepToneOnState = false;

    // 4. The keypad.
    Keypad keyButtons;

    // 5. The custom widgets.
    std::unique_ptr<RotaryKnob> gainKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> attackKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> releaseKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> gateKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> rateKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> filterMixKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> noiseKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> saturationKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> bitDepthKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> widthKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> swingKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<RotaryKnob> intonationKnob = std::make_unique<RotaryKnob>();
    std::unique_ptr<StyledDropdown> toneModeDropdown = std::make_unique<StyledDropdown>();
    std::unique_ptr<StyledToggle> phoneFilterToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledToggle> dialToneToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledToggle> arpEnableToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledToggle> syncToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledToggle> resetToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledToggle> latchToggle = std::make_unique<StyledToggle>();
    std::unique_ptr<StyledDropdown> playModeDropdown = std::make_unique<StyledDropdown>();
    std::unique_ptr<StyledDropdown> retrigDropdown = std::make_unique<StyledDropdown>();
    std::unique_ptr<ValueDisplay> gainDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<ValueDisplay> attackDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<ValueDisplay> releaseDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<ValueDisplay> durationDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<ValueDisplay> tempoDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<ValueDisplay> patternDisplay = std::make_unique<ValueDisplay>();
    std::unique_ptr<WaveformDisplay> scope;
    std::unique_ptr<NumberPad> numberPad = std::make_unique<NumberPad>();

    // 6. Plain framework controls.
    juce::Slider baseNoteSlider, tempoSlider, midiChannelSlider, patternSlotSlider, patternLengthSlider, durationSlider;
    juce::TextButton recButton { "REC" }, clearButton { "CLEAR" }, phoneLineButton { "Phone Line       +" };
    juce::ComboBox programBox;
    juce::Label titleLabel, midiLearnStatusLabel;
    juce::Label synthesisHeader, gainLabel, attackLabel, releaseLabel, toneModeLabel, baseNoteLabel;
    juce::Label programLabel, durationLabel;
    juce::Label effectsHeader, phoneFilterLabel, dialToneLabel, filterMixLabel, noiseLabel, saturationLabel,
        bitDepthLabel, widthLabel;
    juce::Label arpHeader, gateValueLabel, rateLabel, rateValueLabel, swingLabel, intonationLabel;
    juce::Label playModeLabel, retrigLabel, tempoLabel, midiChannelLabel, patternSlotLabel, patternLengthLabel;

    // 7. Declared after every control, so each goes before the control it is bound to.
    std::unique_ptr<SliderAttachment> durationAttachment, gainAttachment, attackAttachment, releaseAttachment,
        gateAttachment, rateAttachment;
    std::unique_ptr<ComboBoxAttachment> toneModeAttachment;
    std::unique_ptr<SliderAttachment> baseNoteAttachment;
    std::unique_ptr<ButtonAttachment> phoneFilterAttachment, dialToneAttachment;
    std::unique_ptr<SliderAttachment> filterMixAttachment, noiseAttachment, saturationAttachment, bitDepthAttachment,
        widthAttachment;
    std::unique_ptr<ButtonAttachment> arpEnableAttachment, syncAttachment, resetAttachment, latchAttachment;
    std::unique_ptr<ComboBoxAttachment> playModeAttachment, retrigAttachment;
    std::unique_ptr<SliderAttachment> swingAttachment, intonationAttachment, tempoAttachment, midiChannelAttachment,
        patternSlotAttachment, patternLengthAttachment;
    std::unique_ptr<ButtonAttachment> recAttachment;
    std::unique_ptr<ComboBoxAttachment> programAttachment;

    // 8. The controls that can be MIDI-learned, and their tooltips before any mapping text.
    std::vector<ComponentText> midiLearnables;
    std::vector<ComponentText> baseTooltips;

    // 9.
    juce::TooltipWindow tooltipWindow { this };

    // 10. What the refresh timer last showed; NaN and -1 never match, so the first tick writes everything.
    static constexpr float kNotShown = std::numeric_limits<float>::quiet_NaN();
    bool midiLearnWasActive = false;
    float shownGain = kNotShown, shownAttack = kNotShown, shownRelease = kNotShown, shownDuration = kNotShown,
          shownTempo = kNotShown, shownGate = kNotShown;
    int shownRateIndex = -1;
    juce::String shownPattern;
    std::array<bool, dtmf::kNumKeys> shownKeyActive {};

    MenuLauncher launchMenu = [] (juce::PopupMenu menu, std::function<void (int)> onResult)
    { menu.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult)); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace velatone
