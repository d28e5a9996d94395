#pragma once

#include <array>

/** The editor's geometry in px: the one home of the numbers that place the panels
    and the controls on them. Positions inside a panel count from its inner area,
    the panel less kPanelInset on every side.
*/
namespace velatone::layout
{
// The window: a header, then the keypad, synthesis and effects panels side by side
// above the arpeggiator.
inline constexpr int kHeaderHeight = 50;
inline constexpr int kContentInset = 16;
inline constexpr int kTopBandHeight = 340;
inline constexpr int kBandGap = 24;
inline constexpr int kKeypadPanelWidth = 280;
inline constexpr int kKeypadToSynthesisGap = 2 * kBandGap;
inline constexpr int kEffectsPanelWidth = 300;

// Every panel.
inline constexpr int kPanelInset = 16;
/** The painted face sits this far inside the panel's bounds. */
inline constexpr float kPanelFaceInset = 2.0f;
inline constexpr float kPanelCornerRadius = 8.0f;
inline constexpr int kTitleHeight = 20;
inline constexpr int kCaptionHeight = 16;
/** From the top of a caption to the top of the control it names. */
inline constexpr int kCaptionToControl = 22;
/** Between a control and the value display that belongs to it. */
inline constexpr int kDisplayGap = 6;
/** Between one captioned group and the caption of the next. */
inline constexpr int kGroupGap = 16;
inline constexpr int kKnobSize = 64;
inline constexpr int kDisplayHeight = 22;
inline constexpr int kComboHeight = 24;
inline constexpr int kSliderHeight = 20;

namespace header
{
    inline constexpr int kStatusWidth = 220;
    inline constexpr int kStatusInset = 8;
    /** The preset menu's button and the line that reports what it did, left of the status. */
    inline constexpr int kPresetMessageWidth = 250;
    inline constexpr int kPresetButtonWidth = 170;
    inline constexpr int kPresetButtonInsetX = 8;
    inline constexpr int kPresetButtonInsetY = 10;
    /** The title and the brand mark fill the header less these margins. */
    inline constexpr int kInsetX = 16;
    inline constexpr int kInsetY = 8;
} // namespace header

/** The preset menu's dialog, in the middle of the window. */
namespace presetDialog
{
    inline constexpr int kWidth = 380;
    inline constexpr int kHeightWithField = 168;
    inline constexpr int kHeightWithoutField = 132;
    inline constexpr int kInset = 16;
    inline constexpr int kTitleHeight = 22;
    inline constexpr int kMessageHeight = 36;
    inline constexpr int kFieldHeight = 28;
    inline constexpr int kButtonWidth = 96;
    inline constexpr int kButtonHeight = 28;
    inline constexpr int kGap = 8;
    inline constexpr float kCornerRadius = 8.0f;
} // namespace presetDialog

namespace keypad
{
    inline constexpr int kKeyWidth = 60;
    inline constexpr int kKeyHeight = 54;
    inline constexpr int kKeyGap = 12;
    inline constexpr int kKeyColumns = 4;
    inline constexpr int kTempoHeight = 24;
    inline constexpr int kButtonGap = 4;
    inline constexpr int kButtonHeight = 28;
} // namespace keypad

namespace synthesis
{
    inline constexpr int kTitleWidth = 200;
    inline constexpr int kFirstCaptionY = 36;
    /** The program column on the right. */
    inline constexpr int kProgramWidth = 200;
    /** Between two fields that share a line of the program column. */
    inline constexpr int kFieldGap = 8;
    /** The two rows of knobs and the base note, centred in what the program column leaves. */
    inline constexpr int kBlockWidth = 240;
    inline constexpr int kKnobStep = 88;
    /** Between the groups of this panel: closer than elsewhere, so that two rows of knobs fit. */
    inline constexpr int kRowGap = 12;
    /** The tone row under the envelope knobs: smaller knobs, each centred in the column of
        the knob above it, with its caption and value display centred on it. */
    inline constexpr int kToneKnobSize = 44;
    inline constexpr int kToneCaptionWidth = 84;
    inline constexpr int kToneDisplayWidth = 76;
    inline constexpr int kToneDisplayHeight = 20;
    inline constexpr int kToneDisplayGap = 4;
} // namespace synthesis

namespace effects
{
    inline constexpr int kTitleWidth = 150;
    inline constexpr int kFirstCaptionY = 36;
    inline constexpr int kToggleWidth = 80;
    inline constexpr int kToggleHeight = 24;
    /** The switches' left edges, by column, from the panel's edge rather than its inner area. */
    inline constexpr std::array<int, 2> kSwitchX { kPanelInset, 132 };
    /** Their captions, by column, are wider than the switches. */
    inline constexpr std::array<int, 2> kSwitchCaptionWidths { 100, 90 };
    /** The knob grid is centred on the whole panel width. */
    inline constexpr int kKnobGridWidth = 272;
    inline constexpr int kKnobStep = 88;
    inline constexpr int kKnobRowGap = 24;
    /** The captions of the grid's cells, by line and column: as wide as a knob, or
        wider where their text needs it. */
    inline constexpr std::array<std::array<int, 3>, 2> kGridCaptionWidths { {
        { kKnobSize, kKnobSize, 80 },
        { kKnobSize, kKnobSize, 90 },
    } };
    /** A dropdown in the grid, centred on its cell, its caption as wide as it. */
    inline constexpr int kGridDropdownWidth = 80;
    inline constexpr int kGridDropdownHeight = 24;
} // namespace effects

namespace arpeggiator
{
    inline constexpr int kTitleWidth = 200;
    inline constexpr int kFirstCaptionY = 32;
    inline constexpr int kKnobIndent = 16;
    inline constexpr int kKnobStep = 80;
    inline constexpr int kToggleWidth = 60;
    inline constexpr int kToggleHeight = 32;
    /** Between the rate value under the knobs and the toggles. */
    inline constexpr int kToggleGap = 8;
    /** The grid of dropdowns and sliders: two columns, three rows. */
    inline constexpr int kFieldGridX = 364;
    inline constexpr int kFieldWidth = 176;
    inline constexpr int kFieldColumnGap = 16;
    inline constexpr int kFieldRowGap = 12;
    /** The pattern display, with the record and clear buttons and the number pad under it, at the right. */
    inline constexpr int kPatternWidth = 380;
    inline constexpr int kPatternHeight = 40;
    inline constexpr int kPatternGap = 8;
    inline constexpr int kButtonWidth = 70;
    inline constexpr int kButtonGap = 12;
    inline constexpr int kPadWidth = 212;
    inline constexpr int kPadHeight = 72;
} // namespace arpeggiator
} // namespace velatone::layout
