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

    for (auto* panel : std::initializer_list<juce::Component*> { &header, &keypadPanel, &synthesisPanel, &effectsPanel,
                                                                 &arpeggiatorPanel })
        addAndMakeVisible (panel);
    for (auto* panel : std::initializer_list<Panel*> { &synthesisPanel, &effectsPanel, &arpeggiatorPanel })
        panel->hold (controls);

    keypadPanel.onPhoneLine = [this]
    { selectPhoneLineProgram(); };
    learnMenus.onLearnChanged = [this]
    { refreshLearnStatus(); };
    learnMenus.refreshTooltips();
    refreshLearnStatus();

    setSize (kWidth, kHeight);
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
    auto area = getLocalBounds();
    header.setBounds (area.removeFromTop (kHeaderHeight));

    auto content = area.reduced (kContentInset);
    auto topBand = content.removeFromTop (kTopBandHeight);
    content.removeFromTop (kBandGap);
    arpeggiatorPanel.setBounds (content);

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

    keypadPanel.refresh();
    synthesisPanel.refresh();
    arpeggiatorPanel.refresh();
}

void Editor::mouseUp (const juce::MouseEvent& e)
{
    if (! learnMenus.openMenuFor (e))
        juce::Component::mouseUp (e);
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
