#include "note_scheduler.h"

#include "dtmfvoice.h"
#include "midi/limits.h"

#include <algorithm>

namespace velatone::midi
{
NoteScheduler::Settings NoteScheduler::settingsFor (ToneMode mode, float toneDurationMs, signalling::System system,
                                                    const signalling::PulseTiming& pulses, const signalling::EnvelopeTimes& envelope,
                                                    double sampleRate) noexcept
{
    Settings s;
    s.mode = mode;
    for (int key = 0; key < signalling::kNumKeys; ++key)
    {
        const auto ms = mode == ToneMode::Spec ? signalling::specToneMs (system, key, toneDurationMs, pulses, envelope) : std::max (toneDurationMs, 0.0f);
        s.toneSamples[(size_t) key] = juce::roundToInt (ms * 0.001 * sampleRate);
    }
    s.specGapSamples = juce::roundToInt (signalling::specGapMs (system, pulses, envelope) * 0.001 * sampleRate);
    return s;
}

void NoteScheduler::reset() noexcept
{
    pendingNoteOffs.fill ({});
    noteOnChannels.fill (0);
    pendingCount = 0;
    specGapCountdown = 0;
    specToneActive = false;
}

void NoteScheduler::schedule (const EventList& timeOrdered, int numSamples, const Settings& settings, juce::MidiBuffer& out)
{
    out.clear();
    blockSamples = numSamples;

    const auto count = timeOrdered.size();
    size_t next = 0;

    while (next < count && timeOrdered[next].sampleOffset < 0)
        handleEvent (timeOrdered[next++], 0, settings, out);

    for (int s = 0; s < numSamples; ++s)
    {
        // With no event left in the block and no note-off counting down, the
        // rest of it only runs the gap down: skip to its end.
        if (next == count && pendingCount == 0)
        {
            if (specGapCountdown > 0)
                specGapCountdown = std::max (0, specGapCountdown - (numSamples - s));
            break;
        }

        while (next < count && timeOrdered[next].sampleOffset == s)
            handleEvent (timeOrdered[next++], s, settings, out);

        tickPendingNoteOffs (out, s, settings);

        if (specGapCountdown > 0)
            --specGapCountdown;
    }
}

void NoteScheduler::handleEvent (const TimedEvent& event, int sample, const Settings& s, juce::MidiBuffer& out)
{
    const auto& m = event.message;

    if (m.isNoteOn())
    {
        const auto note = m.getNoteNumber();
        const auto velocity = (float) m.getVelocity() / kMaxValue;

        if (event.fromArp)
        {
            noteOn (note, velocity, sample, s, out, true, event.gateSamples);
            return;
        }

        const auto key = note - s.baseNote;
        if (key >= 0 && key < signalling::kNumKeys)
            noteOn (note, velocity, sample, s, out, false, -1);
        return;
    }

    if (m.isNoteOff())
    {
        // A sequencer tie: the held note is lengthened, nothing is sent.
        if (event.fromArp && event.gateSamples > 0)
            extendPendingNoteOff (m.getNoteNumber(), event.gateSamples - 1, s);
        else
            noteOff (m.getNoteNumber(), sample, s, out, event.fromArp);
    }
}

void NoteScheduler::noteOn (int note, float velocity, int sample, const Settings& s, juce::MidiBuffer& out, bool fromArp, int gateSamples)
{
    if (s.mode == ToneMode::Spec)
    {
        if (specGapCountdown > 0 || specToneActive)
            return;
        specToneActive = true;
    }

    out.addEvent (juce::MidiMessage::noteOn (s.channel, note, velocity), sample);
    noteOnChannels[(size_t) note] = (juce::uint8) s.channel;

    const auto key = juce::jlimit (0, signalling::kNumKeys - 1, note - s.baseNote);
    auto length = std::max (s.toneSamples[(size_t) key], 1);
    if (gateSamples > 0)
        length = gateSamples;

    if (s.mode != ToneMode::Hold || fromArp)
        addPendingNoteOff (note, length, s.channel, out, sample);
}

void NoteScheduler::addPendingNoteOff (int note, int length, int channel, juce::MidiBuffer& out, int sample)
{
    if (pendingCount >= kMaxPendingNoteOffs)
    {
        // A note-off due within this block can be written now.
        if (sample + length < blockSamples)
        {
            out.addEvent (juce::MidiMessage::noteOff (channel, note), sample + length);
            return;
        }

        // Anything later would land past the block's end: the note-off due
        // soonest is sent now instead, to make room.
        int soonest = 0;
        for (int i = 1; i < pendingCount; ++i)
            if (pendingNoteOffs[(size_t) i].remaining < pendingNoteOffs[(size_t) soonest].remaining)
                soonest = i;
        const auto& evicted = pendingNoteOffs[(size_t) soonest];
        out.addEvent (juce::MidiMessage::noteOff (evicted.channel, evicted.note), sample);
        removePendingNoteOff (soonest);
    }

    pendingNoteOffs[(size_t) pendingCount++] = { note, length, channel };
}

int NoteScheduler::noteOffChannel (int note, const Settings& s) const noexcept
{
    const auto channel = noteOnChannels[(size_t) juce::jlimit (0, 127, note)];
    return channel != 0 ? channel : s.channel;
}

void NoteScheduler::noteOff (int note, int sample, const Settings& s, juce::MidiBuffer& out, bool fromArp)
{
    if (s.mode == ToneMode::Hold || fromArp)
        out.addEvent (juce::MidiMessage::noteOff (noteOffChannel (note, s), note), sample);

    if (! fromArp)
        return;

    for (int i = 0; i < pendingCount;)
    {
        if (pendingNoteOffs[(size_t) i].note == note)
            removePendingNoteOff (i);
        else
            ++i;
    }

    // Only a tone that is still sounding starts the gap here. The sequencer ends
    // each step's note again at the very sample of the next note-on; once the
    // gate has ended the tone and its gap has run, a second gap would swallow
    // that next note, and the sequencer would fall silent after its first step.
    if (s.mode == ToneMode::Spec && specToneActive)
        startSpecGap (s);
}

void NoteScheduler::startSpecGap (const Settings& s) noexcept
{
    specToneActive = false;
    specGapCountdown = s.specGapSamples;
}

void NoteScheduler::removePendingNoteOff (int index) noexcept
{
    pendingNoteOffs[(size_t) index] = pendingNoteOffs[(size_t) (pendingCount - 1)];
    pendingNoteOffs[(size_t) (pendingCount - 1)] = {};
    --pendingCount;
}

void NoteScheduler::tickPendingNoteOffs (juce::MidiBuffer& out, int sample, const Settings& s)
{
    for (int i = 0; i < pendingCount;)
    {
        auto& entry = pendingNoteOffs[(size_t) i];
        const auto due = entry.remaining <= 1;
        --entry.remaining;

        if (! due)
        {
            ++i;
            continue;
        }

        out.addEvent (juce::MidiMessage::noteOff (entry.channel, entry.note), sample);
        if (s.mode == ToneMode::Spec)
            startSpecGap (s);

        // The moved-in entry has not been counted this sample: look at place i again.
        removePendingNoteOff (i);
    }
}

void NoteScheduler::extendPendingNoteOff (int note, int extraSamples, const Settings& s)
{
    if (extraSamples < 1)
        return;

    for (int i = 0; i < pendingCount; ++i)
    {
        auto& entry = pendingNoteOffs[(size_t) i];
        if (entry.note == note)
        {
            entry.remaining = std::max (entry.remaining + extraSamples, 1);
            return;
        }
    }

    if (pendingCount >= kMaxPendingNoteOffs)
        removePendingNoteOff (0);

    pendingNoteOffs[(size_t) pendingCount++] = { note, extraSamples, noteOffChannel (note, s) };
}
} // namespace velatone::midi
