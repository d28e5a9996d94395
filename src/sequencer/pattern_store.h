#pragma once

#include "sequencer/patterns.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace velatone::sequencer
{
/** The pattern slots, and their hand-over between the editor and the sequencer.

    Patterns cross threads in both directions, so each slot is kept twice. The
    message thread (number pad, clear button, state restore) edits its copy under
    a spin lock and marks the slots it changed; the audio thread plays and records
    into its own copy. At the start of a block the audio thread takes the marked
    slots with a try-lock (a busy lock just means it takes them a block later), and
    after recording or trimming it publishes its changed slots back the same way,
    unless the message side has changed the same slot since: the newer edit wins.
    Neither thread ever reads a half-written slot, and the audio thread never
    waits. Reads for the editor and the saved state come from the message
    thread's copy, so a read right after an edit sees it at once.

    Slot numbers outside 0..kNumSlots-1 are taken as the nearest slot.
*/
class PatternStore
{
public:
    //==============================================================================
    // Message thread.

    /** Replaces a slot's steps with `text` in the pattern syntax (see ArpSlot::parse). */
    void setNumber (int slot, const juce::String& text, const juce::StringArray* velocities);
    /** Sets a slot's length, dropping the steps beyond it. */
    void setLength (int slot, int length);
    void clear (int slot);
    /** A copy of a slot as the message thread last left it or the audio thread last published it. */
    ArpSlot slot (int slot) const;
    /** A slot's pattern in its canonical form. */
    juce::String text (int slot) const;

    /** Asks the sequencer to start its pattern over at the next block, with the edits made so far. */
    void requestRestart() noexcept { restartRequested.store (true); }

    //==============================================================================
    // Audio thread.

    /** Takes the slots the message thread edited, if its lock is free; true when
        the sequencer was asked to start over. */
    bool takeEdits() noexcept;
    /** Hands the slots recorded or trimmed in this block to the message thread, if its lock is free. */
    void publish() noexcept;

    /** The audio thread's copy of a slot, as the sequencer plays it. */
    const ArpSlot& playing (int slot) const noexcept { return audioSlots[(size_t) clampSlot (slot)]; }
    /** Sets the length of the audio thread's copy of a slot. */
    void trim (int slot, int length) noexcept;
    /** Appends a played key to a slot, while it has room. */
    void record (int slot, int keyIndex, float velocity) noexcept;

    static int clampSlot (int slot) noexcept { return juce::jlimit (0, patterns::kNumSlots - 1, slot); }

private:
    static constexpr uint32_t slotBit (int slot) noexcept { return 1u << (uint32_t) slot; }
    void markEdited (int slot) noexcept;

    std::array<ArpSlot, patterns::kNumSlots> audioSlots {};   // audio thread only
    std::array<ArpSlot, patterns::kNumSlots> messageSlots {}; // guarded by lock
    mutable juce::SpinLock lock;
    uint32_t editedSlots = 0;      // guarded by lock
    uint32_t unpublishedSlots = 0; // audio thread only
    std::atomic<bool> editsPending { false };
    std::atomic<bool> restartRequested { false };
};
} // namespace velatone::sequencer
