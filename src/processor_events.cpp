#include "processor.h"

#include "dtmfvoice.h"
#include "midi/limits.h"

#include <algorithm>

namespace velatone
{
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

    handOvers.keys.push (message);
}

void Processor::gatherKeyPresses()
{
    handOvers.keys.drain ([this] (const juce::MidiMessage& message)
                          { events.push_back ({ 0, message, false, -1 }); });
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
void Processor::processMidiEvents (const EventList& eventsIn, juce::MidiBuffer& out, int numSamples, ToneMode mode)
{
    const auto& timeOrdered = eventTimeOrder.sort (eventsIn);

    const auto& tone = views.tone;
    const auto envelope = DtmfVoice::receivedEnvelope (tone.attackMs.get(), tone.releaseMs.get());
    auto settings = midi::NoteScheduler::settingsFor (mode, tone.durationMs.get(), tone.signalling.get(), tone.pulseTiming(), envelope, currentSampleRate);
    settings.channel = midiChannel();
    settings.baseNote = baseNote();
    notes.schedule (timeOrdered, numSamples, settings, out);

    respondToPlayedEvents (timeOrdered);
}

void Processor::respondToPlayedEvents (const EventList& timeOrdered)
{
    // Nothing here depends on where in the block an event lies, only on the order
    // of the events: the sequencer has played this block already and hears the
    // keys from the next one on.
    const auto& sequencing = views.sequencer;
    const auto retrigger = sequencing.retrigger.get() == params::SequencerViews::Retrigger::keyDown && sequencing.enabled.get();
    const auto recording = arpRecording || sequencing.record.get();

    for (const auto& event : timeOrdered)
    {
        const auto& m = event.message;

        if (m.isProgramChange())
        {
            // Applied by the next block or by the message thread's poll, whichever comes first.
            programs.queueFromMidi (m.getProgramChangeNumber());
        }
        else if (m.isController())
        {
            respondToController (m);
        }
        else if (m.isNoteOn())
        {
            requestDialToneSwitchOff (false);

            const auto note = m.getNoteNumber();
            const auto key = note - baseNote();
            if (event.fromArp || key < 0 || key >= kNumKeys)
                continue;

            if (retrigger)
                arpeggiator.reset();
            if (recording)
                patternStore.record (handOvers.activeSlot.load (std::memory_order_relaxed), key, (float) m.getVelocity() / midi::kMaxValue);

            arpeggiator.keyPressed (note);
        }
        else if (m.isNoteOff() && ! event.fromArp)
        {
            arpeggiator.keyReleased (m.getNoteNumber());
        }
    }
}

void Processor::queueControllerAsParameter (int index, int controllerValue)
{
    // Like any other change of the parameter: the host and the editor's knob follow.
    const auto& row = params::kTable[(size_t) index];
    const auto plain = juce::jlimit (row.min, row.max, (float) controllerValue / midi::kMaxValue);
    enqueueParamUpdate (index, (plain - row.min) / (row.max - row.min));
}

void Processor::respondToController (const juce::MidiMessage& m)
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
}

//==============================================================================
void Processor::maybeDisableDialToneForKeypress()
{
    requestDialToneSwitchOff (true);
}

void Processor::requestDialToneSwitchOff (bool onMessageThread)
{
    if (handOvers.keepDialToneOn.load (std::memory_order_relaxed))
        return;

    if (! views.line.dialTone.get())
        return;

    // Only the first request of a run gets through. On the audio thread the flag
    // is all: the message thread's poll carries it out.
    if (handOvers.dialToneOff.raise() && onMessageThread)
        dialToneDisabler.triggerAsyncUpdate();
}

void Processor::DialToneDisabler::handleAsyncUpdate()
{
    // The poll and a keypad's own trigger may both arrive; the first one does the work.
    if (! owner.handOvers.dialToneOff.take())
        return;

    owner.host.set (params::dialToneOn, 0.0f);
}

} // namespace velatone
