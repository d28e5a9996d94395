#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velatone::test
{
/** The state block a host would store for `p`. */
inline juce::MemoryBlock saveState (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A saved state block unpacked to its tree. */
inline juce::ValueTree decode (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    juce::GZIPDecompressorInputStream unzipper (in);
    return juce::ValueTree::readFromStream (unzipper);
}

/** A tree packed the way the plug-in writes its state: zlib through the GZIP stream. */
inline juce::MemoryBlock compress (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    {
        juce::GZIPCompressorOutputStream zipper (out, -1, 0);
        tree.writeToStream (zipper);
    }
    return block;
}

/** Hands a state block back to the processor, as a host restoring a session. */
inline void restore (juce::AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** One "MAP" node of the saved MIDI mappings. */
inline juce::ValueTree mappingNode (const juce::String& param, int number, int channel, bool note)
{
    juce::ValueTree map ("MAP");
    map.setProperty ("param", param, nullptr);
    map.setProperty ("cc", number, nullptr);
    map.setProperty ("channel", channel, nullptr);
    map.setProperty ("note", note, nullptr);
    return map;
}

/** A saved state holding only the "ARP" node `arp`: the parameters and MIDI
    mappings are left as they are. */
inline juce::MemoryBlock savedStateWithArp (const juce::ValueTree& arp)
{
    juce::ValueTree state ("STATE");
    state.setProperty ("version", 1, nullptr);
    state.appendChild (arp.createCopy(), nullptr);
    return compress (state);
}
} // namespace velatone::test
