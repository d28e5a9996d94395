#include "editor.h"
#include "editor/layout.h"
#include "processor.h"

namespace velatone
{
namespace
{
    /** The program that the phone-line button selects. */
    constexpr int kPhoneLineProgram = 1;
} // namespace

//==============================================================================
Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    setOpaque (true);
    tooltipWindow.setMillisecondsBeforeTipAppears (kTooltipDelayMs);

    // A click on no control goes through the content to the editor.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
    for (auto* panel : std::initializer_list<juce::Component*> { &header, &keypadPanel, &synthesisPanel, &effectsPanel,
                                                                 &arpeggiatorPanel })
        content.addAndMakeVisible (panel);
    for (auto* panel : std::initializer_list<Panel*> { &synthesisPanel, &effectsPanel, &arpeggiatorPanel })
        panel->hold (controls);

    keypadPanel.onPhoneLine = [this]
    { selectPhoneLineProgram(); };
    header.onTitleClicked = [this]
    { showScaleMenu(); };
    header.onPresetsClicked = [this]
    { presetMenu.show(); };
    learnMenus.onLearnChanged = [this]
    { refreshLearnStatus(); };
    learnMenus.refreshTooltips();
    refreshLearnStatus();

    showAtScale (processor.getEditorScale().percent());
    startTimerHz (kRefreshHz);
}

Editor::~Editor() = default;

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::kBackground));
}

void Editor::resized()
{
    using namespace layout;
    content.setBounds (0, 0, kWidth, kHeight);
    auto area = content.getLocalBounds();
    header.setBounds (area.removeFromTop (kHeaderHeight));

    auto panels = area.reduced (kContentInset);
    auto topBand = panels.removeFromTop (kTopBandHeight);
    panels.removeFromTop (kBandGap);
    arpeggiatorPanel.setBounds (panels);

    keypadPanel.setBounds (topBand.removeFromLeft (kKeypadPanelWidth));
    topBand.removeFromLeft (kKeypadToSynthesisGap);
    effectsPanel.setBounds (topBand.removeFromRight (kEffectsPanelWidth));
    synthesisPanel.setBounds (topBand);
}

void Editor::timerCallback()
{
    const auto learning = processor.isMidiLearnActive();
    if (learning != midiLearnWasActive)
    {
        midiLearnWasActive = learning;
        refreshLearnStatus();
        // A learn that just ended made a mapping on the audio thread.
        if (! learning)
            learnMenus.refreshTooltips();
    }

    // A state loaded into the open window brings its own scale.
    if (const auto percent = processor.getEditorScale().percent(); percent != shownScalePercent)
        showAtScale (percent);

    keypadPanel.refresh();
    synthesisPanel.refresh();
    presetMenu.refresh();
    arpeggiatorPanel.refresh();
}

void Editor::mouseUp (const juce::MouseEvent& e)
{
    if (learnMenus.openMenuFor (e))
        return;
    // The editor hears its own clicks only where no control takes them.
    if (e.mods.isPopupMenu() && e.eventComponent == this)
        showScaleMenu();
    else
        juce::Component::mouseUp (e);
}

void Editor::showScaleMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuStyle);
    // Each item's ID is its percent, never 0, which means dismissed.
    for (const auto percent : editorScale::kPercents)
        menu.addItem (percent, "Scale " + juce::String (percent) + " %", true, percent == shownScalePercent);

    launchScaleMenu (std::move (menu), [alive = juce::Component::SafePointer<Editor> (this)] (int chosen)
                     {
                         if (alive == nullptr || chosen == 0)
                             return;
                         auto& scale = alive->processor.getEditorScale();
                         scale.choose (chosen);
                         alive->showAtScale (scale.percent()); });
}

void Editor::showAtScale (int percent)
{
    shownScalePercent = percent;
    const auto factor = editorScale::factorOf (percent);
    content.setTransform (juce::AffineTransform::scale (factor));
    setSize (juce::roundToInt ((float) kWidth * factor), juce::roundToInt ((float) kHeight * factor));
}

void Editor::refreshLearnStatus()
{
    header.showLearnStatus (processor.isMidiLearnActive(), learnMenus.learnTargetName());
}

void Editor::selectPhoneLineProgram()
{
    processor.setCurrentProgram (kPhoneLineProgram);
    if (auto* param = processor.getValueTreeState().getParameter (params::programSelect))
        param->setValueNotifyingHost (param->convertTo0to1 ((float) kPhoneLineProgram));
    if (auto* program = controls.find (params::programSelect))
        if (auto* box = dynamic_cast<juce::ComboBox*> (program->handle))
            box->setSelectedId (kPhoneLineProgram + 1, juce::sendNotificationSync);
}

} // namespace velatone
