#include "processor.h"

#include "sequencer/rates.h"

namespace velatone
{

// The editor's side of the pattern slots and the sequencer's view of the
// parameters; the store hands the edits to the sequencer (see
// sequencer/pattern_store.h).

void Processor::setArpPhoneNumberInternal (const juce::String& text, int slot, const juce::StringArray* velocities)
{
    patternStore.setNumber (slot, text, velocities);

    if (sequencer::PatternStore::clampSlot (slot) == handOvers.activeSlot.load())
        patternStore.requestRestart();
}

void Processor::setArpPhoneNumber (const juce::String& text)
{
    setArpPhoneNumberInternal (text, handOvers.activeSlot.load(), nullptr);
}

juce::String Processor::getArpPhoneNumber() const
{
    return patternStore.text (handOvers.activeSlot.load());
}

void Processor::clearArpPattern()
{
    patternStore.clear (handOvers.activeSlot.load());
    patternStore.requestRestart();
}

int Processor::parseDigitToKeyIndex (juce::juce_wchar c) const
{
    return patterns::parseDigitToKeyIndex (c);
}

ArpSlot Processor::getArpSlot (int slot) const
{
    return patternStore.slot (slot);
}

int Processor::getArpStepIndex() const
{
    return arpeggiator.stepIndex();
}

void Processor::startArpRecording()
{
    // The audio thread copies the switch from the parameter at every block.
    host.set (params::arpRecord, 1.0f);
}

void Processor::stopArpRecording()
{
    host.set (params::arpRecord, 0.0f);
}

//==============================================================================
void Processor::syncActivePatternSlot()
{
    const auto current = handOvers.activeSlot.load (std::memory_order_relaxed);
    const auto newSlot = sequencer::PatternStore::clampSlot (views.sequencer.slot.get());
    const auto stored = patternStore.playing (newSlot).arpSlotLength;
    const auto storedOr8 = stored > 0 ? stored : ArpSlot::kDefaultLength;

    auto newLength = storedOr8;
    if (newSlot == current)
    {
        const auto fromParam = views.sequencer.length.get();
        newLength = fromParam > 0 ? fromParam : storedOr8;
    }
    newLength = std::min (newLength, ArpSlot::kMaxSteps);

    if (newSlot != current)
    {
        handOvers.activeSlot.store (newSlot);
        patternStore.trim (newSlot, newLength);
        arpeggiator.reset();

        // The length control shows the new slot's own length. The host is told
        // too, by the message thread: its copy of the length would otherwise stay
        // the old slot's, and a host that restores or re-sends its values would
        // impose that length.
        views.sequencer.length.set (newLength);
        host.queueBlockValues();
        return;
    }

    if (newLength != patternStore.playing (current).arpSlotLength)
    {
        patternStore.trim (current, newLength);
        arpeggiator.reset();
    }
}

sequencer::Arpeggiator::Settings Processor::arpeggiatorSettings() const noexcept
{
    sequencer::Arpeggiator::Settings s;
    const auto& v = views.sequencer;
    s.enabled = v.enabled.get();
    s.latch = v.latch.get();
    s.playMode = v.playMode.get();
    s.tempoBpm = (double) v.tempoBpm.get();
    s.beatsPerStep = sequencer::rateAt (v.rate.get()).beatsPerStep;
    s.swingPct = v.swingPct.get();
    s.gatePct = v.gatePct.get();
    s.syncToHost = v.syncToHost.get();
    s.restartWithHost = v.syncReset.get();
    s.channel = midiChannel();
    s.baseNote = baseNote();
    return s;
}

} // namespace velatone
