#include "editor/midi_learn.h"
#include "processor.h"

namespace velatone
{
namespace
{
    constexpr int kLearnItem = 1;
    constexpr int kClearItem = 2;
    constexpr int kKeepToneItem = 1;
    // The line tone's and the region's items: their base plus the choice's index.
    constexpr int kLineToneItems = 100;
    constexpr int kRegionItems = 200;
    constexpr int kParamNameLength = 64;

    const juce::String kEmDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** The tooltip sentence for a mapping; note mappings read the same way, with the note number. */
    juce::String mappingText (const Processor::MidiMapping& m)
    {
        const auto channel = m.channel < 1 ? juce::String (" (omni)") : " (ch " + juce::String (m.channel) + ")";
        return "Mapped to CC" + juce::String (m.cc) + channel + " " + kEmDash + " right-click to re-map";
    }
} // namespace

//==============================================================================
MidiLearnMenus::MidiLearnMenus (Processor& p, Controls& c, juce::Component& ownerComponent, juce::LookAndFeel& menuStyle)
    : launchMenu (menusAtMouseOver (ownerComponent))
    , processor (p)
    , controls (c)
    , owner (ownerComponent)
    , style (menuStyle)
{
    processor.setKeepDialToneOn (keepToneOn);
}

bool MidiLearnMenus::isDialToneSwitch (const juce::Component* c)
{
    const auto* dialTone = controls.find (params::dialToneOn);
    return dialTone != nullptr && c == dialTone->handle;
}

// The dial-tone switch's button takes the clicks; its right-clicks arrive through the
// nested listener that the switch has as a learnable control.
bool MidiLearnMenus::openMenuFor (const juce::MouseEvent& e)
{
    const auto popup = e.mods.isPopupMenu();
    if (popup && isDialToneSwitch (e.eventComponent))
    {
        showDialToneMenu();
        return true;
    }

    if (popup || e.getNumberOfClicks() >= 2)
    {
        const auto* control = controls.learnableContaining (e.eventComponent);
        if (control == nullptr)
            control = controls.learnableContaining (e.originalComponent);
        if (control != nullptr)
        {
            showLearnMenu (control->row->paramId);
            return true;
        }
    }
    return false;
}

//==============================================================================
void MidiLearnMenus::refreshTooltips()
{
    for (auto& c : controls)
    {
        if (! c.row->learnable)
            continue;

        const auto base = tooltipOf (*c.row);
        auto tooltip = base;
        Processor::MidiMapping m;
        if (processor.getMidiMappingForParam (c.row->paramId, m))
            tooltip = base.isNotEmpty() ? base + " " + kEmDash + " " + mappingText (m) : mappingText (m);
        c.tooltipHolder->setTooltip (tooltip);
    }
}

juce::String MidiLearnMenus::learnTargetName() const
{
    auto name = processor.midiLearnTarget();
    if (auto* param = processor.getValueTreeState().getParameter (name))
        name = param->getName (kParamNameLength);
    return name;
}

//==============================================================================
void MidiLearnMenus::showLearnMenu (const juce::String& paramId)
{
    Processor::MidiMapping m;
    const auto mapped = processor.getMidiMappingForParam (paramId, m);
    const auto learningThis = processor.isMidiLearnActive() && processor.midiLearnTarget() == paramId;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&style);
    menu.addItem (kLearnItem, learningThis ? "Learning..." : "MIDI Learn", true, learningThis);
    menu.addItem (kClearItem, "Clear Mapping", mapped, false);

    // The menu can be answered after the window has closed, so the callback checks
    // that the editor, and so this, still exists.
    launchMenu (std::move (menu), [alive = juce::Component::SafePointer<juce::Component> (&owner), this, paramId] (int result)
                {
                    if (alive == nullptr || (result != kLearnItem && result != kClearItem))
                        return;
                    if (result == kLearnItem)
                    {
                        processor.beginMidiLearn (paramId);
                    }
                    else
                    {
                        processor.clearMidiMapping (paramId);
                        refreshTooltips();
                    }
                    if (onLearnChanged)
                        onLearnChanged(); });
}

void MidiLearnMenus::showDialToneMenu()
{
    // Which tone the switch plays, and whose, are choices of their own: each
    // is a submenu of its parameter's choices, the current one ticked.
    auto& state = processor.getValueTreeState();
    const auto choices = [&state, this] (const char* paramId, int firstItem)
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel (&style);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (paramId)))
            for (int i = 0; i < choice->choices.size(); ++i)
                sub.addItem (firstItem + i, choice->choices[i], true, i == choice->getIndex());
        return sub;
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&style);
    menu.addItem (kKeepToneItem, "Keep tone on", true, keepToneOn);
    menu.addSeparator();
    menu.addSubMenu ("Line Tone", choices (params::lineTone, kLineToneItems));
    menu.addSubMenu ("Region", choices (params::toneRegion, kRegionItems));

    launchMenu (std::move (menu), [alive = juce::Component::SafePointer<juce::Component> (&owner), this] (int result)
                {
                    if (alive == nullptr)
                        return;
                    if (result == kKeepToneItem)
                    {
                        keepToneOn = ! keepToneOn;
                        processor.setKeepDialToneOn (keepToneOn);
                        return;
                    }
                    const auto choose = [this] (const char* paramId, int index)
                    {
                        if (auto* p = processor.getValueTreeState().getParameter (paramId))
                        {
                            p->beginChangeGesture();
                            p->setValueNotifyingHost (p->convertTo0to1 ((float) index));
                            p->endChangeGesture();
                        }
                    };
                    if (result >= kRegionItems)
                        choose (params::toneRegion, result - kRegionItems);
                    else if (result >= kLineToneItems)
                        choose (params::lineTone, result - kLineToneItems); });
}

} // namespace velatone
