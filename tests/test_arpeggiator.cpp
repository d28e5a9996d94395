#include "support/decoder.h"
#include "support/tone_test.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velatone::test
{
namespace
{
    using Lines = std::vector<std::string>;

    constexpr int kArpBlock = 512; // not a divisor of the step lengths used, so steps fall inside blocks

    /** A host transport whose answers the test sets before each block. */
    struct TestPlayHead : juce::AudioPlayHead
    {
        bool hasPosition = true;
        std::optional<double> bpm;
        std::optional<double> ppq;
        bool playing = false;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;
            if (bpm)
                info.setBpm (*bpm);
            if (ppq)
                info.setPpqPosition (*ppq);
            info.setIsPlaying (playing);
            return info;
        }
    };

    struct Note
    {
        int note;
        juce::int64 time;
        int velocity;
    };

    std::vector<Note> noteOnsOf (const Capture& c, int ignoredNote = -1)
    {
        std::vector<Note> result;
        for (const auto& e : c.midi)
            if (e.message.isNoteOn() && e.message.getNoteNumber() != ignoredNote)
                result.push_back ({ e.message.getNoteNumber(), e.time, e.message.getVelocity() });
        return result;
    }

    Lines noteOnLines (const Capture& c, int ignoredNote = -1)
    {
        Lines lines;
        for (const auto& n : noteOnsOf (c, ignoredNote))
            lines.push_back ("on " + std::to_string (n.note) + " @" + std::to_string (n.time));
        return lines;
    }

    /** For every note-on, the samples from it to its note's next note-off, both counted. */
    std::vector<juce::int64> soundingLengths (const Capture& c)
    {
        std::vector<juce::int64> lengths;
        for (size_t i = 0; i < c.midi.size(); ++i)
        {
            const auto& on = c.midi[i];
            if (! on.message.isNoteOn())
                continue;
            for (size_t j = i + 1; j < c.midi.size(); ++j)
                if (c.midi[j].message.isNoteOff() && c.midi[j].message.getNoteNumber() == on.message.getNoteNumber())
                {
                    lengths.push_back (c.midi[j].time - on.time + 1);
                    break;
                }
        }
        return lengths;
    }

    // The four keys of the pattern "1234" and the steps they stand for.
    const std::map<int, int> kStepOfNote { { 60, 0 }, { 61, 1 }, { 62, 2 }, { 64, 3 } };

    class ArpTest : public ToneTest
    {
    protected:
        void TearDown() override
        {
            if (processor != nullptr)
                processor->setPlayHead (nullptr);
            ToneTest::TearDown();
        }

        /** A new instrument, for the next row of a table. */
        void renew() { processor = std::make_unique<Processor>(); }

        /** Starts the instrument with `pattern` latched, gate 50 %; the first step
            falls on sample 0 of the next run. */
        void startArp (const char* pattern, double rate = kSampleRate, int block = kArpBlock)
        {
            start (rate, block);
            processor->setArpPhoneNumber (pattern);
            setPlainValue ("arpGatePct", 50.0f);
            setPlainValue ("arpLatch", 1.0f);
            setPlainValue ("arpEnabled", 1.0f);
        }

        void setChoice (const char* id, const char* name)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
            ASSERT_NE (choice, nullptr) << id;
            const auto index = choice->choices.indexOf (name);
            ASSERT_GE (index, 0) << name;
            setPlainValue (id, (float) index);
        }

        /** Like run(), with a call before each block (to move the host's transport),
            keeping only the MIDI output. */
        Capture runBlocks (int numSamples, const std::function<void (int blockStart)>& beforeBlock)
        {
            Capture capture;
            for (int start = 0; start < numSamples; start += blockSize)
            {
                beforeBlock (start);
                juce::MidiBuffer midi;
                renderBlock (midi, std::min (blockSize, numSamples - start));
                for (const auto metadata : midi)
                    capture.midi.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
            }
            return capture;
        }

        TestPlayHead host;
    };

    /** The steps of "1234": note-on at k * step, its note-off at k * step + gate - 1,
        and the sequencer's own note-off for the previous note just before each next note-on. */
    Lines expectedSteps (int numSteps, int stepSamples, int gateSamples)
    {
        const int notes[] = { 60, 61, 62, 64 };
        Lines lines;
        for (int k = 0; k < numSteps; ++k)
        {
            const auto at = k * stepSamples;
            if (k > 0)
                lines.push_back ("off " + std::to_string (notes[(k - 1) % 4]) + " @" + std::to_string (at));
            lines.push_back ("on " + std::to_string (notes[k % 4]) + " @" + std::to_string (at));
            lines.push_back ("off " + std::to_string (notes[k % 4]) + " @" + std::to_string (at + gateSamples - 1));
        }
        return lines;
    }
} // namespace

// Step length = 60 / tempo x beats per step x sample rate; the gate (50 %,
// rounded half away from zero) sets when each note ends. Every note goes out on
// the chosen MIDI channel.
TEST_F (ArpTest, StepsFollowTempoAndRate)
{
    struct Case
    {
        double rate;
        float bpm;
        const char* division;
        int stepSamples;
        int gateSamples;
    };

    for (const auto& c : { Case { 48000.0, 120.0f, "1/8", 12000, 6000 },
                           Case { 44100.0, 120.0f, "1/16T", 3675, 1838 },
                           Case { 48000.0, 90.0f, "1/4.", 48000, 24000 } })
    {
        SCOPED_TRACE (std::string (c.division) + " at " + std::to_string (c.bpm) + " BPM, " + std::to_string (c.rate) + " Hz");
        renew();
        setPlainValue ("arpMidiChannel", 7.0f);
        setPlainValue ("arpTempoBpm", c.bpm);
        setChoice ("arpRateDivision", c.division);
        startArp ("1234", c.rate);

        const auto capture = run (4 * c.stepSamples);
        EXPECT_EQ (capture.notes(), expectedSteps (4, c.stepSamples, c.gateSamples));
        for (const auto& e : capture.midi)
            EXPECT_EQ (e.message.getChannel(), 7);
    }
}

// A step of 1000.4 samples starts on the first whole sample at or after its
// exact time, and the remainder carries over, across block boundaries too: the
// sequence does not drift over a hundred steps.
TEST_F (ArpTest, FractionalStepLengthsCarryTheirRemainder)
{
    constexpr double rate = 10004.0; // 150 BPM in sixteenths: 1000.4 samples a step
    constexpr double step = 1000.4;
    setPlainValue ("arpTempoBpm", 150.0f);
    setChoice ("arpRateDivision", "1/16");
    startArp ("1", rate);

    const auto ons = noteOnsOf (run (100 * 1001));
    ASSERT_GE (ons.size(), 100u);

    const std::vector<juce::int64> firstStarts { 0, 1001, 2001, 3002, 4002 };
    for (size_t k = 0; k < firstStarts.size(); ++k)
        EXPECT_EQ (ons[k].time, firstStarts[k]) << "step " << k;

    for (size_t k = 0; k < 100; ++k)
    {
        const auto exact = (double) k * step;
        EXPECT_GE ((double) ons[k].time, exact - 1.0e-6) << "step " << k;
        EXPECT_LE ((double) ons[k].time, exact + 1.0 + 1.0e-6) << "step " << k;
    }
}

// Swing 50 % makes steps alternately 0.75 and 1.25 of their length, the short
// one first; each gate is half of its own step.
TEST_F (ArpTest, SwingAlternatesShortAndLongSteps)
{
    setPlainValue ("swingPct", 50.0f);
    startArp ("1234");

    EXPECT_EQ (run (48001).notes(), (Lines { "on 60 @0", "off 60 @4499",
                                             "off 60 @9000", "on 61 @9000", "off 61 @16499",
                                             "off 61 @24000", "on 62 @24000", "off 62 @28499",
                                             "off 62 @33000", "on 64 @33000", "off 64 @40499",
                                             "off 64 @48000", "on 60 @48000" }));
}

// The gate is a share of the step, but never shorter than one sample: 1 % of a
// 40-sample step (a host tempo of 12000 BPM in sixteenth triplets) ends the note
// on the sample it starts.
TEST_F (ArpTest, GateSetsTheNoteLength)
{
    struct Case
    {
        float gatePct;
        double hostBpm; // 0: the tempo parameter's 120 BPM, 1/8 steps
        juce::int64 stepSamples;
        juce::int64 length;
    };

    for (const auto& c : { Case { 50.0f, 0.0, 12000, 6000 },
                           Case { 100.0f, 0.0, 12000, 12000 },
                           Case { 1.0f, 0.0, 12000, 120 },
                           Case { 1.0f, 12000.0, 40, 1 } })
    {
        SCOPED_TRACE ("gate " + std::to_string (c.gatePct) + " % of " + std::to_string (c.stepSamples) + " samples");
        renew();
        if (c.hostBpm > 0.0)
        {
            host.bpm = c.hostBpm;
            processor->setPlayHead (&host);
            setChoice ("arpRateDivision", "1/16T");
        }
        startArp ("12");
        setPlainValue ("arpGatePct", c.gatePct);

        const auto capture = run ((int) (4 * c.stepSamples));
        const auto ons = noteOnsOf (capture);
        ASSERT_EQ (ons.size(), 4u);
        for (size_t k = 0; k < ons.size(); ++k)
            EXPECT_EQ (ons[k].time, (juce::int64) k * c.stepSamples);

        const auto lengths = soundingLengths (capture);
        ASSERT_GE (lengths.size(), 3u);
        for (const auto length : lengths)
            EXPECT_EQ (length, c.length);
    }
}

// In Spec mode the sequencer plays every step whose gate leaves the 40 ms gap
// before the next one; a gate that runs up to the next step leaves no gap, so
// that step is skipped and the one after it plays.
TEST_F (ArpTest, SpecModePlaysEveryStepThatLeavesItsGap)
{
    struct Case
    {
        float gatePct;
        std::vector<juce::int64> starts;
    };

    for (const auto& c : { Case { 50.0f, { 0, 12000, 24000, 36000 } }, Case { 100.0f, { 0, 24000 } } })
    {
        SCOPED_TRACE ("gate " + std::to_string (c.gatePct) + " %");
        renew();
        setChoice ("toneMode", "Spec");
        startArp ("1234");
        setPlainValue ("arpGatePct", c.gatePct);

        std::vector<juce::int64> starts;
        for (const auto& n : noteOnsOf (run (4 * 12000)))
            starts.push_back (n.time);
        EXPECT_EQ (starts, c.starts);
    }
}

// The play modes, over the four steps of "1234" and over a single step.
TEST_F (ArpTest, PlayModesChooseTheirSteps)
{
    struct Case
    {
        const char* mode;
        const char* pattern;
        std::vector<int> steps;
    };

    for (const auto& c : { Case { "Forward", "1234", { 0, 1, 2, 3, 0, 1 } },
                           Case { "Reverse", "1234", { 3, 2, 1, 0, 3, 2 } },
                           Case { "PingPong", "1234", { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3 } },
                           Case { "PingPong", "1", { 0, 0, 0, 0 } },
                           Case { "Reverse", "1", { 0, 0, 0 } } })
    {
        SCOPED_TRACE (std::string (c.mode) + " over " + c.pattern);
        renew();
        setChoice ("arpPlayMode", c.mode);
        setPlainValue ("arpTempoBpm", 240.0f);
        setChoice ("arpRateDivision", "1/16T"); // 2000 samples a step
        startArp (c.pattern);

        std::vector<int> steps;
        for (const auto& n : noteOnsOf (run ((int) c.steps.size() * 2000)))
            steps.push_back (kStepOfNote.at (n.note));
        EXPECT_EQ (steps, c.steps);
    }
}

// Random picks any step of the pattern, each about as often, and never one
// outside it; the step index the editor shows stays in range too.
TEST_F (ArpTest, RandomStaysWithinThePattern)
{
    setChoice ("arpPlayMode", "Random");
    setPlainValue ("arpTempoBpm", 240.0f);
    setChoice ("arpRateDivision", "1/16T");
    startArp ("1234");

    std::map<int, int> counts;
    for (int k = 0; k < 400; ++k)
    {
        for (const auto& n : noteOnsOf (run (2000)))
        {
            ASSERT_TRUE (kStepOfNote.count (n.note) == 1) << "note " << n.note;
            ++counts[n.note];
        }
        const auto index = processor->getArpStepIndex();
        ASSERT_GE (index, 0);
        ASSERT_LE (index, 3);
    }

    for (const auto& [note, step] : kStepOfNote)
        EXPECT_GE (counts[note], 50) << "step " << step << " came up " << counts[note] << " times in 400";
}

// "5__": one note-on, and the two ties hold it on by a full gate each, so the
// note ends three steps after it began. The host's block size must not matter:
// a step may start inside a block, exactly at a block's first sample, or in the
// same block as the note it ties to.
TEST_F (ArpTest, TiesHoldTheNoteWhateverTheBlockSize)
{
    struct Case
    {
        int block;
        float bpm;
        const char* division;
        int stepSamples;
    };

    for (const auto& c : { Case { 512, 120.0f, "1/8", 12000 },
                           Case { 480, 120.0f, "1/8", 12000 },
                           Case { 8192, 240.0f, "1/16T", 2000 } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.block) + ", steps of " + std::to_string (c.stepSamples));
        renew();
        setPlainValue ("arpTempoBpm", c.bpm);
        setChoice ("arpRateDivision", c.division);
        startArp ("5__", kSampleRate, c.block);
        setPlainValue ("arpGatePct", 100.0f);

        EXPECT_EQ (run (3 * c.stepSamples).notes(), (Lines { "on 65 @0", "off 65 @" + std::to_string (3 * c.stepSamples - 1) }));
    }
}

// "5._": the rest ends the 5, so the tie after it has nothing to hold and
// strikes the 5 again.
TEST_F (ArpTest, ATieAfterARestStrikesAgain)
{
    startArp ("5._");
    EXPECT_EQ (run (36000).notes(), (Lines { "on 65 @0", "off 65 @5999", "off 65 @12000", "on 65 @24000", "off 65 @29999" }));
}

// Without latch the pattern plays while a key is held: from the block after the
// press, and until the block after the release, whose first sample ends the
// sounding note. Pressing again carries on with the next step, on time.
TEST_F (ArpTest, WithoutLatchThePatternPlaysWhileAKeyIsHeld)
{
    startArp ("1234");
    setPlainValue ("arpLatch", 0.0f);
    setPlainValue ("arpGatePct", 100.0f);

    const auto c = run (40000, { { 100, noteOn (75) }, { 20000, noteOff (75) }, { 30000, noteOn (75) } });
    EXPECT_EQ (c.notes(), (Lines { "on 75 @100",
                                   "on 60 @512", "off 60 @12511", "off 60 @12512", "on 61 @12512",
                                   "off 75 @20000", "off 61 @20480",
                                   "on 75 @30000",
                                   // 4032 samples of step 1 were left when the key went up.
                                   "on 62 @34240" }));
    EXPECT_LT (peakLevel (c.channel (0, 21500), 8500), kSilence);

    // Latched, it plays on with no key held.
    setPlainValue ("arpLatch", 1.0f);
    const auto latched = run (30000, { { 0, noteOff (75) } });
    EXPECT_EQ (noteOnLines (latched), (Lines { "on 64 @6240", "on 60 @18240" }));
}

// With "KeyDown" retrigger a key press restarts the pattern at step 0, from the
// next block's first sample; a note outside the sixteen keys does not, and
// without retrigger the pattern runs on undisturbed.
TEST_F (ArpTest, KeyDownRetriggerRestartsThePattern)
{
    struct Case
    {
        const char* mode;
        Lines arpNotes;
    };

    for (const auto& c : { Case { "None", { "on 60 @0", "on 61 @12000", "on 62 @24000", "on 64 @36000" } },
                           Case { "KeyDown", { "on 60 @0", "on 61 @12000", "on 62 @24000", "on 60 @30208", "on 61 @42208" } } })
    {
        SCOPED_TRACE (c.mode);
        renew();
        setChoice ("arpRetrigMode", c.mode);
        startArp ("1234");

        const auto capture = run (45000, { { 6000, noteOn (76) }, { 6100, noteOff (76) }, { 30000, noteOn (75) }, { 30100, noteOff (75) } });
        auto lines = noteOnLines (capture, 75);
        EXPECT_EQ (lines, c.arpNotes);
    }
}

// Switching the arpeggiator off ends its sounding note with one note-off at the
// next block's first sample (the note's own scheduled end is dropped); switching
// it on again plays the next step at once.
TEST_F (ArpTest, SwitchingOffEndsTheNoteAndOnResumes)
{
    startArp ("1234");
    setPlainValue ("arpGatePct", 100.0f);
    run (18000);

    setPlainValue ("arpEnabled", 0.0f);
    const auto off = run (30000);
    EXPECT_EQ (off.notes(), (Lines { "off 61 @0" }));
    EXPECT_LT (peakLevel (off.channel (0, 1000), 29000), kSilence);

    setPlainValue ("arpEnabled", 1.0f);
    EXPECT_EQ (run (12001).notes(), (Lines { "on 62 @0", "off 62 @11999", "off 62 @12000", "on 64 @12000" }));
}

// Emptying the pattern while it plays stops it: nothing more is sent but the
// sounding note's own scheduled end. A new number then starts on its first step.
TEST_F (ArpTest, EmptyingThePatternStopsItAndANewNumberStartsAtStepZero)
{
    startArp ("1234");
    setPlainValue ("arpGatePct", 100.0f);
    run (18000);

    processor->setArpPhoneNumber ("");
    EXPECT_EQ (run (30000, { { 100, noteOn (75) } }).notes(), (Lines { "on 75 @100", "off 61 @5999" }));

    processor->setArpPhoneNumber ("#");
    EXPECT_EQ (run (12000).notes(), (Lines { "on 74 @0", "off 74 @11999" }));
}

// With sync and sync reset on, the pattern restarts at the block where the host's
// transport starts or jumps back by more than half a beat; a quarter-beat jump
// back, a jump forward, or a start with sync reset off leave it running.
TEST_F (ArpTest, HostTransportRestartsThePattern)
{
    struct Case
    {
        const char* what;
        bool syncReset;
        bool playingFromTheStart;
        double jumpBeats; // at the block starting at 30208, where the transport starts if it is not yet playing
        bool restarts;
    };

    const Lines restarted { "on 60 @0", "on 61 @12000", "on 62 @24000", "on 60 @30208", "on 61 @42208" };
    const Lines undisturbed { "on 60 @0", "on 61 @12000", "on 62 @24000", "on 64 @36000" };
    constexpr int jumpBlock = 30208;
    constexpr double samplesPerBeat = 24000.0; // 120 BPM at 48 kHz

    for (const auto& c : { Case { "transport starts", true, false, 0.0, true },
                           Case { "loop jumps back 0.6 beats", true, true, -0.6, true },
                           Case { "jump back of a quarter beat", true, true, -0.25, false },
                           Case { "jump forward", true, true, 2.0, false },
                           Case { "transport starts, sync reset off", false, false, 0.0, false } })
    {
        SCOPED_TRACE (c.what);
        renew();
        host = TestPlayHead {};
        host.bpm = 120.0;
        processor->setPlayHead (&host);
        setPlainValue ("arpSyncToHost", 1.0f);
        setPlainValue ("arpSyncReset", c.syncReset ? 1.0f : 0.0f);
        startArp ("1234");

        const auto capture = runBlocks (45000, [&] (int blockStart)
                                        {
                                            const auto jumped = blockStart >= jumpBlock;
                                            host.playing = c.playingFromTheStart || jumped;
                                            host.ppq = blockStart / samplesPerBeat + (jumped ? c.jumpBeats : 0.0)
                                                       - (c.playingFromTheStart ? 0.0 : jumpBlock / samplesPerBeat); });
        EXPECT_EQ (noteOnLines (capture), c.restarts ? restarted : undisturbed);
    }
}

// With sync on, the host's tempo sets the step length whether its transport
// runs or not; without sync, or when the host gives no tempo or no position, the
// tempo parameter does.
TEST_F (ArpTest, HostTempoSetsTheStepLengthWhenSynced)
{
    struct Case
    {
        const char* what;
        bool sync;
        bool hasPosition;
        std::optional<double> hostBpm;
        int stepSamples;
    };

    for (const auto& c : { Case { "synced to 90 BPM", true, true, 90.0, 16000 },
                           Case { "not synced", false, true, 90.0, 12000 },
                           Case { "host gives no tempo", true, true, std::nullopt, 12000 },
                           Case { "host gives no position", true, false, 90.0, 12000 } })
    {
        SCOPED_TRACE (c.what);
        renew();
        host = TestPlayHead {};
        host.hasPosition = c.hasPosition;
        host.bpm = c.hostBpm;
        processor->setPlayHead (&host);
        setPlainValue ("arpSyncToHost", c.sync ? 1.0f : 0.0f);
        startArp ("12");

        const auto ons = noteOnsOf (run (3 * c.stepSamples));
        ASSERT_EQ (ons.size(), 3u);
        for (size_t k = 0; k < ons.size(); ++k)
            EXPECT_EQ (ons[k].time, (juce::int64) k * c.stepSamples) << "step " << k;
    }
}

// The default number, played by the latched arpeggiator at 150 BPM in eighths
// with a 50 % gate (100 ms tones, 100 ms apart), is read back by a decoder
// written elsewhere.
TEST_F (ArpTest, ExternalDecoderReadsTheDefaultNumber)
{
    start();
    setPlainValue ("arpTempoBpm", 150.0f);
    setChoice ("arpRateDivision", "1/8");
    setPlainValue ("arpGatePct", 50.0f);
    setPlainValue ("arpLatch", 1.0f);

    std::vector<float> mono;
    auto record = [&mono] (const Capture& c)
    { c.appendMono (mono); };

    record (run (samples (100.0)));
    setPlainValue ("arpEnabled", 1.0f);
    const auto played = run (7 * samples (200.0));
    record (played);
    setPlainValue ("arpEnabled", 0.0f);
    record (run (samples (300.0)));

    EXPECT_EQ (noteOnLines (played), (Lines { "on 65 @0", "on 65 @9600", "on 65 @19200", "on 60 @28800",
                                              "on 61 @38400", "on 62 @48000", "on 64 @57600" }));

    const auto decoded = decodeDtmf (mono, sampleRate);
    ASSERT_TRUE (decoded.ran) << decoded.output;
    const auto digits = decoded.labels.joinIntoString ("");
    EXPECT_EQ (digits, "5551234") << "decoder printed:\n"
                                  << decoded.output;
}
} // namespace velatone::test
