#pragma once

#include "editor/scale.h"
#include "midi/learn.h"
#include "programs/program_bank.h"
#include "sequencer/pattern_store.h"
#include "threads/host_notifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace velatone::state
{
/** The processor's saved state: writing it for the host and restoring it.

    The block is a zlib stream holding one value tree: "STATE" (with the
    format's "version" and the editor's "editorScale"), whose children are the
    parameter tree "PARAMS", the pattern slots "ARP" and the controller mappings
    "MIDI_MAPPINGS". An older form held the bare "PARAMS" tree alone. A piece the
    block lacks leaves that part of the processor as it was.

    Message thread only, like the host's own calls to save and restore.
*/
class SavedState
{
public:
    /** What the state holds and what a restore must have the processor do. */
    struct Parts
    {
        juce::AudioProcessorValueTreeState& parameters;
        sequencer::PatternStore& patterns;
        std::atomic<int>& activeSlot; // the slot that plays; either thread reads it
        midi::MidiLearn& midiLearn;
        EditorScale& editorScale;
        ProgramBank& programs;
        HostNotifier& host;
        /** Puts values out of range right, telling the host of each repair or not. */
        std::function<void (bool notifyHost)> repairParameters;
        /** Has the line's glides jump to their parameters' values at the next block. */
        std::function<void()> snapGlidesToParameters;
    };

    explicit SavedState (Parts parts);

    /** Replaces `dest` with the whole state. */
    void write (juce::MemoryBlock& dest);

    /** Restores a block that write() or an older version made; anything else
        (bytes that hold no valid tree, of neither form) changes nothing. */
    void restore (const void* data, int sizeInBytes);

private:
    juce::ValueTree parameterTree();
    juce::ValueTree patternTree() const;
    juce::ValueTree mappingTree() const;
    void restoreParameters (const juce::ValueTree& params);
    void restorePatterns (const juce::ValueTree& arp);
    void restoreMappings (const juce::ValueTree& mappings);

    Parts parts;
};
} // namespace velatone::state
