// Prints the parameter values in a plug-in state that a host saved, one
// "id value" line per parameter in plain units, read by the plug-in's own
// restore code. Lets host tests check a saved session without trusting the
// host's display of the values.
//
//   VelatoneStateValues FILE
//
// FILE holds the state as text: the LV2 state string (JUCE's "size.base64"
// form, as an LV2 host stores it) or a VST3 preset chunk in standard base64 (as
// a VST3 host such as Ardour stores it in its session file).

#include "processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <iostream>

namespace
{
constexpr auto kVst3Magic = "VST3";
constexpr size_t kVst3HeaderSize = 4 + 4 + 32 + 8;
constexpr auto kJucePrivateData = "JUCEPrivateData";

juce::MemoryBlock decodeText (const juce::String& text)
{
    juce::MemoryBlock block;
    if (text.initialSectionContainingOnly ("0123456789").isNotEmpty() && text.containsChar ('.'))
    {
        if (! block.fromBase64Encoding (text))
            block.reset();
        return block;
    }

    juce::MemoryOutputStream out (block, false);
    if (! juce::Base64::convertFromBase64 (out, text))
        block.reset();
    out.flush();
    return block;
}

juce::int64 readInt64 (const juce::MemoryBlock& block, size_t offset)
{
    juce::int64 value = 0;
    std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, sizeof (value));
    return (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
}

// The component ("Comp") chunk of a VST3 preset, without the private data that
// JUCE's VST3 wrapper appends to the plug-in's own state.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& preset)
{
    const auto size = preset.getSize();
    if (size < kVst3HeaderSize)
        return {};
    const auto listOffset = (size_t) readInt64 (preset, kVst3HeaderSize - 8);
    if (listOffset + 8 > size || std::memcmp (static_cast<const char*> (preset.getData()) + listOffset, "List", 4) != 0)
        return {};

    const auto count = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (preset.getData()) + listOffset + 4);
    for (size_t i = 0; i < count; ++i)
    {
        const auto entry = listOffset + 8 + i * 20;
        if (entry + 20 > size)
            return {};
        if (std::memcmp (static_cast<const char*> (preset.getData()) + entry, "Comp", 4) != 0)
            continue;

        const auto offset = (size_t) readInt64 (preset, entry + 4);
        auto length = (size_t) readInt64 (preset, entry + 12);
        if (offset > size || length > size - offset)
            return {};

        const auto* data = static_cast<const char*> (preset.getData()) + offset;
        const auto magicSize = std::strlen (kJucePrivateData);
        if (length >= magicSize + 16 && std::memcmp (data + length - magicSize, kJucePrivateData, magicSize) == 0)
        {
            juce::int64 privateSize = 0;
            std::memcpy (&privateSize, data + length - magicSize - 8, 8);
            privateSize = (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateSize);
            const auto trailer = (size_t) privateSize + magicSize + 16;
            if (privateSize < 0 || trailer > length)
                return {};
            length -= trailer;
        }
        return { data, length };
    }
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: VelatoneStateValues FILE\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto text = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).loadFileAsString().trim();
    auto state = decodeText (text);
    if (state.getSize() >= 4 && std::memcmp (state.getData(), kVst3Magic, 4) == 0)
        state = vst3ComponentState (state);
    if (state.isEmpty())
    {
        std::cerr << argv[1] << " holds no state this tool can read\n";
        return 1;
    }

    velatone::Processor processor;
    // A state that does not load leaves every parameter at its default, which
    // is exactly what a lost setting looks like; the caller compares values.
    processor.setStateInformation (state.getData(), (int) state.getSize());

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            std::cout << ranged->paramID << ' ' << ranged->convertFrom0to1 (ranged->getValue()) << '\n';
    return 0;
}
