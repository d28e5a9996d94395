#pragma once

#include "parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace velatone::midi
{
/** A controller or note, on one channel or any (0), that drives a parameter. */
struct Mapping
{
    juce::String param;
    int cc = 0;
    int channel = 0;
    bool note = false;
};

//==============================================================================
/** MIDI learn and the list of mappings.

    Threads: the message thread learns, clears, lists and restores; the audio
    thread learns from incoming messages and applies the mappings. The list and
    the learn target are each guarded by a spin lock that the message thread
    takes and the audio thread only ever tries: a busy lock makes the audio
    thread skip one message. The list's storage is reserved up front and never
    shrinks, and the ID of every parameter in the table is shared with this
    class's own copy, so that the audio thread neither allocates nor frees.
    Any ID may be learned; only IDs in the parameter table drive anything.
*/
class MidiLearn
{
public:
    static constexpr int kMaxMappings = 64;

    MidiLearn();

    // Message thread.
    /** The next controller or note that arrives becomes the mapping of `paramId`. */
    void begin (const juce::String& paramId);
    void cancel() noexcept { active.store (false); }
    bool isActive() const noexcept { return active.load(); }
    /** The parameter waiting for a controller or note; empty when none. */
    juce::String targetId() const;
    /** Never waits: false when the list is busy or holds no mapping for the parameter. */
    bool mappingFor (const juce::String& paramId, Mapping& out) const;
    void clear (const juce::String& paramId);
    /** A copy of the list, oldest first. */
    std::vector<Mapping> mappings() const;
    /** Replaces the list, keeping the newest kMaxMappings. Mappings to parameters
        this version does not know are kept, so that saving again loses nothing. */
    void replaceAll (const std::vector<Mapping>& restored);

    // Audio thread.
    /** While learning, takes a controller or note as the target's mapping; true when it did. */
    bool learnFrom (const juce::MidiMessage& m) noexcept;

    /** Calls `setParameter (index, normalisedValue)` for each mapping that `m`
        drives: a controller's value or a note's velocity, or for an on/off
        parameter a flip at each note-on or each rise of a controller past the middle. */
    template <typename SetParameter>
    void apply (const juce::MidiMessage& m, SetParameter&& setParameter) noexcept
    {
        const juce::SpinLock::ScopedTryLockType lock (listLock);
        if (! lock.isLocked())
            return;

        for (const auto& mapping : list)
        {
            const auto value = valueFor (mapping, m);
            if (value >= 0.0f)
                setParameter (mapping.index, value);
        }
    }

private:
    struct Entry : Mapping
    {
        int index = -1; // in the parameter table; -1 for an ID this version does not know
    };

    /** Whether an on/off parameter is on, and whether its controller was last high. */
    struct ToggleState
    {
        bool on = false;
        bool wasHigh = false;
    };

    Entry makeEntry (const juce::String& paramId, int number, int channel, bool isNote) const;
    void append (const Entry& entry);
    float valueFor (const Entry& mapping, const juce::MidiMessage& m) noexcept;

    std::array<juce::String, params::count> ids; // shared by every mapping to each parameter

    std::atomic<bool> active { false };
    mutable juce::SpinLock targetLock;
    Entry target; // its ID and table index; cc, channel and note unused

    mutable juce::SpinLock listLock;
    std::vector<Entry> list;
    std::array<ToggleState, params::count> toggles {}; // audio thread only
};
} // namespace velatone::midi
