// velatone-render's MIDI file and saved states: the notes the processor played at
// their ticks, under exact and sequencer timing, and states that round-trip.

#include "render_test_support.h"

namespace velatone::test
{
namespace
{
    struct Note
    {
        int number;
        int onTick, offTick;
        int channel;

        bool operator== (const Note&) const = default;
    };

    void PrintTo (const Note& n, std::ostream* os) { *os << "note " << n.number << " [" << n.onTick << ", " << n.offTick << "] ch " << n.channel; }

    std::vector<Note> readNotes (const juce::File& file, short expectedTicksPerQuarter = 960)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        EXPECT_TRUE (in.openedOk() && midi.readFrom (in));
        EXPECT_EQ (midi.getTimeFormat(), expectedTicksPerQuarter);

        std::vector<Note> notes;
        if (midi.getNumTracks() == 0)
            return notes;
        auto track = *midi.getTrack (0);
        track.updateMatchedPairs();
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto* e = track.getEventPointer (i);
            if (e->message.isNoteOn())
                notes.push_back ({ e->message.getNoteNumber(), juce::roundToInt (e->message.getTimeStamp()),
                                   e->noteOffObject != nullptr ? juce::roundToInt (e->noteOffObject->message.getTimeStamp()) : -1,
                                   e->message.getChannel() });
        }
        return notes;
    }

    double tempoOf (const juce::File& file)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        midi.readFrom (in);
        juce::MidiMessageSequence tempos;
        midi.findAllTempoEvents (tempos);
        return tempos.getNumEvents() > 0 ? 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote() : 0.0;
    }

    TEST_F (RenderFolderTest, MidiFileHoldsTheKeysAtTheirTicks)
    {
        // 120 BPM at 960 ticks per quarter: 1920 ticks a second, 192 per 100 ms.
        const auto run = runRender ({ "-n", "1 5_#", "--dial-tone", "0.5", "--set", "arpMidiChannel=3", "--midi-out", path ("k.mid") });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        EXPECT_DOUBLE_EQ (tempoOf (folder.getChildFile ("k.mid")), 120.0);
        const std::vector<Note> expected {
            { 60, 960, 1152, 3 },        // "1" after half a second of dial tone
            { 65, 960 + 768, 2304, 3 },  // "5" held through its tie: 100 + 200 + 100 ms
            { 74, 960 + 1536, 2688, 3 }, // "#"
        };
        EXPECT_EQ (readNotes (folder.getChildFile ("k.mid")), expected);
    }

    struct SequencerCase
    {
        const char* name;
        juce::StringArray args;
        std::vector<Note> notes;
    };

    void PrintTo (const SequencerCase& c, std::ostream* os) { *os << c.name; }

    class RenderSequencerMidi : public RenderFolderTest
        , public ::testing::WithParamInterface<SequencerCase>
    {
    };

    TEST_P (RenderSequencerMidi, NotesFallOnTheSequencerGrid)
    {
        auto args = GetParam().args;
        args.addArray ({ "--midi-out", path ("s.mid"), "--verify" });
        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        EXPECT_EQ (readNotes (folder.getChildFile ("s.mid")), GetParam().notes);
    }

    // Ticks count in the sequencer's tempo: a 1/16 step is 240 ticks, a 1/8 step 480.
    INSTANTIATE_TEST_SUITE_P (
        Timing, RenderSequencerMidi,
        ::testing::Values (
            SequencerCase { "sixteenthsHalfGate", { "-n", "123", "--tempo", "120", "--rate", "1/16", "--gate", "50" }, { { 60, 0, 120, 1 }, { 61, 240, 360, 1 }, { 62, 480, 600, 1 } } },
            SequencerCase { "eighthsSwing50", { "-n", "456", "--tempo", "90", "--rate", "1/8", "--gate", "50", "--swing", "50" },
                            // steps of 0.75 and 1.25 eighths; each note lasts half its own step
                            { { 64, 0, 180, 1 }, { 65, 360, 660, 1 }, { 66, 960, 1140, 1 } } },
            SequencerCase { "tieAndRest", { "-n", "7_.8", "--tempo", "150", "--rate", "1/16", "--gate", "50" }, { { 68, 0, 360, 1 }, { 69, 720, 840, 1 } } }, // the tie holds the 7 for half a step more
            SequencerCase { "reverse", { "-n", "12A", "--tempo", "120", "--rate", "1/4", "--gate", "50", "--play-mode", "reverse" }, { { 63, 0, 480, 1 }, { 61, 960, 1440, 1 }, { 60, 1920, 2400, 1 } } }),
        [] (const ::testing::TestParamInfo<SequencerCase>& row)
        { return std::string (row.param.name); });

    TEST_F (RenderFolderTest, SavedStateReproducesTheRender)
    {
        const juce::StringArray sound { "-n", "2580", "--program", "Lo-Fi", "--set", "intonationCents=12", "--set", "releaseMs=40",
                                        "--set", "attackMs=8", "--mode", "one-shot", "--tone-ms", "90" };
        auto args = sound;
        args.addArray ({ "--seed", "9", "--bits", "32", "-o", path ("a.wav"), "--save-state", path ("a.state") });
        ASSERT_EQ (runRender (args).exitCode, 0);

        const auto run = runRender ({ "-n", "2580", "--tone-ms", "90", "--state", path ("a.state"), "--seed", "9", "--bits", "32",
                                      "-o", path ("b.wav"), "--save-state", path ("b.state") });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::MemoryBlock a, b, stateA, stateB;
        folder.getChildFile ("a.wav").loadFileAsData (a);
        folder.getChildFile ("b.wav").loadFileAsData (b);
        folder.getChildFile ("a.state").loadFileAsData (stateA);
        folder.getChildFile ("b.state").loadFileAsData (stateB);
        EXPECT_TRUE (a == b);
        EXPECT_TRUE (stateA == stateB);
    }

    TEST_F (RenderFolderTest, OutputsReplaceExistingFilesWhole)
    {
        const auto target = folder.getChildFile ("x.wav");
        ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old", 100000)));

        ASSERT_EQ (runRender ({ "-n", "1", "-o", target.getFullPathName() }).exitCode, 0);

        const auto wav = readWav (target);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->audio.getNumSamples(), 9600);
        EXPECT_EQ (fileNames(), juce::StringArray { "x.wav" });
    }
} // namespace
} // namespace velatone::test
