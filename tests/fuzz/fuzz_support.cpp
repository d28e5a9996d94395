/*
 * Drives a processor on the calling thread: set up, render, save and restore, ending the process
 * at the first sample that is not finite. State travels as one compressed block: a tree is written
 * to bytes by treeBytes, packed by compress and handed over by restore, while save returns the
 * block the processor writes itself. JUCE has to be started before a processor is built, and
 * prepare has to come before renderChecked; a restore may come before or after prepare.
 */
#include "fuzz_support.h"

#include "support/saved_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velatone::fuzz
{
void initialiseJuce()
{
    // Never shut down: JUCE's own function-local statics are created after this
    // one and so destroyed before it, and shutting down at exit would use them.
    static const auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

void deliverMessages()
{
    // A zero timeout dispatches whatever is queued, or sleeps a millisecond when
    // the queue is empty.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

void prepare (Processor& p, double sampleRate, int maxBlockSize)
{
    // The base class keeps the rate and block size that getSampleRate() and getBlockSize() return;
    // prepareToPlay alone does not set them.
    p.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    p.prepareToPlay (sampleRate, maxBlockSize);
}

void renderChecked (Processor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples)
{
    // Reuses the allocation when the size changes and does not clear it, so the processor may find
    // an earlier block's samples in its input. With zero samples processBlock still runs and the
    // check below has nothing to read.
    buffer.setSize (2, numSamples, false, false, true);
    p.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                std::fprintf (stderr, "sample %d of channel %d is %f\n", i, channel, (double) samples[i]);
                fail ("the processor produced a sample that is not finite");
            }
        }
    }
}

juce::MemoryBlock save (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (Processor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock compress (const void* data, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    {
        // Window bits of 0 select zlib's default window and header, hence the first byte 0x78 that
        // the state fuzzer looks for.
        juce::GZIPCompressorOutputStream zipper (out, -1, 0);
        zipper.write (data, size);
        // Ends the zlib stream, so nothing can be written after it.
        zipper.flush();
    }
    return block;
}

juce::MemoryBlock compress (const juce::ValueTree& tree)
{
    const auto plain = treeBytes (tree);
    return compress (plain.getData(), plain.getSize());
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    // Trims the spare capacity the stream reserved while growing; left to the destructor, that
    // could come after the block is returned.
    out.flush();
    return block;
}

juce::ValueTree filledPatternsAndMappings()
{
    // Keys, rests ('.' and ' '), ties ('_'), letters in both cases, texts longer
    // than their slot, and one empty slot.
    static constexpr std::array<const char*, 8> texts { "5551234", "12.3_*#ABCD0987654", "0__..9", "",
                                                        "#*#*#*#*#*#*#*#*", "1_2_3_ 4", "a.b.c.d", "D0D0" };
    static constexpr std::array<int, 8> lengths { 8, 16, 5, 8, 16, 1, 12, 3 };

    juce::ValueTree arp ("ARP");
    // Slot 5 has length 1 but a text of eight characters, so the active slot is also one whose
    // text overruns it.
    arp.setProperty ("activeSlot", 5, nullptr);
    for (int slot = 0; slot < 8; ++slot)
    {
        juce::StringArray velocities;
        // All 16 steps get a velocity, even in shorter slots. The modulo keeps them in 0..127:
        // slot 3, step 2 gives 111 + 38 = 149, stored as 21.
        for (int step = 0; step < 16; ++step)
            velocities.add (juce::String ((slot * 37 + step * 19) % 128));

        arp.setProperty ("pattern" + juce::String (slot), texts[(size_t) slot], nullptr);
        arp.setProperty ("length" + juce::String (slot), lengths[(size_t) slot], nullptr);
        arp.setProperty ("velocities" + juce::String (slot), velocities.joinIntoString (","), nullptr);
    }

    struct Mapping
    {
        const char* param;
        int number;
        int channel;
        bool note;
    };
    // Channels include 0 and 16, the two ends of the range the MIDI fuzzer accepts.
    static constexpr std::array<Mapping, 8> mappingList { {
        { "noiseAmount", 7, 3, false },
        { "arpEnabled", 64, 2, true },
        { "saturationAmount", 60, 0, true },
        { "outputGain", 1, 0, false },
        { "toneMode", 20, 16, false },
        { "programSelect", 21, 1, false },
        { "arpTempoBpm", 22, 0, false },
        { "phoneFilterOn", 23, 0, false },
    } };

    juce::ValueTree mappings ("MIDI_MAPPINGS");
    for (const auto& m : mappingList)
        mappings.appendChild (test::mappingNode (m.param, m.number, m.channel, m.note), nullptr);

    juce::ValueTree state ("STATE");
    state.setProperty ("version", 1, nullptr);
    state.appendChild (arp, nullptr);
    state.appendChild (mappings, nullptr);
    return state;
}

void fail (const char* what)
{
    std::fprintf (stderr, "FUZZ FINDING: %s\n", what);
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush (stderr);
    std::abort();
}
} // namespace velatone::fuzz
