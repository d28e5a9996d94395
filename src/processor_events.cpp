#include "processor.h"

#include "dtmfvoice.h"
#include "midi/limits.h"
#include "processor_reading.h"

#include <algorithm>

namespace velatone
{
using detail::readSwitch;

namespace
{
    constexpr int kModWheelController = 1;
    constexpr int kPhoneFilterMixController = 71;
    constexpr int kSaturationController = 74;
    constexpr float kModWheelMaxGain = 2.0f;
    // Sysex and other long messages cannot be copied into the event list without
    // allocating, and nothing downstream reads them.
    constexpr int kMaxShortMessageBytes = 3;
} // namespace

//==============================================================================
void Processor::triggerDtmfKey (int keyIndex, bool isDown, float velocity)
{
    if (keyIndex < 0 || keyIndex >= kNumKeys)
        return;

    // A release ends what its press started, whatever base note or channel the
    // user chose in between.
    auto& press = keypadPresses[(size_t) keyIndex];
    if (isDown || press.note < 0)
        press = { keyIndex + baseNote(), midiChannel() };

    const auto message = isDown ? juce::MidiMessage::noteOn (press.channel, press.note, velocity)
                                : juce::MidiMessage::noteOff (press.channel, press.note);
    if (! isDown)
        press = {};

    const auto scope = keyFifo.write (1);
    if (scope.blockSize1 < 1)
        return;

    keyFifoSlots[(size_t) scope.startIndex1] = message;
}

void Processor::gatherKeyPresses()
{
    const auto scope = keyFifo.read (keyFifo.getNumReady());

    auto take = [this] (int index)
    {
        events.push_back ({ 0, keyFifoSlots[(size_t) index], false, -1 });
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        take (scope.startIndex1 + i);
    for (int i = 0; i < scope.blockSize2; ++i)
        take (scope.startIndex2 + i);
}

void Processor::gatherHostMidi (const juce::MidiBuffer& midiMessages)
{
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes < 1 || metadata.numBytes > kMaxShortMessageBytes)
            continue;

        // A data byte with its top bit set is not MIDI; some hosts pass such
        // bytes on unchecked, and they would read as notes or controllers above 127.
        if (std::any_of (metadata.data + 1, metadata.data + metadata.numBytes, [] (juce::uint8 b)
                         { return b >= 0x80; }))
            continue;

        const auto message = metadata.getMessage();
        if (midiLearn.learnFrom (message))
            continue;

        midiLearn.apply (message, [this] (int index, float value)
                         { enqueueParamUpdate (index, value); });
        events.push_back ({ metadata.samplePosition, message, false, -1 });
    }
}

//==============================================================================
void Processor::processMidiEvents (const EventList& eventsIn, juce::MidiBuffer& out, int numSamples, ToneMode mode, int toneSamples)
{
    out.clear();
    eventBlockSamples = numSamples;

    // Events at one sample keep the order in which they were gathered: a press
    // and its release in one block, or a step's note-off and the next step's
    // note-on, must not swap places. Sorting indices by (offset, index) keeps that
    // order in place and without allocating.
    const auto count = eventsIn.size();
    for (size_t i = 0; i < count; ++i)
        eventOrder[i] = (uint16_t) i;

    std::sort (eventOrder.begin(), eventOrder.begin() + (std::ptrdiff_t) count,
               [&eventsIn] (uint16_t a, uint16_t b)
               {
                   const auto offsetA = eventsIn[a].sampleOffset;
                   const auto offsetB = eventsIn[b].sampleOffset;
                   return offsetA != offsetB ? offsetA < offsetB : a < b;
               });

    sortedEvents.clear();
    for (size_t i = 0; i < count; ++i)
        sortedEvents.push_back (eventsIn[eventOrder[i]]);

    size_t next = 0;

    // Events before the block's start are taken at its first sample.
    while (next < count && sortedEvents[next].sampleOffset < 0)
        handleEvent (sortedEvents[next++], 0, out, mode, toneSamples);

    for (int s = 0; s < numSamples; ++s)
    {
        // With no event left in the block and no note-off counting down, the
        // rest of it only runs the gap down: skip to its end.
        if (next == count && pendingNoteOffCount == 0)
        {
            if (specGapCountdown > 0)
                specGapCountdown = std::max (0, specGapCountdown - (numSamples - s));
            break;
        }

        while (next < count && sortedEvents[next].sampleOffset == s)
            handleEvent (sortedEvents[next++], s, out, mode, toneSamples);

        tickPendingNoteOffs (out, s, mode);

        if (specGapCountdown > 0)
            --specGapCountdown;
    }
}

void Processor::queueControllerAsParameter (int index, int controllerValue)
{
    // Like any other change of the parameter: the host and the editor's knob follow.
    const auto& row = params::kTable[(size_t) index];
    const auto plain = juce::jlimit (row.min, row.max, (float) controllerValue / midi::kMaxValue);
    enqueueParamUpdate (index, (plain - row.min) / (row.max - row.min));
}

void Processor::handleEvent (const TimedEvent& event, int sample, juce::MidiBuffer& out, ToneMode mode, int toneSamples)
{
    const auto& m = event.message;

    if (m.isProgramChange())
    {
        // Applied by the next block or by the message thread's poll, whichever comes first.
        pendingProgram.store (juce::jlimit (0, kNumPrograms - 1, m.getProgramChangeNumber()));
        return;
    }

    if (m.isController())
    {
        switch (m.getControllerNumber())
        {
            case kModWheelController:
                modWheelTarget = (float) m.getControllerValue() * kModWheelMaxGain / midi::kMaxValue;
                modWheelChanged = true;
                break;
            case kPhoneFilterMixController:
                queueControllerAsParameter (params::indexOf (params::phoneFilterMix), m.getControllerValue());
                break;
            case kSaturationController:
                queueControllerAsParameter (params::indexOf (params::saturationAmount), m.getControllerValue());
                break;
            default:
                break;
        }
        return;
    }

    if (m.isNoteOn())
    {
        requestDialToneSwitchOff (false);

        const auto note = m.getNoteNumber();
        const auto velocity = (float) m.getVelocity() / midi::kMaxValue;

        if (event.fromArp)
        {
            handleNoteOn (note, velocity, sample, out, mode, toneSamples, true, event.gateSamples);
            return;
        }

        const auto key = note - baseNote();
        if (key < 0 || key >= kNumKeys)
            return;

        if (readSwitch (cachedParams.arpRetrigMode, false) && readSwitch (cachedParams.arpEnabled, params::defaults::arpEnabled))
            resetArpPosition();

        if (arpRecording || readSwitch (cachedParams.arpRecord, params::defaults::arpRecord))
            recordArpStep (key, velocity);

        if (! heldNotes[(size_t) note])
        {
            heldNotes[(size_t) note] = true;
            ++heldNoteCount;
        }

        handleNoteOn (note, velocity, sample, out, mode, toneSamples, false, -1);
        return;
    }

    if (m.isNoteOff())
    {
        const auto note = m.getNoteNumber();

        // A sequencer tie: the held note is lengthened, nothing is sent.
        if (event.fromArp && event.gateSamples > 0)
        {
            extendPendingNoteOff (note, event.gateSamples - 1);
            return;
        }

        if (! event.fromArp && heldNotes[(size_t) note])
        {
            heldNotes[(size_t) note] = false;
            heldNoteCount = std::max (0, heldNoteCount - 1);
        }

        handleNoteOff (note, sample, out, mode, event.fromArp);
    }
}

void Processor::handleNoteOn (int note, float velocity, int sample, juce::MidiBuffer& out, ToneMode mode, int toneSamples, bool fromArp, int gateSamples)
{
    if (mode == ToneMode::Spec)
    {
        if (specGapCountdown > 0 || specToneActive)
            return;
        specToneActive = true;
    }

    const auto channel = midiChannel();
    out.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), sample);
    noteOnChannels[(size_t) note] = (juce::uint8) channel;

    auto length = std::max (toneSamples, 1);
    if (gateSamples > 0)
        length = gateSamples;

    if (mode != ToneMode::Hold || fromArp)
        addPendingNoteOff (note, length, channel, out, sample);
}

void Processor::addPendingNoteOff (int note, int length, int channel, juce::MidiBuffer& out, int sample)
{
    if (pendingNoteOffCount >= kMaxPendingNoteOffs)
    {
        // A note-off due within this block can be written now.
        if (sample + length < eventBlockSamples)
        {
            out.addEvent (juce::MidiMessage::noteOff (channel, note), sample + length);
            return;
        }

        // Anything later would land past the block's end: the note-off due
        // soonest is sent now instead, to make room.
        int soonest = 0;
        for (int i = 1; i < pendingNoteOffCount; ++i)
            if (pendingNoteOffs[(size_t) i].remaining < pendingNoteOffs[(size_t) soonest].remaining)
                soonest = i;
        const auto& evicted = pendingNoteOffs[(size_t) soonest];
        out.addEvent (juce::MidiMessage::noteOff (evicted.channel, evicted.note), sample);
        removePendingNoteOff (soonest);
    }

    pendingNoteOffs[(size_t) pendingNoteOffCount++] = { note, length, channel };
}

int Processor::noteOffChannel (int note) const noexcept
{
    const auto channel = noteOnChannels[(size_t) juce::jlimit (0, 127, note)];
    return channel != 0 ? channel : midiChannel();
}

void Processor::handleNoteOff (int note, int sample, juce::MidiBuffer& out, ToneMode mode, bool fromArp)
{
    if (mode == ToneMode::Hold || fromArp)
        out.addEvent (juce::MidiMessage::noteOff (noteOffChannel (note), note), sample);

    if (! fromArp)
        return;

    for (int i = 0; i < pendingNoteOffCount;)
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
    if (mode == ToneMode::Spec && specToneActive)
    {
        specToneActive = false;
        specGapCountdown = specGapSamples;
    }
}

void Processor::removePendingNoteOff (int index) noexcept
{
    pendingNoteOffs[(size_t) index] = pendingNoteOffs[(size_t) (pendingNoteOffCount - 1)];
    pendingNoteOffs[(size_t) (pendingNoteOffCount - 1)] = {};
    --pendingNoteOffCount;
}

void Processor::tickPendingNoteOffs (juce::MidiBuffer& out, int sample, ToneMode mode)
{
    for (int i = 0; i < pendingNoteOffCount;)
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
        if (mode == ToneMode::Spec)
        {
            specToneActive = false;
            specGapCountdown = specGapSamples;
        }

        // The moved-in entry has not been counted this sample: look at place i again.
        removePendingNoteOff (i);
    }
}

void Processor::extendPendingNoteOff (int note, int extraSamples)
{
    if (extraSamples < 1)
        return;

    for (int i = 0; i < pendingNoteOffCount; ++i)
    {
        auto& entry = pendingNoteOffs[(size_t) i];
        if (entry.note == note)
        {
            entry.remaining = std::max (entry.remaining + extraSamples, 1);
            return;
        }
    }

    if (pendingNoteOffCount >= kMaxPendingNoteOffs)
        removePendingNoteOff (0);

    pendingNoteOffs[(size_t) pendingNoteOffCount++] = { note, extraSamples, noteOffChannel (note) };
}

//==============================================================================
void Processor::maybeDisableDialToneForKeypress()
{
    requestDialToneSwitchOff (true);
}

void Processor::requestDialToneSwitchOff (bool onMessageThread)
{
    if (keepDialToneOn.load (std::memory_order_relaxed))
        return;

    if (! readSwitch (cachedParams.dialToneOn, false))
        return;

    // Only the first request of a run gets through. On the audio thread the flag
    // is all: the message thread's poll carries it out.
    auto expected = false;
    if (dialToneDisablePending.compare_exchange_strong (expected, true) && onMessageThread)
        dialToneDisabler.triggerAsyncUpdate();
}

void Processor::DialToneDisabler::handleAsyncUpdate()
{
    // The poll and a keypad's own trigger may both arrive; the first one does the work.
    if (! owner.dialToneDisablePending.exchange (false))
        return;

    if (auto* param = owner.parameters.getParameter (params::dialToneOn))
        param->setValueNotifyingHost (0.0f);
}

} // namespace velatone
