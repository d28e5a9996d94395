#include "support/saved_state.h"
#include "support/test_helpers.h"

#include "state_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velatone::test
{
namespace
{
    juce::MemoryBlock compressBytes (const juce::MemoryBlock& plain)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        {
            juce::GZIPCompressorOutputStream zipper (out, -1, 0);
            zipper.write (plain.getData(), plain.getSize());
        }
        return block;
    }

    class StateTest : public ProcessorTest
    {
    protected:
        void fillEverything()
        {
            for (int slot = 0; slot < 8; ++slot)
            {
                setPlainValue ("arpPatternSlot", (float) slot);
                setPlainValue ("arpPatternLength", (float) (9 + slot));
                renderBlock();
                processor->setArpPhoneNumber (juce::String ("12.3_*#ABCD0987654").substring (slot));
                renderBlock();
            }
            setPlainValue ("arpPatternSlot", 5.0f);
            renderBlock();

            processor->beginMidiLearn ("noiseAmount");
            sendMidi (juce::MidiMessage::controllerEvent (3, 7, 0));
            processor->beginMidiLearn ("arpEnabled");
            sendMidi (juce::MidiMessage::noteOn (2, 64, 1.0f));
        }

        void sendMidi (const juce::MidiMessage& m)
        {
            juce::MidiBuffer midi;
            midi.addEvent (m, 0);
            renderBlock (midi);
        }

        struct Snapshot
        {
            std::vector<juce::String> texts;
            std::vector<int> lengths;
            std::vector<std::vector<float>> velocities;
            int activeSlot;
            std::vector<Processor::MidiMapping> mappings;
        };

        Snapshot snapshot (Processor& p)
        {
            Snapshot s;
            for (int i = 0; i < 8; ++i)
            {
                const auto slot = p.getArpSlot (i);
                s.texts.push_back (slot.text());
                s.lengths.push_back (slot.arpSlotLength);
                std::vector<float> v;
                // A rest is saved as velocity 0, whatever it held: it sounds nothing.
                for (int j = 0; j < slot.arpStepCount; ++j)
                    v.push_back (slot.arpSteps[(size_t) j].isRest ? 0.0f : slot.arpSteps[(size_t) j].velocity);
                s.velocities.push_back (v);
            }
            s.activeSlot = p.getActiveSlot();
            s.mappings = p.getMidiMappings();
            return s;
        }

        static void expectSame (const Snapshot& a, const Snapshot& b)
        {
            EXPECT_EQ (a.texts, b.texts);
            EXPECT_EQ (a.lengths, b.lengths);
            EXPECT_EQ (a.velocities, b.velocities);
            EXPECT_EQ (a.activeSlot, b.activeSlot);
            ASSERT_EQ (a.mappings.size(), b.mappings.size());
            for (size_t i = 0; i < a.mappings.size(); ++i)
            {
                EXPECT_EQ (a.mappings[i].param, b.mappings[i].param);
                EXPECT_EQ (a.mappings[i].cc, b.mappings[i].cc);
                EXPECT_EQ (a.mappings[i].channel, b.mappings[i].channel);
                EXPECT_EQ (a.mappings[i].note, b.mappings[i].note);
            }
        }
    };
} // namespace

// The block's format, read by hand: a zlib stream holding one value tree.
TEST_F (StateTest, FreshStateHasTheDocumentedLayout)
{
    const auto tree = decode (saveState (*processor));
    ASSERT_TRUE (tree.hasType ("STATE"));
    EXPECT_EQ ((int) tree.getProperty ("version"), 1);
    EXPECT_EQ ((int) tree.getProperty ("editorScale"), 100) << "the editor's scale in percent";
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_TRUE (tree.getChild (0).hasType ("PARAMS"));
    EXPECT_TRUE (tree.getChild (1).hasType ("ARP"));
    EXPECT_TRUE (tree.getChild (2).hasType ("MIDI_MAPPINGS"));
    EXPECT_EQ (tree.getChild (2).getNumChildren(), 0);
    EXPECT_EQ (tree.getChild (0).getNumChildren(), params::count) << "one entry per parameter";

    const auto arp = tree.getChild (1);
    ASSERT_EQ (arp.getNumProperties(), 25);
    EXPECT_EQ (arp.getPropertyName (0).toString(), "activeSlot");
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (arp.getPropertyName (1 + 3 * i).toString(), "pattern" + juce::String (i));
        EXPECT_EQ (arp.getPropertyName (2 + 3 * i).toString(), "length" + juce::String (i));
        EXPECT_EQ (arp.getPropertyName (3 + 3 * i).toString(), "velocities" + juce::String (i));
        EXPECT_EQ ((int) arp.getProperty ("length" + juce::String (i)), 8);
        if (i > 0)
        {
            EXPECT_EQ (arp.getProperty ("pattern" + juce::String (i)).toString(), "");
            EXPECT_EQ (arp.getProperty ("velocities" + juce::String (i)).toString(), "");
        }
    }
    EXPECT_EQ ((int) arp.getProperty ("activeSlot"), 0);
    EXPECT_EQ (arp.getProperty ("pattern0").toString(), "5551234");
    EXPECT_EQ (arp.getProperty ("velocities0").toString(), "127,127,127,127,127,127,127");
}

TEST_F (StateTest, RoundTripReproducesPatternsMappingsAndBytes)
{
    prepare();
    renderBlock();
    fillEverything();

    const auto before = snapshot (*processor);
    ASSERT_EQ (before.activeSlot, 5);
    ASSERT_EQ (before.mappings.size(), 2u);
    const auto saved = saveState (*processor);

    auto other = std::make_unique<Processor>();
    restore (*other, saved);
    expectSame (before, snapshot (*other));

    const auto tree = decode (saved);
    const auto map = tree.getChild (2).getChild (0);
    EXPECT_EQ (map.getProperty ("param").toString(), "noiseAmount");
    EXPECT_EQ ((int) map.getProperty ("cc"), 7);
    EXPECT_EQ ((int) map.getProperty ("channel"), 3);
    EXPECT_FALSE ((bool) map.getProperty ("note"));

    // Hosts compare states: saving right after a restore gives the same bytes.
    EXPECT_EQ (saveState (*other), saved);
}

TEST_F (StateTest, VelocitiesAreSavedAsMidiValuesAndRestsAsZero)
{
    auto tree = decode (saveState (*processor));
    auto arp = tree.getChildWithName ("ARP");
    arp.setProperty ("pattern0", "5.5_", nullptr);
    arp.setProperty ("velocities0", "64, 100,x", nullptr);
    restore (*processor, compress (tree));

    const auto slot = processor->getArpSlot (0);
    ASSERT_EQ (slot.text(), "5.5_");
    EXPECT_FLOAT_EQ (slot.arpSteps[0].velocity, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (slot.arpSteps[1].velocity, 100.0f / 127.0f) << "tokens are trimmed";
    EXPECT_FLOAT_EQ (slot.arpSteps[2].velocity, 0.0f) << "a token that is not a number reads 0";
    EXPECT_FLOAT_EQ (slot.arpSteps[3].velocity, 1.0f) << "a missing token gives 1.0";

    const auto again = decode (saveState (*processor)).getChildWithName ("ARP");
    EXPECT_EQ (again.getProperty ("velocities0").toString(), "64,0,0,127") << "the rest saves as 0";
}

TEST_F (StateTest, RestoreBringsBackTheSavedValuesNotTheProgramsAndReportsThemExactly)
{
    processor->setCurrentProgram (1);
    prepare();
    renderBlock();
    setPlainValue ("outputGain", 0.5f);
    setPlainValue ("noiseAmount", 0.08f);
    setPlainValue ("attackMs", 7.0f);
    setPlainValue ("twistDb", -3.5f);
    setPlainValue ("columnOffsetPct", 1.25f);
    const auto saved = saveState (*processor);

    auto other = std::make_unique<Processor>();
    // A host that set raw values before restoring: a switch at 0.44 means off,
    // as the restored value does, and must still end up reporting exactly 0.
    other->getParameters()[0]->setValueNotifyingHost (0.1f);
    auto* arpEnabled = other->getValueTreeState().getParameter ("arpEnabled");
    arpEnabled->setValueNotifyingHost (0.44f);
    restore (*other, saved);

    const auto& tree = other->getValueTreeState();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("outputGain")->load(), 0.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("noiseAmount")->load(), 0.08f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("attackMs")->load(), 7.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("twistDb")->load(), -3.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("columnOffsetPct")->load(), 1.25f);
    EXPECT_EQ (other->getCurrentProgram(), 1);
    EXPECT_EQ (arpEnabled->getValue(), 0.0f);
    for (auto* param : other->getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            EXPECT_EQ (ranged->getValue(), ranged->convertTo0to1 (tree.getRawParameterValue (ranged->paramID)->load()))
                << ranged->paramID;
        }
    }
    EXPECT_EQ (saveState (*other), saved);

    // Preparing and playing, as a host does for an export, keeps them too.
    other->prepareToPlay (kSampleRate, kBlockSize);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("outputGain")->load(), 0.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("noiseAmount")->load(), 0.08f);
    EXPECT_EQ (saveState (*other), saved);
}

// A session saved before a release's parameters existed sounds as it did:
// whatever they stood at before, the restore leaves each at its default (the
// twist and offsets of release 2 neutral, release 4's signalling DTMF). Release
// 3's tones and codec came with its state's layout unchanged, so every release
// that added parameters is a row here.
TEST_F (StateTest, AStateFromBeforeAReleaseLoadsItsParametersAtTheirDefaults)
{
    setPlainValue ("outputGain", 0.6f);
    for (const auto release : { 2, 3, 4 })
    {
        SCOPED_TRACE ("saved before release " + std::to_string (release));
        auto tree = decode (saveState (*processor));
        auto paramsTree = tree.getChildWithName ("PARAMS");
        std::vector<const params::Spec*> later;
        for (const auto& row : params::kTable)
            if (row.version >= release)
                later.push_back (&row);
        for (const auto* row : later)
            paramsTree.removeChild (paramsTree.getChildWithProperty ("id", row->id), nullptr);
        ASSERT_EQ (paramsTree.getNumChildren(), params::count - (int) later.size());

        auto other = std::make_unique<Processor>();
        for (const auto* row : later)
        {
            auto* param = other->getValueTreeState().getParameter (row->id);
            param->setValueNotifyingHost (param->convertTo0to1 (row->def > row->min ? row->min : row->max));
        }
        restore (*other, compress (tree));

        const auto& values = other->getValueTreeState();
        EXPECT_FLOAT_EQ (values.getRawParameterValue ("outputGain")->load(), 0.6f);
        for (const auto* row : later)
        {
            EXPECT_EQ (values.getRawParameterValue (row->id)->load(), row->def) << row->id;
            EXPECT_EQ (values.getParameter (row->id)->getValue(), values.getParameter (row->id)->convertTo0to1 (row->def)) << row->id;
        }
        EXPECT_EQ (values.getRawParameterValue (params::signalling)->load(), (float) signalling::System::dtmf);
    }
}

// A state restored while the host plays is heard at once, not after a ramp
// from the values it replaced.
TEST_F (StateTest, RestoreWhilePlayingIsHeardWithoutARamp)
{
    prepare();
    renderBlock();
    setPlainValue ("outputGain", 0.5f);
    setPlainValue ("stereoWidthPct", 40.0f);
    const auto saved = saveState (*processor);

    setPlainValue ("outputGain", 1.0f);
    setPlainValue ("stereoWidthPct", 100.0f);
    for (int block = 0; block < 10; ++block)
        renderBlock();
    ASSERT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), 1.0f);

    restore (*processor, saved);
    renderBlock (1);
    EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), 0.5f);
    EXPECT_FLOAT_EQ (ProcessorInspector::stereoWidthSmoothed (*processor), 40.0f);
}

// Some hosts activate a plug-in before they restore its state, hold back what
// it tells them while it restores, and pass what it told them before on to its
// first block, after the restore. Nothing the first preparation tells such a
// host may overwrite the restored values.
TEST_F (StateTest, AHostThatPreparesBeforeRestoringKeepsTheRestoredValues)
{
    prepare();
    renderBlock();
    setPlainValue ("outputGain", 0.5f);
    setPlainValue ("stereoWidthPct", 150.0f);
    const auto saved = saveState (*processor);

    // What the host hears while it prepares, delivered after the restore.
    HostListener host;
    auto other = std::make_unique<Processor>();
    other->addListener (&host);
    other->prepareToPlay (kSampleRate, kBlockSize);
    other->removeListener (&host);
    restore (*other, saved);
    for (const auto& change : host.changes)
        other->getParameters()[change.index]->setValue (change.value);

    const auto& tree = other->getValueTreeState();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("outputGain")->load(), 0.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("stereoWidthPct")->load(), 150.0f);
    EXPECT_EQ (saveState (*other), saved);
}

// An LV2 host knows a value only once the wrapper has sent it, and the wrapper
// sends the values its listeners hear of: an instance as it is prepared and a
// restore must tell every value, changed or not. Other formats ask the plug-in,
// and hear only of what changed.
TEST_F (StateTest, AnLv2HostHearsEveryValueAtPreparingAndRestoringOthersOnlyTheChanges)
{
    prepare();
    renderBlock();
    setPlainValue ("outputGain", 0.5f);
    const auto saved = saveState (*processor);

    const auto lastHeard = [] (const HostListener& host, int index)
    {
        std::optional<float> value;
        for (const auto& change : host.changes)
            if (change.index == index)
                value = change.value;
        return value;
    };

    for (const auto type : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto other = std::make_unique<Processor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        const auto& params = other->getParameters();

        for (const auto when : { "preparing", "restoring" })
        {
            SCOPED_TRACE (when);
            HostListener host;
            other->addListener (&host);
            if (juce::String (when) == "preparing")
                other->prepareToPlay (kSampleRate, kBlockSize);
            else
                restore (*other, saved);
            other->removeListener (&host);

            int heardCount = 0;
            for (int i = 0; i < params.size(); ++i)
            {
                const auto heard = lastHeard (host, i);
                const auto now = params[i]->getValue();
                heardCount += heard.has_value() ? 1 : 0;
                if (type == juce::AudioProcessor::wrapperType_LV2)
                {
                    ASSERT_TRUE (heard.has_value()) << params[i]->getName (64);
                    EXPECT_EQ (*heard, now) << params[i]->getName (64);
                }
                else if (juce::String (when) == "preparing")
                {
                    EXPECT_FALSE (heard.has_value()) << params[i]->getName (64);
                }
            }
            if (type != juce::AudioProcessor::wrapperType_LV2)
            {
                EXPECT_LT (heardCount, params.size());
            }
        }
        EXPECT_FLOAT_EQ (other->getValueTreeState().getRawParameterValue ("outputGain")->load(), 0.5f);
    }
}

// A program chosen by the host or by MIDI is set without telling the host; the
// saved state must still name it, or a restore would bring back the program
// before and overwrite the chosen program's values.
TEST_F (StateTest, AProgramSetWithoutTellingTheHostIsSaved)
{
    prepare();
    renderBlock();
    processor->setCurrentProgram (2);
    ASSERT_FLOAT_EQ (plainValue ("programSelect"), 2.0f);

    const auto saved = saveState (*processor);
    const auto node = decode (saved).getChildWithName ("PARAMS").getChildWithProperty ("id", "programSelect");
    EXPECT_FLOAT_EQ ((float) node.getProperty ("value"), 2.0f);

    auto other = std::make_unique<Processor>();
    restore (*other, saved);
    EXPECT_EQ (other->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (other->getValueTreeState().getRawParameterValue ("bitDepthSteps")->load(), 10.0f)
        << "Lo-Fi's bit depth";
    EXPECT_EQ (saveState (*other), saved);
}

// A value the restore has to repair falls back on the program the state names,
// not on the one the processor had before: the restore makes that program
// current before it repairs, and tells the host the repaired value.
TEST_F (StateTest, ARestoredValueOutOfRangeFallsBackOnTheRestoredProgram)
{
    processor->setCurrentProgram (2);
    auto tree = decode (saveState (*processor));
    tree.getChildWithName ("PARAMS").getChildWithProperty ("id", "outputGain").setProperty ("value", 0.0f, nullptr);

    auto other = std::make_unique<Processor>();
    ASSERT_EQ (other->getCurrentProgram(), 0);
    restore (*other, compress (tree));

    const auto& values = other->getValueTreeState();
    EXPECT_EQ (other->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (values.getRawParameterValue ("outputGain")->load(), 0.9f) << "Lo-Fi's gain, not Clean's";
    EXPECT_FLOAT_EQ (values.getParameter ("outputGain")->getValue(), values.getParameter ("outputGain")->convertTo0to1 (0.9f));
}

TEST_F (StateTest, BareParameterTreeLeavesPatternsAndMappingsAlone)
{
    prepare();
    renderBlock();
    fillEverything();
    const auto before = snapshot (*processor);

    auto params = decode (saveState (*processor)).getChildWithName ("PARAMS").createCopy();
    for (auto child : params)
        if (child.getProperty ("id").toString() == "releaseMs")
            child.setProperty ("value", 333.0f, nullptr);

    restore (*processor, compress (params));
    EXPECT_FLOAT_EQ (plainValue ("releaseMs"), 333.0f);
    expectSame (before, snapshot (*processor));
}

TEST_F (StateTest, MappingsAreCappedAndInvalidOnesSkipped)
{
    auto tree = decode (saveState (*processor));
    auto mappings = tree.getChildWithName ("MIDI_MAPPINGS");
    for (int i = 0; i < 70; ++i)
        mappings.appendChild (mappingNode ("noiseAmount", i, 0, false), nullptr);
    juce::ValueTree badNumber ("MAP"), noParam ("MAP"), otherType ("NOT_A_MAP"), hugeNumber ("MAP");
    badNumber.setProperty ("param", "saturationAmount", nullptr);
    badNumber.setProperty ("cc", 128, nullptr);
    noParam.setProperty ("cc", 5, nullptr);
    otherType.setProperty ("param", "saturationAmount", nullptr);
    otherType.setProperty ("cc", 5, nullptr);
    // Numbers no int can hold, as a corrupt file may carry: converting them
    // would be undefined, so they count as missing.
    hugeNumber.setProperty ("param", "saturationAmount", nullptr);
    hugeNumber.setProperty ("cc", 7.0e224, nullptr);
    for (auto* node : { &badNumber, &noParam, &otherType, &hugeNumber })
        mappings.appendChild (*node, nullptr);

    restore (*processor, compress (tree));
    const auto restored = processor->getMidiMappings();
    ASSERT_EQ (restored.size(), 64u);
    EXPECT_EQ (restored.front().cc, 6);
    EXPECT_EQ (restored.back().cc, 69);
}

// Whatever a host hands over, the processor keeps working and keeps its state.
TEST_F (StateTest, CorruptBlocksChangeNothing)
{
    prepare();
    renderBlock();
    fillEverything();
    const auto saved = saveState (*processor);

    juce::Random rng (1234);
    std::vector<juce::MemoryBlock> bad;

    juce::MemoryBlock noise (4096);
    rng.fillBitsRandomly (noise.getData(), noise.getSize());
    bad.push_back (noise);
    bad.push_back (juce::MemoryBlock ("<STATE version=\"1\"/>", 20));

    juce::MemoryBlock plainTree;
    {
        juce::MemoryOutputStream out (plainTree, false);
        decode (saved).writeToStream (out);
    }
    bad.push_back (plainTree);                                                // not compressed
    bad.push_back (juce::MemoryBlock (saved.getData(), saved.getSize() / 2)); // truncated

    // A node that claims two billion children, and one nested far too deep.
    juce::MemoryBlock hugeCount;
    {
        juce::MemoryOutputStream out (hugeCount, false);
        out.writeString ("STATE");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff);
    }
    bad.push_back (compressBytes (hugeCount));

    juce::MemoryBlock deep;
    {
        juce::MemoryOutputStream out (deep, false);
        for (int i = 0; i < 50000; ++i)
        {
            out.writeString ("A");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
    }
    bad.push_back (compressBytes (deep));

    // A small block that inflates to 64 MB.
    juce::MemoryBlock bomb;
    {
        juce::MemoryOutputStream out (bomb, false);
        juce::GZIPCompressorOutputStream zipper (out, 9, 0);
        zipper.writeString ("STATE");
        std::vector<char> zeros (1 << 20, 0);
        for (int i = 0; i < 64; ++i)
            zipper.write (zeros.data(), zeros.size());
    }
    ASSERT_LT (bomb.getSize(), 200000u);
    bad.push_back (bomb);

    // A velocity list ending in the lead byte of a four-byte character: JUCE's
    // tokeniser would step over the end of the text.
    {
        auto tree = decode (saved);
        tree.getChildWithName ("ARP").setProperty ("velocities0", "ZZZZ", nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        auto bytes = out.getMemoryBlock();
        auto* text = static_cast<char*> (bytes.getData());
        const char placeholder[] = "ZZZZ";
        const auto* found = std::search (text, text + bytes.getSize(), placeholder, placeholder + 4);
        ASSERT_NE (found, text + bytes.getSize());
        std::memcpy (text + (found - text), "1,2\xf0", 4);
        bad.push_back (compressBytes (bytes));
    }

    for (size_t i = 0; i < bad.size(); ++i)
    {
        SCOPED_TRACE (i);
        restore (*processor, bad[i]);
        EXPECT_EQ (saveState (*processor), saved);
    }

    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (saved.getData(), -5);
    EXPECT_EQ (saveState (*processor), saved);

    renderBlock();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

TEST (StateReader, AcceptsRealStatesAndRefusesImpossibleStructures)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Processor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    EXPECT_TRUE (state::readCompressedTree (block.getData(), block.getSize()).isValid());

    juce::MemoryBlock nested;
    {
        juce::MemoryOutputStream out (nested, false);
        for (int i = 0; i <= state::Limits::maxDepth + 1; ++i)
        {
            out.writeString ("A");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        out.writeString ("A");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    }
    EXPECT_FALSE (state::isWellFormedTree (nested.getData(), nested.getSize()));

    juce::MemoryBlock longString;
    {
        juce::MemoryOutputStream out (longString, false);
        out.writeString ("A");
        out.writeCompressedInt (1);
        out.writeString ("name");
        out.writeCompressedInt (1 << 20);
        out.writeByte (5);
        for (int i = 0; i < (1 << 20); ++i)
            out.writeByte ('x');
        out.writeCompressedInt (0);
    }
    EXPECT_FALSE (state::isWellFormedTree (longString.getData(), longString.getSize()));

    // Names and texts must be UTF-8 that JUCE's string functions can walk.
    const auto treeWith = [] (const char* name, const char* text)
    {
        juce::MemoryOutputStream out;
        out.writeString ("A");
        out.writeCompressedInt (1);
        out.write (name, std::strlen (name) + 1); // raw bytes: writeString would re-encode them
        const auto length = (int) std::strlen (text) + 1;
        out.writeCompressedInt (length + 1);
        out.writeByte (5);
        out.write (text, (size_t) length);
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    };

    struct Case
    {
        const char* name;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        { "pattern0", "555-1234 \xc3\xa4\xe2\x82\xac\xf0\x9f\x93\x9e", true }, // two-, three- and four-byte characters
        { "velocities0", "1,2\xf0", false },                                   // truncated at the end
        { "velocities0", "\xe2\x82,1", false },                                // truncated before more text
        { "pattern0", "12\x80", false },                                       // a stray continuation byte
        { "pattern0", "\xff", false },                                         // never valid
        { "pattern0", "\xc0\xaf", false },                                     // an overlong form of '/'
        { "pattern0", "\xed\xa0\x80", false },                                 // a UTF-16 surrogate
        { "name\xc3", "1", false },                                            // in a property name
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.text, (int) std::strlen (c.text)));
        const auto bytes = treeWith (c.name, c.text);
        EXPECT_EQ (state::isWellFormedTree (bytes.getData(), bytes.getSize()), c.accepted);
    }
}
} // namespace velatone::test
