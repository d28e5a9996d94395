#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velatone
{
//==============================================================================
/** The look-and-feel of the editor's popup menus. Only menus are given it: every
    other control draws with the framework's default look or paints itself.
*/
class Style : public juce::LookAndFeel_V4
{
public:
    Style();
};

/** Shows a menu and calls back with the chosen item ID, 0 when dismissed. */
using MenuLauncher = std::function<void (juce::PopupMenu, std::function<void (int)>)>;

/** Shows menus at the mouse, drawn at the scale at which `scaled` shows on the
    screen, so that they grow with the editor. */
MenuLauncher menusAtMouseOver (juce::Component& scaled);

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
    // The preset menu's report: a load that skipped values, and an action that failed.
    inline constexpr juce::uint32 kStatusWarning = 0xff9a6700;
    inline constexpr juce::uint32 kStatusError = 0xffcf222e;

    // The window's backdrop and the panels on it.
    inline constexpr juce::uint32 kBackground = 0xffe8e8e8;
    inline constexpr juce::uint32 kPanelFill = 0xfff5f5f5;
    // Captions and titles on the light panels.
    inline constexpr juce::uint32 kLabelText = 0xff000000;
    // Buttons and the framework's own sliders and combo boxes.
    inline constexpr juce::uint32 kButton = 0xff3a4a58;
} // namespace palette

/** The text heights of the editor's labels. */
namespace fontHeight
{
    /** Panel titles and the captions of the synthesis knobs. */
    inline constexpr float kTitle = 14.0f;
    inline constexpr float kCaption = 12.0f;
    /** The gate and rate values under the arpeggiator's knobs. */
    inline constexpr float kValue = 16.0f;
    /** The text of a value display, and of the smaller ones under the synthesis panel's tone knobs. */
    inline constexpr float kDisplay = 18.0f;
    inline constexpr float kCompactDisplay = 14.0f;
} // namespace fontHeight

/** Gives a label its text, tooltip and a bold font in the label colour. */
void styleLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip, float height,
                 juce::Justification justification = juce::Justification::centredLeft);

/** Gives a text button the editor's dark face, white text and a tooltip. */
void styleButton (juce::TextButton& button, const juce::String& tooltip);

} // namespace velatone
