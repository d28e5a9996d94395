// Hands arbitrary bytes to setStateInformation, as a host does with a corrupt or
// foreign preset: once to a processor that has not been prepared yet (a project
// being loaded) and once to one that is playing with every slot and several
// mappings filled. Each must then still play, and restore its own save to what
// it was.
//
// Mutating a compressed block mostly exercises inflate, so bytes that do not
// start like a zlib stream are also compressed and restored: mutations of the
// uncompressed seeds (*.tree) then reach the tree checks and the restore rules.

#include "fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using namespace velatone;

constexpr int kBlockSize = 512;
constexpr std::uint8_t kZlibFirstByte = 0x78; // deflate, 32 KB window

const juce::MemoryBlock& filledState()
{
    static const auto block = fuzz::compress (fuzz::filledPatternsAndMappings());
    return block;
}

void restoreInput (Processor& p, const std::uint8_t* data, std::size_t size)
{
    p.setStateInformation (data, (int) size);

    if (size > 0 && data[0] != kZlibFirstByte)
        fuzz::restore (p, fuzz::compress (data, size));
}

void renderWithNote (Processor& p, juce::AudioBuffer<float>& buffer)
{
    // A key the restored base note reaches, whatever it is.
    const auto base = (int) p.getValueTreeState().getRawParameterValue (params::baseMidiNote)->load();
    const auto note = juce::jlimit (0, 127, base + 5);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, note), kBlockSize / 2);
    fuzz::renderChecked (p, buffer, midi, kBlockSize);
}

/** What a save must carry over: every parameter, every slot as it is saved
    (velocities in MIDI steps), the active slot and the mapping list. Compared
    by meaning, not by bytes: the parameter tree may legitimately differ, for
    example a parameter missing from a restored tree comes back without a value
    until it changes. */
struct Snapshot
{
    std::vector<float> parameters;
    std::vector<juce::String> texts;
    std::vector<int> lengths;
    std::vector<std::vector<int>> velocities;
    int activeSlot = 0;
    std::vector<Processor::MidiMapping> mappings;
};

Snapshot snapshot (Processor& p)
{
    Snapshot s;
    // The values as they sound: the host's copy of a value the audio thread set
    // itself (a program's, a slot's length) follows at the message thread's next
    // hand-over, which a fuzz run without a message loop never reaches.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            s.parameters.push_back (p.getValueTreeState().getRawParameterValue (ranged->paramID)->load());

    for (int i = 0; i < patterns::kNumSlots; ++i)
    {
        const auto slot = p.getArpSlot (i);
        s.texts.push_back (slot.text());
        s.lengths.push_back (slot.arpSlotLength);
        std::vector<int> velocities;
        for (int j = 0; j < slot.arpStepCount; ++j)
        {
            const auto& step = slot.arpSteps[(size_t) j];
            velocities.push_back (step.isRest ? 0 : juce::roundToInt (juce::jlimit (0.0f, 1.0f, step.velocity) * 127.0f));
        }
        s.velocities.push_back (velocities);
    }
    s.activeSlot = p.getActiveSlot();
    s.mappings = p.getMidiMappings();
    return s;
}

void expectSame (const Snapshot& before, const Snapshot& after)
{
    if (before.parameters.size() != after.parameters.size())
        fuzz::fail ("the parameter list changed");
    for (size_t i = 0; i < before.parameters.size(); ++i)
    {
        if (std::abs (before.parameters[i] - after.parameters[i]) > 1.0e-4f * std::max (1.0f, std::abs (before.parameters[i])))
        {
            std::fprintf (stderr, "parameter %d: %g saved, %g restored\n", (int) i, (double) before.parameters[i], (double) after.parameters[i]);
            fuzz::fail ("a restored save changes a parameter");
        }
    }

    if (before.texts != after.texts || before.lengths != after.lengths || before.velocities != after.velocities)
        fuzz::fail ("a restored save changes a pattern slot");
    if (before.activeSlot != after.activeSlot)
        fuzz::fail ("a restored save changes the active slot");

    const auto sameMapping = [] (const Processor::MidiMapping& a, const Processor::MidiMapping& b)
    { return a.param == b.param && a.cc == b.cc && a.channel == b.channel && a.note == b.note; };
    if (! std::equal (before.mappings.begin(), before.mappings.end(), after.mappings.begin(), after.mappings.end(), sameMapping))
        fuzz::fail ("a restored save changes the MIDI mappings");
}

/** Right after a restore, the host's copy of every value is the restored one. */
void expectHostSeesWhatSounds (Processor& p)
{
    for (auto* param : p.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const auto sounding = p.getValueTreeState().getRawParameterValue (ranged->paramID)->load();
            const auto hosts = ranged->convertFrom0to1 (ranged->getValue());
            if (std::abs (hosts - sounding) > 1.0e-4f * std::max (1.0f, std::abs (sounding)))
            {
                std::fprintf (stderr, "parameter %s: host %g, sounding %g\n", ranged->paramID.toRawUTF8(), (double) hosts, (double) sounding);
                fuzz::fail ("after a restore the host's copy differs from the sound");
            }
        }
    }
}

void playSaveAndRestore (Processor& p, juce::AudioBuffer<float>& buffer)
{
    renderWithNote (p, buffer);

    // Whatever was restored, the processor's own save must bring it back as it was.
    const auto before = snapshot (p);
    fuzz::restore (p, fuzz::save (p));
    expectSame (before, snapshot (p));
    expectHostSeesWhatSounds (p);

    renderWithNote (p, buffer);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    juce::AudioBuffer<float> buffer;
    {
        Processor fresh;
        restoreInput (fresh, data, size);
        fuzz::prepare (fresh, fuzz::kSampleRate, kBlockSize);
        playSaveAndRestore (fresh, buffer);
    }

    {
        Processor playing;
        fuzz::prepare (playing, fuzz::kSampleRate, kBlockSize);
        fuzz::restore (playing, filledState());
        juce::MidiBuffer midi;
        fuzz::renderChecked (playing, buffer, midi, kBlockSize);

        restoreInput (playing, data, size);
        playSaveAndRestore (playing, buffer);
    }

    fuzz::deliverMessages();
    return 0;
}
