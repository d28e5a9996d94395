#include "learn.h"

#include "midi/limits.h"

namespace velatone::midi
{
namespace
{
    constexpr int kMaxNumber = 127;
    constexpr int kToggleThreshold = 64;
    constexpr int kAnyChannel = 0;
    constexpr int kLastChannel = 16;
} // namespace

MidiLearn::MidiLearn()
{
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = params::kTable[i].id;
    list.reserve ((size_t) kMaxMappings);
}

MidiLearn::Entry MidiLearn::makeEntry (const juce::String& paramId, int number, int channel, bool isNote) const
{
    Entry entry;
    entry.index = params::indexOf (paramId.toRawUTF8());
    entry.param = entry.index >= 0 ? ids[(size_t) entry.index] : paramId;
    entry.cc = number;
    entry.channel = juce::jlimit (kAnyChannel, kLastChannel, channel);
    entry.note = isNote;
    return entry;
}

void MidiLearn::append (const Entry& entry)
{
    // Called with the list lock held; one mapping per parameter, the newest kept.
    std::erase_if (list, [&entry] (const Entry& e)
                   { return e.param == entry.param; });
    if (list.size() >= (size_t) kMaxMappings)
        list.erase (list.begin());
    list.push_back (entry);
}

//==============================================================================
void MidiLearn::begin (const juce::String& paramId)
{
    if (paramId.isEmpty())
        return;

    {
        const juce::SpinLock::ScopedLockType lock (targetLock);
        target = makeEntry (paramId, 0, kAnyChannel, false);
    }
    active.store (true);
}

juce::String MidiLearn::targetId() const
{
    const juce::SpinLock::ScopedLockType lock (targetLock);
    return target.param;
}

bool MidiLearn::mappingFor (const juce::String& paramId, Mapping& out) const
{
    const juce::SpinLock::ScopedTryLockType lock (listLock);
    if (! lock.isLocked())
        return false;

    for (const auto& entry : list)
    {
        if (entry.param == paramId)
        {
            out = entry;
            return true;
        }
    }
    return false;
}

void MidiLearn::clear (const juce::String& paramId)
{
    const juce::SpinLock::ScopedLockType lock (listLock);
    std::erase_if (list, [&paramId] (const Entry& e)
                   { return e.param == paramId; });
}

std::vector<Mapping> MidiLearn::mappings() const
{
    const juce::SpinLock::ScopedLockType lock (listLock);
    return { list.begin(), list.end() };
}

void MidiLearn::replaceAll (const std::vector<Mapping>& restored)
{
    // Built outside the lock, so the audio thread's try-lock is never held off for long.
    std::vector<Entry> entries;
    entries.reserve ((size_t) kMaxMappings);
    for (const auto& m : restored)
    {
        if (m.param.isEmpty() || m.cc < 0 || m.cc > kMaxNumber)
            continue;
        if (entries.size() >= (size_t) kMaxMappings)
            entries.erase (entries.begin());
        entries.push_back (makeEntry (m.param, m.cc, m.channel, m.note));
    }

    const juce::SpinLock::ScopedLockType lock (listLock);
    list.swap (entries);
}

//==============================================================================
bool MidiLearn::learnFrom (const juce::MidiMessage& m) noexcept
{
    if (! active.load())
        return false;

    if (! m.isController() && ! m.isNoteOnOrOff())
        return false; // learning waits for a controller or a note

    const auto isNote = ! m.isController();
    const auto number = isNote ? m.getNoteNumber() : m.getControllerNumber();
    if (number < 0 || number > kMaxNumber)
        return false;

    // The audio thread never waits: a busy target or list leaves the learn
    // waiting for the next message.
    const juce::SpinLock::ScopedTryLockType targetScope (targetLock);
    const juce::SpinLock::ScopedTryLockType listScope (listLock);
    if (! targetScope.isLocked() || ! listScope.isLocked() || target.param.isEmpty())
        return false;

    auto entry = target;
    entry.cc = number;
    entry.channel = juce::jlimit (kAnyChannel, kLastChannel, m.getChannel());
    entry.note = isNote;
    append (entry);
    active.store (false);
    return true;
}

float MidiLearn::valueFor (const Entry& mapping, const juce::MidiMessage& m) noexcept
{
    const auto isController = m.isController();
    if (! isController && ! m.isNoteOnOrOff())
        return -1.0f;

    const auto number = isController ? m.getControllerNumber() : m.getNoteNumber();
    if (mapping.index < 0 || mapping.note == isController || mapping.cc != number
        || (mapping.channel != kAnyChannel && mapping.channel != m.getChannel()))
        return -1.0f;

    if (params::kTable[(size_t) mapping.index].kind == params::Kind::toggle)
    {
        auto& toggle = toggles[(size_t) mapping.index];
        auto flip = m.isNoteOn();
        if (isController)
        {
            const auto high = m.getControllerValue() >= kToggleThreshold;
            flip = high && ! toggle.wasHigh;
            toggle.wasHigh = high;
        }
        if (! flip)
            return -1.0f;

        toggle.on = ! toggle.on;
        return toggle.on ? 1.0f : 0.0f;
    }

    if (isController)
        return juce::jlimit (0.0f, 1.0f, (float) m.getControllerValue() / kMaxValue);
    return m.isNoteOn() ? juce::jlimit (0.0f, 1.0f, (float) m.getVelocity() / kMaxValue) : 0.0f;
}
} // namespace velatone::midi
