// Writes the seed corpus of the state fuzzer: real saves of the processor in the
// shapes a host hands back, so that mutations start from well-formed blocks, and
// some of them uncompressed (*.tree), which the fuzzer compresses itself.
//   VelatoneMakeStateCorpus <folder>

#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace velatone;

void setPlain (Processor& p, const char* id, float plain)
{
    if (auto* param = p.getValueTreeState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void setAllNormalised (Processor& p, float normalised)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (normalised);
}

juce::MemoryBlock uncompressed (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    juce::GZIPDecompressorInputStream unzipper (in);
    juce::MemoryBlock plain;
    unzipper.readIntoMemoryBlock (plain);
    return plain;
}

void write (const juce::File& folder, const char* name, const juce::MemoryBlock& block)
{
    const auto file = folder.getChildFile (name);
    if (! file.replaceWithData (block.getData(), block.getSize()))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
    std::printf ("%s: %d bytes\n", name, (int) block.getSize());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    fuzz::initialiseJuce();
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    {
        Processor p;
        write (folder, "default.state", fuzz::save (p));
        write (folder, "default.tree", uncompressed (fuzz::save (p)));
    }

    {
        // Every slot filled and several mappings, while playing with the
        // sequencer on under the "Lo-Fi" program.
        Processor p;
        fuzz::prepare (p);
        fuzz::restore (p, fuzz::compress (fuzz::filledPatternsAndMappings()));
        setPlain (p, params::programSelect, 2.0f);
        setPlain (p, params::arpEnabled, 1.0f);
        setPlain (p, params::arpPlayMode, 2.0f);
        setPlain (p, params::swingPct, 30.0f);
        setPlain (p, params::toneMode, 2.0f);
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        fuzz::renderChecked (p, buffer, midi, 512);
        fuzz::deliverMessages();
        write (folder, "filled.state", fuzz::save (p));
        write (folder, "filled.tree", uncompressed (fuzz::save (p)));
    }

    {
        // The older form: the parameter tree alone.
        Processor p;
        setPlain (p, params::programSelect, 1.0f);
        setPlain (p, params::baseMidiNote, 48.0f);
        setPlain (p, params::arpTempoBpm, 97.0f);
        write (folder, "params-only.state", fuzz::compress (p.getValueTreeState().copyState()));
        write (folder, "params-only.tree", fuzz::treeBytes (p.getValueTreeState().copyState()));
    }

    {
        // Output gain above the program's, which a restore puts back to 0.8.
        Processor p;
        setPlain (p, params::programSelect, 0.0f);
        setPlain (p, params::outputGain, 1.5f);
        write (folder, "clean-loud.state", fuzz::save (p));
    }

    {
        Processor p;
        setAllNormalised (p, 1.0f);
        write (folder, "all-maximum.state", fuzz::save (p));
        setAllNormalised (p, 0.0f);
        write (folder, "all-minimum.state", fuzz::save (p));
    }

    {
        // More mappings than the list holds: the save keeps the last 64.
        juce::ValueTree mappings ("MIDI_MAPPINGS");
        Processor p;
        int index = 0;
        for (int i = 0; i < 70; ++i)
        {
            auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index]);
            index = (index + 1) % p.getParameters().size();

            juce::ValueTree map ("MAP");
            map.setProperty ("param", param->paramID, nullptr);
            map.setProperty ("cc", i, nullptr);
            map.setProperty ("channel", i % 17, nullptr);
            map.setProperty ("note", i % 3 == 0, nullptr);
            mappings.appendChild (map, nullptr);
        }
        juce::ValueTree state ("STATE");
        state.setProperty ("version", 1, nullptr);
        state.appendChild (mappings, nullptr);
        fuzz::restore (p, fuzz::compress (state));
        write (folder, "mappings.state", fuzz::save (p));
        write (folder, "mappings.tree", uncompressed (fuzz::save (p)));
    }

    return 0;
}
