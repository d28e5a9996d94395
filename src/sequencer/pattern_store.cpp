#include "pattern_store.h"

namespace velatone::sequencer
{
void PatternStore::setNumber (int slot, const juce::String& text, const juce::StringArray* velocities)
{
    slot = clampSlot (slot);
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    messageSlots[(size_t) slot].parse (text, velocities);
    markEdited (slot);
}

void PatternStore::setLength (int slot, int length)
{
    slot = clampSlot (slot);
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    messageSlots[(size_t) slot].trim (length);
    markEdited (slot);
}

void PatternStore::clear (int slot)
{
    slot = clampSlot (slot);
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    messageSlots[(size_t) slot].clear();
    markEdited (slot);
}

ArpSlot PatternStore::slot (int slot) const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    return messageSlots[(size_t) clampSlot (slot)];
}

juce::String PatternStore::text (int slot) const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    return messageSlots[(size_t) clampSlot (slot)].text();
}

void PatternStore::markEdited (int slot) noexcept
{
    // Called with the lock held.
    editedSlots |= slotBit (slot);
    editsPending.store (true, std::memory_order_release);
}

//==============================================================================
bool PatternStore::takeEdits() noexcept
{
    if (editsPending.load (std::memory_order_acquire) && lock.tryEnter())
    {
        for (int s = 0; s < patterns::kNumSlots; ++s)
            if ((editedSlots & slotBit (s)) != 0)
                audioSlots[(size_t) s] = messageSlots[(size_t) s];

        editedSlots = 0;
        editsPending.store (false, std::memory_order_relaxed);
        lock.exit();
    }

    return restartRequested.exchange (false);
}

void PatternStore::publish() noexcept
{
    if (unpublishedSlots == 0 || ! lock.tryEnter())
        return;

    for (int s = 0; s < patterns::kNumSlots; ++s)
        if ((unpublishedSlots & slotBit (s)) != 0 && (editedSlots & slotBit (s)) == 0)
            messageSlots[(size_t) s] = audioSlots[(size_t) s];

    unpublishedSlots = 0;
    lock.exit();
}

void PatternStore::trim (int slot, int length) noexcept
{
    slot = clampSlot (slot);
    audioSlots[(size_t) slot].trim (length);
    unpublishedSlots |= slotBit (slot);
}

void PatternStore::record (int slot, int keyIndex, float velocity) noexcept
{
    slot = clampSlot (slot);
    if (audioSlots[(size_t) slot].appendKey (keyIndex, velocity))
        unpublishedSlots |= slotBit (slot);
}
} // namespace velatone::sequencer
