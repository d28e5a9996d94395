#pragma once

#include "midi/event_list.h"
#include "telephony/signalling_systems.h"

#include <array>

namespace velatone
{
/** How long a played key sounds. */
enum class ToneMode
{
    Hold = 0,    // from press to release
    OneShot = 1, // the tone duration, whatever the release
    Spec = 2     // the signalling system's standard timing: for DTMF at least 40 ms of tone, then at least 40 ms of silence that ignores presses
};

namespace midi
{
    /** Turns a block's time-ordered events into the synthesiser's notes: it plays
        the note-ons by the tone mode, writes the note-offs that fall due (a release,
        a tone's end, a sequencer gate) and carries those beyond the block over to
        the next. Audio thread only; nothing here allocates.
    */
    class NoteScheduler
    {
    public:
        static constexpr int kMaxPendingNoteOffs = 64;

        /** What the block's parameters say, read once per block. */
        struct Settings
        {
            ToneMode mode = ToneMode::Hold;
            std::array<int, signalling::kNumKeys> toneSamples {}; // each key's One-Shot or Spec tone length
            int specGapSamples = 0;                               // the silence after a Spec tone
            int channel = 1;                                      // the channel of new note-ons
            int baseNote = 60;                                    // key 0's note: played notes outside the sixteen keys sound nothing
        };

        /** The tone lengths and the gap of `mode`: One-Shot plays every key for
            the Tone Duration, Spec each key for its system's standard length
            (see signalling::specToneMs) and the system's gap after it, both as
            a receiver reads them through the key's envelope. */
        static Settings settingsFor (ToneMode mode, float toneDurationMs, signalling::System system, const signalling::PulseTiming& pulses,
                                     const signalling::EnvelopeTimes& envelope, double sampleRate) noexcept;

        /** Forgets every sounding note and pending note-off. */
        void reset() noexcept;

        /** Writes the notes of `timeOrdered` (sorted by offset) into `out`, which is
            cleared first; events before the block start are taken at its first sample. */
        void schedule (const EventList& timeOrdered, int numSamples, const Settings& settings, juce::MidiBuffer& out);

        int pendingNoteOffCount() const noexcept { return pendingCount; }

    private:
        struct PendingNoteOff
        {
            int note = -1;
            int remaining = 0;
            int channel = 1; // the note-on's: the channel may change while the note sounds
        };

        void handleEvent (const TimedEvent& event, int sample, const Settings& s, juce::MidiBuffer& out);
        void noteOn (int note, float velocity, int sample, const Settings& s, juce::MidiBuffer& out, bool fromArp, int gateSamples);
        void noteOff (int note, int sample, const Settings& s, juce::MidiBuffer& out, bool fromArp);
        void tickPendingNoteOffs (juce::MidiBuffer& out, int sample, const Settings& s);
        void addPendingNoteOff (int note, int length, int channel, juce::MidiBuffer& out, int sample);
        void extendPendingNoteOff (int note, int extraSamples, const Settings& s);
        void removePendingNoteOff (int index) noexcept;
        int noteOffChannel (int note, const Settings& s) const noexcept;
        void startSpecGap (const Settings& s) noexcept;

        std::array<PendingNoteOff, kMaxPendingNoteOffs> pendingNoteOffs {};
        int pendingCount = 0;
        int blockSamples = 0;

        // The output channel of each note's last note-on (0: none sounding), so that
        // its note-off matches it even after the MIDI channel was changed.
        std::array<juce::uint8, 128> noteOnChannels {};

        int specGapCountdown = 0;
        bool specToneActive = false;
    };
} // namespace midi
} // namespace velatone
