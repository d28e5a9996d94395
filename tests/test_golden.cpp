// The sound to the bit: scenarios rendered through the real processor, their
// audio and MIDI output kept as hashes in tests/golden/renders.txt. A change
// that is not meant to change the sound leaves every hash as it is.
//
// To record new hashes after a change that is meant to change the sound, run
//   VELATONE_GOLDEN_WRITE=1 build/release/tests/VelatoneTests --gtest_filter='*Golden.*'
// and name each changed scenario, and why, in the commit.

#include "support/saved_state.h"
#include "support/test_helpers.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

namespace velatone::test
{
namespace
{
    constexpr juce::int64 kSeed = 20261214;

    /** What a host and a user do during a render, each at a sample position. */
    struct Script
    {
        struct Action
        {
            int at = 0;
            std::function<void (Processor&)> act;  // before the block holding `at`
            std::optional<juce::MidiMessage> midi; // or a MIDI message at `at`
        };

        std::vector<Action> actions;
        std::vector<std::pair<const char*, float>> initialValues; // set before the first preparation
        std::optional<double> hostBpm;                            // a playing host transport
        int lengthSamples = 36000;

        Script& at (int sample, std::function<void (Processor&)> act)
        {
            actions.push_back ({ sample, std::move (act), {} });
            return *this;
        }
        Script& midi (int sample, const juce::MidiMessage& m)
        {
            actions.push_back ({ sample, {}, m });
            return *this;
        }
        Script& note (int sample, int note, int length, int velocity = 100, int channel = 1)
        {
            midi (sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
            return midi (sample + length, juce::MidiMessage::noteOff (channel, note));
        }
        Script& set (int sample, const char* id, float plain)
        {
            return at (sample, [id, plain] (Processor& p)
                       {
                auto* param = p.getValueTreeState().getParameter (id);
                param->setValueNotifyingHost (param->convertTo0to1 (plain)); });
        }
        /** The keys 1, 5, 9 and #, a fifth of a second apart. */
        Script& fourKeys (int start = 2400)
        {
            for (int i = 0; i < 4; ++i)
                note (start + i * 9600, 60 + std::array { 0, 5, 10, 14 }[(size_t) i], 4800);
            return *this;
        }
    };

    struct Scenario
    {
        std::string name;
        std::function<Script()> script;
        double sampleRate = 48000.0;
        int announcedBlock = 512;
        int block = 512;
    };

    void PrintTo (const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

    class TransportPlayHead : public juce::AudioPlayHead
    {
    public:
        double bpm = 120.0;
        juce::int64 samplePosition = 0;
        double sampleRate = 48000.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setTimeInSamples (samplePosition);
            info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
            return info;
        }
    };

    /** FNV-1a, 64 bits: enough to tell renders apart, simple enough to write down. */
    struct Hash
    {
        std::uint64_t value = 14695981039346656037ull;

        void add (const void* data, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
            {
                value ^= static_cast<const std::uint8_t*> (data)[i];
                value *= 1099511628211ull;
            }
        }
        std::string text() const
        {
            std::ostringstream out;
            out << std::hex << std::setw (16) << std::setfill ('0') << value;
            return out.str();
        }
    };

    struct Render
    {
        std::string audio, midi;
        float peak = 0.0f;
        int midiEvents = 0;
    };

    Render render (const Scenario& scenario)
    {
        const auto script = scenario.script();
        auto processor = std::make_unique<Processor>();
        processor->setRandomSeed (kSeed);

        TransportPlayHead transport;
        transport.sampleRate = scenario.sampleRate;
        if (script.hostBpm)
        {
            transport.bpm = *script.hostBpm;
            processor->setPlayHead (&transport);
        }

        for (const auto& [id, plain] : script.initialValues)
        {
            auto* param = processor->getValueTreeState().getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
        }
        processor->setPlayConfigDetails (0, 2, scenario.sampleRate, scenario.announcedBlock);
        processor->prepareToPlay (scenario.sampleRate, scenario.announcedBlock);

        Hash audio, midi;
        Render result;
        juce::AudioBuffer<float> buffer (2, scenario.block);
        juce::MidiBuffer midiBuffer;
        for (int position = 0; position < script.lengthSamples; position += scenario.block)
        {
            const auto end = position + scenario.block;
            midiBuffer.clear();
            for (const auto& action : script.actions)
            {
                if (action.at < position || action.at >= end)
                    continue;
                if (action.midi)
                    midiBuffer.addEvent (*action.midi, action.at - position);
                else
                    action.act (*processor);
            }

            transport.samplePosition = position;
            buffer.clear();
            processor->processBlock (buffer, midiBuffer);
            ProcessorInspector::deliverHandOvers (*processor);

            for (int ch = 0; ch < 2; ++ch)
            {
                audio.add (buffer.getReadPointer (ch), sizeof (float) * (size_t) scenario.block);
                result.peak = std::max (result.peak, buffer.getMagnitude (ch, 0, scenario.block));
            }
            for (const auto metadata : midiBuffer)
            {
                const juce::int64 time = position + metadata.samplePosition;
                midi.add (&time, sizeof (time));
                midi.add (metadata.data, (size_t) metadata.numBytes);
                ++result.midiEvents;
            }
        }

        processor->setPlayHead (nullptr);
        result.audio = audio.text();
        result.midi = midi.text();
        return result;
    }

    //==============================================================================
    juce::MemoryBlock savedLoFiWithHandSetValues()
    {
        Processor source;
        source.setCurrentProgram (2);
        auto& tree = source.getValueTreeState();
        for (const auto& [id, plain] : { std::pair { "outputGain", 0.6f }, std::pair { "noiseAmount", 0.03f }, std::pair { "toneMode", 1.0f } })
        {
            auto* param = tree.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
        }
        return saveState (source);
    }

    Script programByMidi (int program)
    {
        Script s;
        s.midi (0, juce::MidiMessage::programChange (1, program));
        return s.fourKeys();
    }

    Script sequencer (int playMode, bool syncToHost)
    {
        Script s;
        s.initialValues = { { "arpEnabled", 1.0f }, { "arpLatch", 1.0f }, { "arpPlayMode", (float) playMode }, { "swingPct", 30.0f }, { "arpRateDivision", 4.0f }, { "arpSyncToHost", syncToHost ? 1.0f : 0.0f } };
        s.at (0, [] (Processor& p)
              { p.setArpPhoneNumber ("55_5.01*8#6"); });
        if (syncToHost)
            s.hostBpm = 100.0;
        s.lengthSamples = 72000;
        return s;
    }

    Script toneModeOneShot()
    {
        Script s;
        s.initialValues = { { "toneMode", 1.0f }, { "toneDurationMs", 90.0f } };
        return s.fourKeys();
    }

    Script toneModeSpec()
    {
        Script s;
        s.initialValues = { { "toneMode", 2.0f } };
        return s.fourKeys();
    }

    Script allSixteenKeysByMidi()
    {
        Script s;
        s.lengthSamples = 16 * 3000 + 4800;
        for (int k = 0; k < 16; ++k)
            s.note (k * 3000, 60 + k, 1500, 8 * k + 1);
        return s;
    }

    Script keypad (int firstKey, int keyStep, int keys, int spacing, int held)
    {
        Script s;
        for (int i = 0; i < keys; ++i)
        {
            const auto key = firstKey + i * keyStep;
            s.at (i * spacing, [key] (Processor& p)
                  { p.triggerDtmfKey (key, true, 0.7f); });
            s.at (i * spacing + held, [key] (Processor& p)
                  { p.triggerDtmfKey (key, false, 0.0f); });
        }
        return s;
    }

    Script baseNoteAndIntonation()
    {
        Script s;
        s.initialValues = { { "baseMidiNote", 48.0f }, { "intonationCents", 20.0f }, { "attackMs", 20.0f }, { "releaseMs", 200.0f } };
        for (int i = 0; i < 4; ++i)
            s.note (2400 + i * 8000, 48 + 3 * i, 5000);
        return s;
    }

    Script sequencerWhileAKeyIsHeld()
    {
        auto s = sequencer (0, false);
        s.initialValues.push_back ({ "arpLatch", 0.0f });
        s.initialValues.push_back ({ "arpGatePct", 35.0f });
        s.note (4000, 64, 50000);
        return s;
    }

    Script dialToneUntilAKey()
    {
        Script s;
        s.initialValues = { { "dialToneOn", 1.0f } };
        s.note (20000, 65, 6000);
        return s;
    }

    Script midiLearnAndFixedControllers()
    {
        Script s;
        s.lengthSamples = 48000;
        s.at (0, [] (Processor& p)
              { p.beginMidiLearn ("noiseAmount"); });
        s.midi (100, juce::MidiMessage::controllerEvent (2, 20, 0));
        s.note (1000, 65, 45000);
        for (int i = 0; i < 8; ++i)
        {
            const auto at = 2000 + i * 5000;
            s.midi (at, juce::MidiMessage::controllerEvent (2, 20, 15 * i));
            s.midi (at + 1000, juce::MidiMessage::controllerEvent (1, 1, 127 - 16 * i));
            s.midi (at + 2000, juce::MidiMessage::controllerEvent (1, 71, 16 * i));
            s.midi (at + 3000, juce::MidiMessage::controllerEvent (1, 74, 127 - 12 * i));
        }
        return s;
    }

    // Learning always records the channel; only a saved state holds a mapping
    // on channel 0, which answers every channel.
    Script restoredMappingOnChannelZero()
    {
        auto state = decode (savedLoFiWithHandSetValues());
        juce::ValueTree map ("MAP");
        map.setProperty ("param", "stereoWidthPct", nullptr);
        map.setProperty ("cc", 30, nullptr);
        map.setProperty ("channel", 0, nullptr);
        map.setProperty ("note", false, nullptr);
        state.getOrCreateChildWithName ("MIDI_MAPPINGS", nullptr).appendChild (map, nullptr);
        const auto block = compress (state);

        Script s;
        s.at (0, [block] (Processor& p)
              { restore (p, block); });
        s.note (1000, 62, 30000);
        for (int i = 0; i < 5; ++i)
            s.midi (3000 + 5000 * i, juce::MidiMessage::controllerEvent (1 + 3 * i, 30, 25 * i));
        return s;
    }

    Script programsByTheHostAndTheNearSilenceRule()
    {
        Script s;
        s.lengthSamples = 48000;
        s.note (1000, 60, 44000);
        s.at (9000, [] (Processor& p)
              { p.setCurrentProgram (3); });
        s.set (18000, "programSelect", 1.0f);
        s.set (27000, "outputGain", 0.01f);
        s.set (36000, "stereoWidthPct", 30.0f);
        return s;
    }

    Script stateRestoredWhilePlaying()
    {
        const auto block = savedLoFiWithHandSetValues();
        Script s;
        s.note (1000, 69, 16000);
        s.at (12000, [block] (Processor& p)
              { restore (p, block); });
        s.note (20000, 71, 9000);
        return s;
    }

    Script loFiKeypad()
    {
        auto s = keypad (0, 3, 6, 5000, 3000);
        s.midi (0, juce::MidiMessage::programChange (1, 2));
        return s;
    }

    /** The script with its positions moved to the same moments at another rate. */
    Script atRate (Script s, double rate)
    {
        for (auto& action : s.actions)
            action.at = (int) ((juce::int64) action.at * (juce::int64) rate / 48000);
        s.lengthSamples = (int) ((juce::int64) s.lengthSamples * (juce::int64) rate / 48000);
        return s;
    }

    std::vector<Scenario> scenarios()
    {
        std::vector<Scenario> list;
        const auto add = [&list] (std::string name, std::function<Script()> script)
        { list.push_back ({ std::move (name), std::move (script) }); };

        const char* programs[] = { "Clean", "PhoneLine", "LoFi", "Wide" };
        for (int p = 0; p < 4; ++p)
            add (std::string ("ProgramByMidi_") + programs[p], [p]
                 { return programByMidi (p); });

        add ("ToneModeOneShot", toneModeOneShot);
        add ("ToneModeSpec", toneModeSpec);
        add ("AllSixteenKeysByMidiWithVelocities", allSixteenKeysByMidi);
        add ("KeypadPressesAndReleases", []
             { return keypad (0, 1, 16, 2200, 1300); });
        add ("BaseNoteAndIntonation", baseNoteAndIntonation);

        const char* modes[] = { "Forward", "Reverse", "PingPong", "Random" };
        for (int m = 0; m < 4; ++m)
            add (std::string ("Sequencer") + modes[m] + "SyncedToHost", [m]
                 { return sequencer (m, true); });
        add ("SequencerFreeRunningWhileAKeyIsHeld", sequencerWhileAKeyIsHeld);

        add ("DialToneUntilAKeySwitchesItOff", dialToneUntilAKey);
        add ("MidiLearnAndFixedControllers", midiLearnAndFixedControllers);
        add ("RestoredMappingOnChannelZero", restoredMappingOnChannelZero);
        add ("ProgramsByTheHostAndTheNearSilenceRule", programsByTheHostAndTheNearSilenceRule);
        add ("StateRestoredWhilePlaying", stateRestoredWhilePlaying);

        // The same few scenarios at every rate and block size a host may choose,
        // one with blocks larger than it announced.
        const std::pair<int, int> blockings[] = { { 1, 1 }, { 17, 17 }, { 64, 64 }, { 512, 512 }, { 4096, 4096 }, { 512, 1536 } };
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto& [announced, block] : blockings)
            {
                const auto suffix = "_" + std::to_string ((int) rate) + "Hz_announced" + std::to_string (announced) + "_blocks" + std::to_string (block);
                list.push_back ({ "MatrixPhoneLineKeys" + suffix, [rate]
                                  { return atRate (programByMidi (1), rate); },
                                  rate, announced, block });
                list.push_back ({ "MatrixSequencer" + suffix, [rate]
                                  { return atRate (sequencer (2, true), rate); },
                                  rate, announced, block });
                list.push_back ({ "MatrixLoFiKeypad" + suffix, [rate]
                                  { return atRate (loFiKeypad(), rate); },
                                  rate, announced, block });
            }
        }
        return list;
    }

    //==============================================================================
    using Expected = std::map<std::string, std::pair<std::string, std::string>>;

    Expected readExpected()
    {
        Expected expected;
        std::ifstream in (VELATONE_GOLDEN_FILE);
        std::string line;
        while (std::getline (in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields (line);
            std::string name, audio, midi;
            if (fields >> name >> audio >> midi)
                expected[name] = { audio, midi };
        }
        return expected;
    }

    void writeExpected (const Expected& expected)
    {
        std::ofstream out (VELATONE_GOLDEN_FILE);
        out << "# The audio and MIDI output of each scenario of tests/test_golden.cpp, as\n"
               "# 64-bit FNV-1a hashes: scenario, audio (both channels' float bits), MIDI\n"
               "# (each event's sample position and bytes). Written by VELATONE_GOLDEN_WRITE=1.\n";
        for (const auto& [name, hashes] : expected)
            out << name << ' ' << hashes.first << ' ' << hashes.second << '\n';
    }

    std::string scenarioName (const ::testing::TestParamInfo<Scenario>& param) { return param.param.name; }

    class Golden : public ::testing::TestWithParam<Scenario>
    {
    protected:
        juce::ScopedJuceInitialiser_GUI juce;
    };
} // namespace

TEST_P (Golden, RendersTheSameAudioAndMidiToTheBit)
{
    const auto& scenario = GetParam();
    const auto result = render (scenario);
    EXPECT_GT (result.peak, 1.0e-3f) << "the scenario should sound";
    EXPECT_TRUE (std::isfinite (result.peak));

    auto expected = readExpected();
    if (std::getenv ("VELATONE_GOLDEN_WRITE") != nullptr)
    {
        expected[scenario.name] = { result.audio, result.midi };
        writeExpected (expected);
        return;
    }

    const auto found = expected.find (scenario.name);
    ASSERT_NE (found, expected.end()) << "no recorded hashes for " << scenario.name << " (audio " << result.audio << ", MIDI " << result.midi << ")";
    EXPECT_EQ (result.audio, found->second.first) << "the audio of " << scenario.name << " changed";
    EXPECT_EQ (result.midi, found->second.second) << "the MIDI output of " << scenario.name << " changed";
}

INSTANTIATE_TEST_SUITE_P (Scenarios, Golden, ::testing::ValuesIn (scenarios()), scenarioName);

} // namespace velatone::test
