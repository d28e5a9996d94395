#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velatone::test
{
/** A saved state as the host hands it back, holding only the "ARP" node `arp`:
    the parameters and MIDI mappings are left as they are. */
inline juce::MemoryBlock savedStateWithArp (const juce::ValueTree& arp)
{
    juce::ValueTree state ("STATE");
    state.setProperty ("version", 1, nullptr);
    state.appendChild (arp.createCopy(), nullptr);

    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zipper (out, -1, 0); // zlib, the format the plug-in writes
        state.writeToStream (zipper);
        zipper.flush();
    }
    return out.getMemoryBlock();
}
} // namespace velatone::test
