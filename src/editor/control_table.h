#pragma once

#include "parameters.h"

#include <array>

namespace velatone
{
/** What a row's widget is. */
enum class ControlKind
{
    knob,         // a RotaryKnob
    slider,       // a horizontal slider with its value box on the right
    wideSlider,   // the same with a wider value box, for values with a unit
    toggle,       // a StyledToggle
    dropdown,     // a StyledDropdown holding the row's items
    programList,  // a combo box of the processor's programs
    recordButton, // a text button that stays down while on
};

/** How a row's caption is shown. */
enum class CaptionStyle
{
    none,
    onWidget,     // drawn by the widget itself: a toggle's pill, a button's face
    largeCentred, // a label above the widget, in the title size
    centred,      // a label above the widget, in the caption size
    left,         // the same, aligned left
};

/** The panel a control sits on. */
enum class PanelId
{
    synthesis,
    effects,
    arpeggiator,
};

/** One parameter control of the editor: the editor makes the widget, its caption,
    its attachment and its MIDI-learn registration from this alone.
*/
struct ControlRow
{
    PanelId panel;
    /** Names the widget and the caption for lookups: see widgetIdOf and captionIdOf. */
    const char* name;
    const char* paramId;
    ControlKind kind;
    const char* caption;
    CaptionStyle captionStyle;
    const char* tooltip;
    /** A dropdown's item texts (UTF-8), in the parameter's choice order. */
    std::array<const char*, 5> items {};
    /** The caption's own tooltip, where it says it differently from the widget's. */
    const char* captionTooltip = nullptr;
    bool learnable = true;
};

/** Every parameter control of the editor, in the order the panels stack them. */
inline constexpr ControlRow kControlRows[] {
    // Synthesis: the envelope and tone knobs, and the program column beside them.
    { PanelId::synthesis, "program", params::programSelect, ControlKind::programList, "PROGRAM", CaptionStyle::left,
      "Select factory preset (Clean / Phone Line / Lo-Fi / Wide)" },
    { PanelId::synthesis, "gain", params::outputGain, ControlKind::knob, "GAIN", CaptionStyle::largeCentred,
      "Output volume level" },
    { PanelId::synthesis, "attack", params::attackMs, ControlKind::knob, "ATTACK", CaptionStyle::largeCentred,
      "Attack time - how quickly tone reaches full volume" },
    { PanelId::synthesis, "release", params::releaseMs, ControlKind::knob, "RELEASE", CaptionStyle::largeCentred,
      "Release time - how quickly tone fades out after release" },
    { PanelId::synthesis, "twist", params::twistDb, ControlKind::knob, "TWIST", CaptionStyle::centred,
      "Twist: how many dB louder the column (high) tone is than the row (low) tone; below 0 the row tone is louder" },
    { PanelId::synthesis, "rowOffset", params::rowOffsetPct, ControlKind::knob, "ROW OFFSET", CaptionStyle::centred,
      "Row offset: frequency deviation of the row (low) tone from its nominal frequency, in percent" },
    { PanelId::synthesis, "columnOffset", params::columnOffsetPct, ControlKind::knob, "COL OFFSET", CaptionStyle::centred,
      "Column offset: frequency deviation of the column (high) tone from its nominal frequency, in percent" },
    { PanelId::synthesis, "toneMode", params::toneMode, ControlKind::dropdown, "Tone Mode", CaptionStyle::left, "Tone generation mode: Hold (sustain), One-Shot (fixed duration), or ITU Spec (standard timing)", { "Hold", "One-Shot", "ITU Spec" }, "Tone generation mode: Hold, One-Shot, or ITU Spec" },
    { PanelId::synthesis, "duration", params::toneDurationMs, ControlKind::wideSlider, "DURATION", CaptionStyle::left,
      "Tone duration in milliseconds" },
    { PanelId::synthesis, "baseNote", params::baseMidiNote, ControlKind::slider, "Base MIDI Note", CaptionStyle::left,
      "Base MIDI note for key '1' - other keys are relative to this" },

    // Effects.
    { PanelId::effects, "phoneFilter", params::phoneFilterOn, ControlKind::toggle, "Phone Filter", CaptionStyle::left,
      "Enable telephone bandpass filter (300-3400Hz)" },
    { PanelId::effects, "dialTone", params::dialToneOn, ControlKind::toggle, "Dial Tone", CaptionStyle::left,
      "Enable the line tone: 350/440Hz dial tone unless another is chosen (right-click for the tone, the region and options)" },
    { PanelId::effects, "filterMix", params::phoneFilterMix, ControlKind::knob, "FILTER MIX", CaptionStyle::centred,
      "Phone filter wet/dry mix amount" },
    { PanelId::effects, "noise", params::noiseAmount, ControlKind::knob, "NOISE", CaptionStyle::centred,
      "Add background noise for authentic telephone sound" },
    { PanelId::effects, "saturation", params::saturationAmount, ControlKind::knob, "SATURATION", CaptionStyle::centred,
      "Add harmonic distortion and saturation" },
    { PanelId::effects, "bitDepth", params::bitDepthSteps, ControlKind::knob, "BIT DEPTH", CaptionStyle::centred,
      "Bit crusher effect - reduce audio bit depth for lo-fi quality" },
    { PanelId::effects, "width", params::stereoWidthPct, ControlKind::knob, "STEREO WIDTH", CaptionStyle::centred,
      "Control stereo field width from mono to wide" },
    { PanelId::effects, "codec", params::lineCodec, ControlKind::dropdown, "CODEC", CaptionStyle::centred, "Telephone codec after the bit depth: the line at 8 kHz through G.711 (mu-law, A-law), G.726 or GSM; adds latency", { "Off", "\xce\xbc-law", "A-law", "G.726", "GSM" } },

    // Arpeggiator. The gate knob's caption is its value, which the panel keeps.
    { PanelId::arpeggiator, "gate", params::arpGatePct, ControlKind::knob, "", CaptionStyle::none,
      "Arpeggiator gate amount - controls note duration" },
    { PanelId::arpeggiator, "rate", params::arpRateDivision, ControlKind::knob, "RATE", CaptionStyle::left,
      "Arpeggiator rate - note timing division" },
    { PanelId::arpeggiator, "swing", params::swingPct, ControlKind::knob, "SWING", CaptionStyle::centred,
      "Swing amount for groove timing" },
    { PanelId::arpeggiator, "intonation", params::intonationCents, ControlKind::knob, "INTONATION", CaptionStyle::centred,
      "Pitch randomization in cents for natural variation" },
    { PanelId::arpeggiator, "arpEnable", params::arpEnabled, ControlKind::toggle, "Enable", CaptionStyle::onWidget,
      "Enable/disable arpeggiator" },
    { PanelId::arpeggiator, "sync", params::arpSyncToHost, ControlKind::toggle, "Sync", CaptionStyle::onWidget,
      "Sync arpeggiator to host tempo" },
    { PanelId::arpeggiator, "reset", params::arpSyncReset, ControlKind::toggle, "Reset", CaptionStyle::onWidget,
      "Reset arpeggiator on transport start" },
    { PanelId::arpeggiator, "latch", params::arpLatch, ControlKind::toggle, "Latch", CaptionStyle::onWidget,
      "Latch arpeggiator - continues after key release" },
    { PanelId::arpeggiator, "playMode", params::arpPlayMode, ControlKind::dropdown, "Play Mode", CaptionStyle::left, "Arpeggiator play mode: Forward, Reverse, Ping-Pong, or Random", { "Forward", "Reverse", "Ping-Pong", "Random" } },
    { PanelId::arpeggiator, "retrig", params::arpRetrigMode, ControlKind::dropdown, "Retrigger", CaptionStyle::left, "Arpeggiator retrigger mode: None or on Key Down", { "None", "Key Down" } },
    { PanelId::arpeggiator, "tempo", params::arpTempoBpm, ControlKind::slider, "Tempo (BPM)", CaptionStyle::left,
      "Internal arpeggiator tempo in BPM (when not synced to host)" },
    { PanelId::arpeggiator, "midiChannel", params::arpMidiChannel, ControlKind::slider, "MIDI Channel", CaptionStyle::left,
      "MIDI output channel for arpeggiator notes" },
    { PanelId::arpeggiator, "patternSlot", params::arpPatternSlot, ControlKind::slider, "Pattern Slot", CaptionStyle::left,
      "Pattern memory slot (0-7) for storing arpeggiator patterns" },
    { PanelId::arpeggiator, "patternLength", params::arpPatternLength, ControlKind::slider, "Pattern Length", CaptionStyle::left,
      "Maximum pattern length in steps for arpeggiator" },
    { PanelId::arpeggiator, "rec", params::arpRecord, ControlKind::recordButton, "REC", CaptionStyle::onWidget,
      "Record arpeggiator pattern from played notes" },
};

} // namespace velatone
