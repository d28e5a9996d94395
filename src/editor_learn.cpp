/*
 * Gives the editor's controls MIDI learn: a table ties each to a parameter ID, clicks open a menu
 * that starts learning or clears a mapping, and tooltips and a status label show the outcome.
 * Registration fills two lists, control to ID and control to original tooltip, which clicks and
 * refreshes then search. It must follow the creation of the controls and the setting of their
 * tooltips. Mappings and learn state are asked of the processor at each refresh, not kept here.
 */
#include "editor.h"
#include "processor.h"

namespace velatone
{
namespace
{
    // Item IDs start at 1 because 0 reports a dismissed menu. kKeepToneItem can repeat 1, as it
    // belongs to another menu.
    constexpr int kLearnItem = 1;
    constexpr int kClearItem = 2;
    constexpr int kKeepToneItem = 1;
    constexpr int kParamNameLength = 64;


    // fromUTF8 is needed because a plain char literal is taken as ASCII.
    const juce::String kEmDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** The tooltip sentence for a mapping; note mappings read the same way, with the note number. */
    juce::String mappingText (const Processor::MidiMapping& m)
    {
        // A channel below 1 stands for all of them: CC 74 reads "Mapped to CC74 (omni)" on channel
        // 0 and "Mapped to CC74 (ch 3)" on channel 3.
        const auto channel = m.channel < 1 ? juce::String (" (omni)") : " (ch " + juce::String (m.channel) + ")";
        return "Mapped to CC" + juce::String (m.cc) + channel + " " + kEmDash + " right-click to re-map";
    }

    /** The control that carries a widget's tooltip: its inner slider, button or combo box. */
    juce::SettableTooltipClient* tooltipCarrier (juce::Component* c)
    {
        // The styled wrappers are not tooltip clients themselves, so the cast at the end would
        // give nullptr for them.
        if (auto* knob = dynamic_cast<RotaryKnob*> (c))
            return &knob->slider;
        if (auto* toggle = dynamic_cast<StyledToggle*> (c))
            return &toggle->button;
        if (auto* dropdown = dynamic_cast<StyledDropdown*> (c))
            return &dropdown->comboBox;
        return dynamic_cast<juce::SettableTooltipClient*> (c);
    }
} // namespace

//==============================================================================
void Editor::initMidiLearnTargets()
{
    const std::pair<juce::Component*, const char*> targets[] {
        { gainKnob.get(), "outputGain" },
        { attackKnob.get(), "attackMs" },
        { releaseKnob.get(), "releaseMs" },
        { &durationSlider, "toneDurationMs" },
        { toneModeDropdown.get(), "toneMode" },
        { &baseNoteSlider, "baseMidiNote" },
        { &programBox, "programSelect" },
        { phoneFilterToggle.get(), "phoneFilterOn" },
        { dialToneToggle.get(), "dialToneOn" },
        { filterMixKnob.get(), "phoneFilterMix" },
        { noiseKnob.get(), "noiseAmount" },
        { saturationKnob.get(), "saturationAmount" },
        { bitDepthKnob.get(), "bitDepthSteps" },
        { widthKnob.get(), "stereoWidthPct" },
        { gateKnob.get(), "arpGatePct" },
        { rateKnob.get(), "arpRateDivision" },
        { arpEnableToggle.get(), "arpEnabled" },
        { syncToggle.get(), "arpSyncToHost" },
        { resetToggle.get(), "arpSyncReset" },
        { latchToggle.get(), "arpLatch" },
        { playModeDropdown.get(), "arpPlayMode" },
        { retrigDropdown.get(), "arpRetrigMode" },
        { swingKnob.get(), "swingPct" },
        { intonationKnob.get(), "intonationCents" },
        { &tempoSlider, "arpTempoBpm" },
        { &midiChannelSlider, "arpMidiChannel" },
        { &patternSlotSlider, "arpPatternSlot" },
        { &patternLengthSlider, "arpPatternLength" },
        { &recButton, "arpRecord" },
    };
    // A control not yet created arrives as nullptr, which registration skips without notice, so it
    // stays out of learning.
    for (const auto& [component, paramId] : targets)
        registerMidiLearnable (component, paramId);
}

void Editor::registerMidiLearnable (juce::Component* c, const juce::String& paramId)
{
    if (c == nullptr || paramId.isEmpty())
        return;

    // Nested too, so that a click on a widget's inner slider or button reaches mouseUp.
    c->addMouseListener (this, true);
    // Both lists hold plain pointers, so a registered control must exist for as long as they are
    // searched.
    midiLearnables.emplace_back (c, paramId);
    // Taken here so that a refresh can start from this text; a tooltip changed later is lost at
    // the next refresh unless this one was empty.
    baseTooltips.emplace_back (c, getComponentTooltip (c));
}

juce::String Editor::getComponentTooltip (juce::Component* c) const
{
    if (c == nullptr)
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        return client->getTooltip();
    if (auto* carrier = tooltipCarrier (c))
        return carrier->getTooltip();
    return {};
}

juce::String Editor::baseTooltipFor (juce::Component* c) const
{
    for (const auto& [component, text] : baseTooltips)
        if (component == c)
        {
            if (text.isNotEmpty())
                return text;
            break;
        }
    return getComponentTooltip (c);
}

void Editor::setComponentTooltip (juce::Component* c, const juce::String& text)
{
    if (c == nullptr)
        return;
    if (auto* carrier = tooltipCarrier (c))
        carrier->setTooltip (text);
}

juce::String Editor::midiParamForComponent (juce::Component* c) const
{
    // The editor contains every control, so its own background would otherwise
    // resolve to whichever control was registered first.
    if (c == nullptr || c == this)
        return {};

    // Matches the control itself, anything inside it and anything around it: a click on the gain
    // knob's inner slider finds "outputGain". When several match, the first registered wins.
    // Entries can be dereferenced because registration refuses nullptr.
    for (const auto& [component, paramId] : midiLearnables)
        if (component == c || component->isParentOf (c) || c->isParentOf (component))
            return paramId;
    return {};
}

//==============================================================================
void Editor::refreshMidiMappingTooltips()
{
    for (const auto& [component, paramId] : midiLearnables)
    {
        if (component == nullptr)
            continue;

        juce::String mapped;
        Processor::MidiMapping m;
        if (processor.getMidiMappingForParam (paramId, m))
            mapped = mappingText (m);

        const auto base = baseTooltipFor (component);
        auto tooltip = base;
        // A base of "Gain" mapped to CC 7 on all channels becomes "Gain — Mapped to CC7 (omni) —
        // right-click to re-map"; without a mapping the base is set alone.
        if (mapped.isNotEmpty())
            tooltip = base.isNotEmpty() ? base + " " + kEmDash + " " + mapped : mapped;
        setComponentTooltip (component, tooltip);
    }
}

void Editor::refreshMidiLearnStatus()
{
    if (processor.isMidiLearnActive())
    {
        // This is the parameter's ID, and it stays in the label if the parameter tree does not
        // know it; otherwise the display name replaces it.
        auto name = processor.midiLearnTarget();
        if (auto* param = processor.getValueTreeState().getParameter (name))
            name = param->getName (kParamNameLength);
        midiLearnStatusLabel.setText ("MIDI Learn: " + name, juce::dontSendNotification);
        midiLearnStatusLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kStatusLearning));
    }
    else
    {
        midiLearnStatusLabel.setText ({}, juce::dontSendNotification);
        midiLearnStatusLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kStatusIdle));
    }
}

//==============================================================================
void Editor::mouseUp (const juce::MouseEvent& e)
{
    const auto popup = e.mods.isPopupMenu();
    // The dial-tone toggle has its own right-click menu, tested first because the general branch
    // below would otherwise take the click. Its learn menu is reached by a double-click.
    if (popup && e.eventComponent == &dialToneToggle->button)
    {
        showDialToneMenu();
        return;
    }

    if (popup || e.getNumberOfClicks() >= 2)
    {
        auto paramId = midiParamForComponent (e.eventComponent);
        if (paramId.isEmpty())
            paramId = midiParamForComponent (e.originalComponent);
        if (paramId.isNotEmpty())
        {
            showMidiLearnMenu (paramId);
            return;
        }
    }

    juce::Component::mouseUp (e);
}

void Editor::showMidiLearnMenu (const juce::String& paramId)
{
    Processor::MidiMapping m;
    const auto mapped = processor.getMidiMappingForParam (paramId, m);
    // Learning may be active for another parameter, so the target is compared too before the item
    // is ticked.
    const auto learningThis = processor.isMidiLearnActive() && processor.midiLearnTarget() == paramId;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&style);
    menu.addItem (kLearnItem, learningThis ? "Learning..." : "MIDI Learn", true, learningThis);
    // Disabled when the parameter had no mapping at the time the menu was built.
    menu.addItem (kClearItem, "Clear Mapping", mapped, false);

    // The menu can be answered after the window has closed, so the callback checks
    // that the editor still exists.
    launchMenu (std::move (menu), [safeThis = juce::Component::SafePointer<Editor> (this), paramId] (int result)
                {
                    if (safeThis == nullptr)
                        return;
                    // A result of 0, from a dismissed menu, matches neither branch and changes
                    // nothing.
                    if (result == kLearnItem)
                    {
                        // The processor goes first, because the status label is written from its
                        // state.
                        safeThis->processor.beginMidiLearn (paramId);
                        safeThis->refreshMidiLearnStatus();
                    }
                    else if (result == kClearItem)
                    {
                        safeThis->processor.clearMidiMapping (paramId);
                        safeThis->refreshMidiMappingTooltips();
                        safeThis->refreshMidiLearnStatus();
                    } });
}

void Editor::showDialToneMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&style);
    menu.addItem (kKeepToneItem, "Keep tone on", true, keepToneOnState);

    launchMenu (std::move (menu), [safeThis = juce::Component::SafePointer<Editor> (this)] (int result)
                {
                    if (safeThis == nullptr || result != kKeepToneItem)
                        return;
                    // Flipped when the menu is answered, not when it opens; the new state is then
                    // handed to the processor so that both agree.
                    safeThis->keepToneOnState = ! safeThis->keepToneOnState;
                    safeThis->processor.setKeepDialToneOn (safeThis->keepToneOnState); });
}

} // namespace velatone
