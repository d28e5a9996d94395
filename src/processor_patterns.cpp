#include "processor.h"

#include "processor_reading.h"

namespace velatone
{
using detail::readInt;

namespace
{
    int clampSlot (int slot) noexcept { return juce::jlimit (0, patterns::kNumSlots - 1, slot); }
    constexpr uint32_t slotBit (int slot) noexcept { return 1u << (uint32_t) slot; }
} // namespace

// Patterns cross threads in both directions. The message thread (number pad,
// clear button, state restore) edits `sharedSlots` under `patternLock` and marks
// the slots it changed; the audio thread plays and records into its own copy,
// `arpSlots`. At the start of a block the audio thread takes the marked slots
// with a try-lock (a busy lock just means it takes them a block later), and after
// recording or trimming it publishes its changed slots back the same way, unless
// the message side has changed the same slot since: the newer edit wins. Neither
// thread ever reads a half-written slot, and the audio thread never waits. Reads
// for the editor and the saved state come from `sharedSlots`, so a read right
// after an edit sees it at once.

void Processor::setArpPhoneNumberInternal (const juce::String& text, int slot, const juce::StringArray* velocities)
{
    slot = clampSlot (slot);
    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        sharedSlots[(size_t) slot].parse (text, velocities);
        markSlotEdited (slot);
    }

    if (slot == activeSlot.load())
        requestArpPositionReset();
}

void Processor::setArpPhoneNumber (const juce::String& text)
{
    setArpPhoneNumberInternal (text, activeSlot.load(), nullptr);
}

juce::String Processor::getArpPhoneNumber() const
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    return sharedSlots[(size_t) clampSlot (activeSlot.load())].text();
}

void Processor::clearArpPattern()
{
    const auto slot = clampSlot (activeSlot.load());
    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        sharedSlots[(size_t) slot].clear();
        markSlotEdited (slot);
    }
    requestArpPositionReset();
}

int Processor::parseDigitToKeyIndex (juce::juce_wchar c) const
{
    return patterns::parseDigitToKeyIndex (c);
}

void Processor::setArpSlotLengthInternal (int slot, int length)
{
    slot = clampSlot (slot);
    const juce::SpinLock::ScopedLockType lock (patternLock);
    sharedSlots[(size_t) slot].trim (length);
    markSlotEdited (slot);
}

ArpSlot Processor::getArpSlot (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    return sharedSlots[(size_t) clampSlot (slot)];
}

void Processor::markSlotEdited (int slot) noexcept
{
    // Called with patternLock held.
    editedSlots |= slotBit (slot);
    patternEditsPending.store (true, std::memory_order_release);
}

void Processor::startArpRecording()
{
    // The audio thread copies the switch from the parameter at every block.
    if (auto* param = parameters.getParameter (params::arpRecord))
        param->setValueNotifyingHost (1.0f);
}

void Processor::stopArpRecording()
{
    if (auto* param = parameters.getParameter (params::arpRecord))
        param->setValueNotifyingHost (0.0f);
}

//==============================================================================
void Processor::takePatternEdits()
{
    if (patternEditsPending.load (std::memory_order_acquire) && patternLock.tryEnter())
    {
        for (int s = 0; s < patterns::kNumSlots; ++s)
            if ((editedSlots & slotBit (s)) != 0)
                arpSlots[(size_t) s] = sharedSlots[(size_t) s];

        editedSlots = 0;
        patternEditsPending.store (false, std::memory_order_relaxed);
        patternLock.exit();
    }

    if (arpResetRequested.exchange (false))
        resetArpPosition();
}

void Processor::publishPatternChanges()
{
    if (unpublishedSlots == 0 || ! patternLock.tryEnter())
        return;

    for (int s = 0; s < patterns::kNumSlots; ++s)
        if ((unpublishedSlots & slotBit (s)) != 0 && (editedSlots & slotBit (s)) == 0)
            sharedSlots[(size_t) s] = arpSlots[(size_t) s];

    unpublishedSlots = 0;
    patternLock.exit();
}

void Processor::trimArpLength (int slot, int length)
{
    slot = clampSlot (slot);
    arpSlots[(size_t) slot].trim (length);
    unpublishedSlots |= slotBit (slot);
}

void Processor::recordArpStep (int keyIndex, float velocity)
{
    const auto slot = clampSlot (activeSlot.load (std::memory_order_relaxed));
    if (arpSlots[(size_t) slot].appendKey (keyIndex, velocity))
        unpublishedSlots |= slotBit (slot);
}

void Processor::syncActivePatternSlot()
{
    const auto current = activeSlot.load (std::memory_order_relaxed);
    const auto newSlot = clampSlot (readInt (cachedParams.arpPatternSlot, current));
    const auto stored = arpSlots[(size_t) newSlot].arpSlotLength;
    const auto storedOr8 = stored > 0 ? stored : ArpSlot::kDefaultLength;

    auto newLength = storedOr8;
    if (newSlot == current)
    {
        const auto fromParam = readInt (cachedParams.arpPatternLength, stored);
        newLength = fromParam > 0 ? fromParam : storedOr8;
    }
    newLength = std::min (newLength, ArpSlot::kMaxSteps);

    if (newSlot != current)
    {
        activeSlot.store (newSlot);
        trimArpLength (newSlot, newLength);
        resetArpPosition();

        // The length control shows the new slot's own length. The host is told
        // too, by the message thread: its copy of the length would otherwise stay
        // the old slot's, and a host that restores or re-sends its values would
        // impose that length.
        storeRaw (cachedParams.arpPatternLength, (float) newLength);
        hostSyncPending.store (true, std::memory_order_release);
        return;
    }

    if (newLength != arpSlots[(size_t) current].arpSlotLength)
    {
        trimArpLength (current, newLength);
        resetArpPosition();
    }
}

} // namespace velatone
