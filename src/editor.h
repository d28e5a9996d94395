#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls.h"
#include "editor/keypad.h"
#include "editor/midi_learn.h"
#include "editor/panels/arpeggiator_panel.h"
#include "editor/panels/effects_panel.h"
#include "editor/panels/header.h"
#include "editor/panels/keypad_panel.h"
#include "editor/panels/synthesis_panel.h"
#include "editor/preset_menu.h"
#include "editor/style.h"
#include "editor/widgets.h"

namespace velatone
{
class Processor;

//==============================================================================
/** The plug-in's window: a 1200 x 680 panel of the keypad, the synthesis,
    program and effect controls, and the arpeggiator with its pattern editor,
    shown at one of the fixed scales of editorScale, which the user chooses from
    a menu and the processor keeps.

    Everything is laid out in the panel's own 1200 x 680 coordinates on one
    content component, which a transform scales as a whole: the controls, their
    tooltips and menus grow with it, and mouse positions map back through it.

    Every parameter control is made from one row of kControlRows and bound through
    an attachment, so the editor holds no parameter values; what it shows beyond
    the controls' own state is pulled from the processor by a 30 Hz timer that only
    touches what changed.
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
        menu; a right-click on the dial-tone switch offers the keep-tone option; a
        right-click on the bare background offers the scales. */
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    friend class EditorInspector;

    void selectPhoneLineProgram();
    void refreshLearnStatus();
    void showScaleMenu();
    /** Scales the content and sizes the window, for the host, to `percent` of the layout. */
    void showAtScale (int percent);

    // Hides the base's untyped reference on purpose.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    Processor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // Declared before what it holds, so that it goes after them.
    juce::Component content;
    HeaderBar header;
    KeypadPanel keypadPanel { processor };
    SynthesisPanel synthesisPanel { processor };
    EffectsPanel effectsPanel;
    ArpeggiatorPanel arpeggiatorPanel { processor };

    // After the panels, so that its widgets leave the panels holding them before the panels go.
    Controls controls { processor, *this };
    // Given only to the popup menus.
    Style menuStyle;
    MidiLearnMenus learnMenus { processor, controls, content, menuStyle };
    MenuLauncher launchScaleMenu = menusAtMouseOver (content);
    PresetMenu presetMenu { processor, header, content, menuStyle };

    // On the content, so that tips grow with it.
    juce::TooltipWindow tooltipWindow { &content };

    bool midiLearnWasActive = false;
    int shownScalePercent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace velatone
