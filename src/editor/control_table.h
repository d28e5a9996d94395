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
    dropdown,     // a StyledDropdown holding its parameter's choices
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

/** A part of one panel's layout that places its controls alike, by the column and
    the line the row gives it there. */
enum class Group
{
    // The synthesis panel.
    envelope,      // the large knobs, each over its value; by column
    tone,          // the small knobs under them, in the same columns
    baseNote,      // the slider under both rows of knobs
    programColumn, // the column beside the knobs, from the top; by line, and by column where a line holds two fields
    // The effects panel.
    switches, // across the top; by column
    knobGrid, // the grid under the switches, by column and line; a dropdown is centred in its cell
    // The arpeggiator panel.
    arpKnobs,      // by column
    arpSwitches,   // each under the knob of its column
    fields,        // the grid of dropdowns and sliders, by column and line
    patternEditor, // the record button under the pattern
};

constexpr PanelId panelOf (Group group) noexcept
{
    switch (group)
    {
        case Group::envelope:
        case Group::tone:
        case Group::baseNote:
        case Group::programColumn: return PanelId::synthesis;
        case Group::switches:
        case Group::knobGrid: return PanelId::effects;
        case Group::arpKnobs:
        case Group::arpSwitches:
        case Group::fields:
        case Group::patternEditor: return PanelId::arpeggiator;
    }
    return PanelId::synthesis;
}

/** Where a control goes: the group of its panel's layout, and its place in the group. */
struct Slot
{
    Group group;
    int column = 0;
    int line = 0;
};

/** A dropdown's own text for one of its parameter's choices, where the parameter's
    label reads as an identifier ("OneShot") rather than as words for the user. */
struct ItemText
{
    /** The parameter's choice label that this text stands for. */
    const char* choice;
    const char* shown;
};

/** One parameter control of the editor: the editor makes the widget, its caption,
    its attachment and its MIDI-learn registration from this alone, and its panel
    places it by the slot alone.
*/
struct ControlRow
{
    Slot slot;
    /** Names the widget and the caption for lookups: see widgetIdOf and captionIdOf. */
    const char* name;
    const char* paramId;
    ControlKind kind;
    const char* caption;
    CaptionStyle captionStyle;
    /** A program list's tooltip goes on to name the programs. */
    const char* tooltip;
    /** A dropdown's items are its parameter's choices, in their order, each
        shown as its label unless one of these gives other text for it. */
    std::array<ItemText, 2> itemTexts {};
    /** The caption's own tooltip, where it says it differently from the widget's. */
    const char* captionTooltip = nullptr;
    bool learnable = true;

    constexpr PanelId panel() const noexcept { return panelOf (slot.group); }
};

/** Every parameter control of the editor, in the order the panels hold them. */
inline constexpr ControlRow kControlRows[] {
    // Synthesis: the envelope and tone knobs, and the program column beside them,
    // where the tone mode stands over the duration that its one-shot mode plays,
    // the signalling system beside the tone mode and the pulse rate beside the duration.
    { { Group::programColumn, 0, 0 }, "program", params::programSelect, ControlKind::programList, "PROGRAM", CaptionStyle::left, "Select factory preset" },
    { { Group::envelope, 0 }, "gain", params::outputGain, ControlKind::knob, "GAIN", CaptionStyle::largeCentred, "Output volume level" },
    { { Group::envelope, 1 }, "attack", params::attackMs, ControlKind::knob, "ATTACK", CaptionStyle::largeCentred, "Attack time - how quickly tone reaches full volume" },
    { { Group::envelope, 2 }, "release", params::releaseMs, ControlKind::knob, "RELEASE", CaptionStyle::largeCentred, "Release time - how quickly tone fades out after release" },
    { { Group::tone, 0 }, "twist", params::twistDb, ControlKind::knob, "TWIST", CaptionStyle::centred, "Twist: how many dB louder the high tone of a pair (DTMF's column tone) is than the low (row) tone; below 0 the low tone is louder. A single tone keeps its level; pulses ignore it" },
    { { Group::tone, 1 }, "rowOffset", params::rowOffsetPct, ControlKind::knob, "ROW OFFSET", CaptionStyle::centred, "Row offset: frequency deviation of the low (row) tone, or of a single tone, from its nominal frequency, in percent" },
    { { Group::tone, 2 }, "columnOffset", params::columnOffsetPct, ControlKind::knob, "COL OFFSET", CaptionStyle::centred, "Column offset: frequency deviation of the high (column) tone of a pair from its nominal frequency, in percent" },
    { { Group::programColumn, 0, 1 }, "toneMode", params::toneMode, ControlKind::dropdown, "Tone Mode", CaptionStyle::left, "Tone generation mode: Hold (sustain), One-Shot (fixed duration), or ITU Spec (standard timing)", { { { "OneShot", "One-Shot" }, { "Spec", "ITU Spec" } } }, "Tone generation mode: Hold, One-Shot, or ITU Spec" },
    { { Group::programColumn, 0, 2 }, "duration", params::toneDurationMs, ControlKind::wideSlider, "DURATION", CaptionStyle::left, "Tone duration in milliseconds" },
    { { Group::programColumn, 1, 1 }, "signalling", params::signalling, ControlKind::dropdown, "Signalling", CaptionStyle::left, "What the sixteen keys send: DTMF, MF R1 (Bell MF), R2 forward or backward signals, CCITT No. 5 register and line signals, or loop-disconnect pulses" },
    { { Group::programColumn, 1, 2 }, "pulseRate", params::pulseRate, ControlKind::dropdown, "Pulse Rate", CaptionStyle::left, "Pulse dialling's rate; the break ratio is the Region's" },
    { { Group::baseNote }, "baseNote", params::baseMidiNote, ControlKind::slider, "Base MIDI Note", CaptionStyle::left, "Base MIDI note for key '1' - other keys are relative to this" },

    // Effects.
    { { Group::switches, 0 }, "phoneFilter", params::phoneFilterOn, ControlKind::toggle, "Phone Filter", CaptionStyle::left, "Enable telephone bandpass filter (300-3400Hz)" },
    { { Group::switches, 1 }, "dialTone", params::dialToneOn, ControlKind::toggle, "Dial Tone", CaptionStyle::left, "Enable the line tone: 350/440Hz dial tone unless another is chosen (right-click for the tone, the region and options)" },
    { { Group::knobGrid, 0, 0 }, "filterMix", params::phoneFilterMix, ControlKind::knob, "FILTER MIX", CaptionStyle::centred, "Phone filter wet/dry mix amount" },
    { { Group::knobGrid, 1, 0 }, "noise", params::noiseAmount, ControlKind::knob, "NOISE", CaptionStyle::centred, "Add background noise for authentic telephone sound" },
    { { Group::knobGrid, 2, 0 }, "saturation", params::saturationAmount, ControlKind::knob, "SATURATION", CaptionStyle::centred, "Add harmonic distortion and saturation" },
    { { Group::knobGrid, 0, 1 }, "bitDepth", params::bitDepthSteps, ControlKind::knob, "BIT DEPTH", CaptionStyle::centred, "Bit crusher effect - reduce audio bit depth for lo-fi quality" },
    { { Group::knobGrid, 2, 1 }, "width", params::stereoWidthPct, ControlKind::knob, "STEREO WIDTH", CaptionStyle::centred, "Control stereo field width from mono to wide" },
    { { Group::knobGrid, 1, 1 }, "codec", params::lineCodec, ControlKind::dropdown, "CODEC", CaptionStyle::centred, "Telephone codec after the bit depth: the line at 8 kHz through G.711 (mu-law, A-law), G.726 or GSM; adds latency" },

    // Arpeggiator. The gate knob's caption is its value, which the panel keeps.
    { { Group::arpKnobs, 0 }, "gate", params::arpGatePct, ControlKind::knob, "", CaptionStyle::none, "Arpeggiator gate amount - controls note duration" },
    { { Group::arpKnobs, 1 }, "rate", params::arpRateDivision, ControlKind::knob, "RATE", CaptionStyle::left, "Arpeggiator rate - note timing division" },
    { { Group::arpKnobs, 2 }, "swing", params::swingPct, ControlKind::knob, "SWING", CaptionStyle::centred, "Swing amount for groove timing" },
    { { Group::arpKnobs, 3 }, "intonation", params::intonationCents, ControlKind::knob, "INTONATION", CaptionStyle::centred, "Pitch randomization in cents for natural variation" },
    { { Group::arpSwitches, 0 }, "arpEnable", params::arpEnabled, ControlKind::toggle, "Enable", CaptionStyle::onWidget, "Enable/disable arpeggiator" },
    { { Group::arpSwitches, 1 }, "sync", params::arpSyncToHost, ControlKind::toggle, "Sync", CaptionStyle::onWidget, "Sync arpeggiator to host tempo" },
    { { Group::arpSwitches, 2 }, "reset", params::arpSyncReset, ControlKind::toggle, "Reset", CaptionStyle::onWidget, "Reset arpeggiator on transport start" },
    { { Group::arpSwitches, 3 }, "latch", params::arpLatch, ControlKind::toggle, "Latch", CaptionStyle::onWidget, "Latch arpeggiator - continues after key release" },
    { { Group::fields, 0, 0 }, "playMode", params::arpPlayMode, ControlKind::dropdown, "Play Mode", CaptionStyle::left, "Arpeggiator play mode: Forward, Reverse, Ping-Pong, or Random", { { { "PingPong", "Ping-Pong" } } } },
    { { Group::fields, 1, 0 }, "retrig", params::arpRetrigMode, ControlKind::dropdown, "Retrigger", CaptionStyle::left, "Arpeggiator retrigger mode: None or on Key Down", { { { "KeyDown", "Key Down" } } } },
    { { Group::fields, 0, 1 }, "tempo", params::arpTempoBpm, ControlKind::slider, "Tempo (BPM)", CaptionStyle::left, "Internal arpeggiator tempo in BPM (when not synced to host)" },
    { { Group::fields, 1, 1 }, "midiChannel", params::arpMidiChannel, ControlKind::slider, "MIDI Channel", CaptionStyle::left, "MIDI output channel for arpeggiator notes" },
    { { Group::fields, 0, 2 }, "patternSlot", params::arpPatternSlot, ControlKind::slider, "Pattern Slot", CaptionStyle::left, "Pattern memory slot (0-7) for storing arpeggiator patterns" },
    { { Group::fields, 1, 2 }, "patternLength", params::arpPatternLength, ControlKind::slider, "Pattern Length", CaptionStyle::left, "Maximum pattern length in steps for arpeggiator" },
    { { Group::patternEditor }, "rec", params::arpRecord, ControlKind::recordButton, "REC", CaptionStyle::onWidget, "Record arpeggiator pattern from played notes" },
};

} // namespace velatone
