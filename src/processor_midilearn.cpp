/*
 * Ties incoming MIDI controllers and notes to parameters, and turns later messages into parameter
 * changes. beginMidiLearn names a target and raises a flag; handleMidiLearnCandidate binds that
 * target to the next controller or note and lowers the flag. applyMidiMapping compares messages
 * with the list and queues values through enqueueParamUpdate. learnLock guards the target's text
 * and mappingLock the list; the two methods that take MIDI messages only try these locks and give
 * up when one is busy.
 */
#include "midi/limits.h"
#include "processor.h"

namespace velatone
{
namespace
{
    constexpr int kMaxMidiNumber = 127;
    constexpr int kToggleThreshold = 64;
} // namespace

//==============================================================================
juce::String Processor::internParamId (const juce::String& paramId) const
{
    // Mappings share the parameter's own ID string, so that dropping a mapping on
    // the audio thread never frees the last copy of its text there.
    if (auto* param = parameters.getParameter (paramId))
        return param->paramID;
    // An unknown ID is kept as given; applyMidiMapping skips a mapping whose parameter it cannot
    // find.
    return paramId;
}

void Processor::beginMidiLearn (const juce::String& paramId)
{
    if (paramId.isEmpty())
        return;

    {
        const juce::SpinLock::ScopedLockType lock (learnLock);
        midiLearnParam = internParamId (paramId);
    }
    // Raised after the target is stored, so whoever sees the flag finds the new name and not the
    // previous one.
    midiLearnActive.store (true);
}

// The target's text stays, so midiLearnTarget goes on naming the last parameter after learning has
// ended.
void Processor::cancelMidiLearn() { midiLearnActive.store (false); }

bool Processor::isMidiLearnActive() const { return midiLearnActive.load(); }

juce::String Processor::midiLearnTarget() const
{
    const juce::SpinLock::ScopedLockType lock (learnLock);
    return midiLearnParam;
}

// False means either that there is no mapping or that the list was busy; out is left untouched in
// both cases.
bool Processor::getMidiMappingForParam (const juce::String& paramId, MidiMapping& out) const
{
    const juce::SpinLock::ScopedTryLockType lock (mappingLock);
    if (! lock.isLocked())
        return false;

    for (const auto& mapping : midiMappings)
    {
        if (mapping.param == paramId)
        {
            out = mapping;
            return true;
        }
    }
    return false;
}

std::vector<Processor::MidiMapping> Processor::getMidiMappings() const
{
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    return { midiMappings.begin(), midiMappings.end() };
}

void Processor::clearMidiMapping (const juce::String& paramId)
{
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    std::erase_if (midiMappings, [&paramId] (const MidiMapping& m)
                   { return m.param == paramId; });
}

// A full list drops its front entry, the one added longest ago.
void Processor::appendMapping (const MidiMapping& mapping)
{
    // Called with mappingLock held.
    if (midiMappings.size() >= (size_t) kMaxMidiMappings)
        midiMappings.erase (midiMappings.begin());
    midiMappings.push_back (mapping);
}

void Processor::setMidiMappingInternal (const juce::String& paramId, int number, int channel, bool isNote)
{
    if (number < 0 || number > kMaxMidiNumber || paramId.isEmpty())
        return;

    const juce::SpinLock::ScopedLockType lock (mappingLock);
    // Erasing first keeps one mapping per parameter, and frees a place so that a remapping pushes
    // no other parameter out of a full list.
    std::erase_if (midiMappings, [&paramId] (const MidiMapping& m)
                   { return m.param == paramId; });
    // A bad number is refused above, but a bad channel is limited: 17 becomes 16, and -1 becomes
    // 0, which matches every channel.
    appendMapping ({ paramId, number, juce::jlimit (0, 16, channel), isNote });
}

//==============================================================================
bool Processor::handleMidiLearnCandidate (const juce::MidiMessage& m)
{
    if (! midiLearnActive.load())
        return false;

    juce::String param;
    {
        const juce::SpinLock::ScopedTryLockType lock (learnLock);
        if (! lock.isLocked())
            return false;
        param = midiLearnParam;
    }
    if (param.isEmpty())
        return false;

    int number = 0;
    bool isNote = false;
    if (m.isController())
        number = m.getControllerNumber();
    else if (m.isNoteOnOrOff())
    {
        number = m.getNoteNumber();
        isNote = true;
    }
    else
        return false; // learning waits for a controller or a note

    if (number < 0 || number > kMaxMidiNumber)
        return false;

    // The audio thread never waits for the list: a busy list leaves the learn
    // waiting for the next message.
    const juce::SpinLock::ScopedTryLockType lock (mappingLock);
    if (! lock.isLocked())
        return false;

    std::erase_if (midiMappings, [&param] (const MidiMapping& mapping)
                   { return mapping.param == param; });
    appendMapping ({ param, number, juce::jlimit (0, 16, m.getChannel()), isNote });
    midiLearnActive.store (false);
    return true;
}

void Processor::applyMidiMapping (const juce::MidiMessage& m)
{
    const auto isController = m.isController();
    if (! isController && ! m.isNoteOnOrOff())
        return;

    const auto number = isController ? m.getControllerNumber() : m.getNoteNumber();
    const auto channel = m.getChannel();

    const juce::SpinLock::ScopedTryLockType lock (mappingLock);
    if (! lock.isLocked())
        return;

    for (const auto& mapping : midiMappings)
    {
        // The first test is true when the kinds differ, for example a note mapping (true) and a
        // controller message (true). The loop goes on after a match, so one controller can move
        // several parameters.
        if (mapping.note == isController || mapping.cc != number || (mapping.channel != 0 && mapping.channel != channel))
            continue;

        auto* param = parameters.getParameter (mapping.param);
        if (param == nullptr)
            continue;

        if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        {
            if (! toggleStates.contains (mapping.param))
                continue; // every on/off parameter has its entry from the start

            auto& toggle = toggleStates.getReference (mapping.param);
            auto flip = false;
            if (isController)
            {
                const auto high = m.getControllerValue() >= kToggleThreshold;
                // Only the step up to the threshold flips the switch: the values 20, 70, 100, 30,
                // 90 flip it at 70 and at 90.
                flip = high && ! toggle.wasHigh;
                toggle.wasHigh = high;
            }
            else
            {
                flip = m.isNoteOn();
            }

            if (flip)
            {
                // Flipped from this side's own copy, because the parameter changes only when the
                // queue is drained: two presses in one block have to cancel out.
                toggle.on = ! toggle.on;
                enqueueParamUpdate (mapping.param, toggle.on ? 1.0f : 0.0f, true);
            }
            continue;
        }

        // A note-off keeps this 0, so a mapped key holds its velocity only while it is down.
        auto value = 0.0f;
        if (isController)
            value = (float) m.getControllerValue() / midi::kMaxValue;
        else if (m.isNoteOn())
            value = (float) m.getVelocity() / midi::kMaxValue;

        enqueueParamUpdate (mapping.param, juce::jlimit (0.0f, 1.0f, value), true);
    }
}

} // namespace velatone
