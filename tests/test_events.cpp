#include "support/tone_test.h"

#include <algorithm>
#include <memory>
#include <set>

namespace velatone::test
{
namespace
{
    using Lines = std::vector<std::string>;
    using ToneMode = Processor::ToneMode;

    Lines linesOf (const juce::MidiBuffer& midi)
    {
        Capture c;
        for (const auto metadata : midi)
            c.midi.push_back ({ metadata.samplePosition, metadata.getMessage() });
        return c.notes();
    }

    juce::MidiMessage controller (int number, int value)
    {
        return juce::MidiMessage::controllerEvent (1, number, value);
    }

    using EventTest = ToneTest;
} // namespace

// Hold: the keypad's press and release, each taken at the start of the block
// that finds it queued, start and end the tone, on the chosen MIDI channel.
TEST_F (EventTest, HoldSoundsFromKeypadPressToRelease)
{
    setPlainValue ("arpMidiChannel", 3.0f);
    start();

    processor->triggerDtmfKey (5, true, 1.0f);
    const auto held = run (samples (300.0));
    EXPECT_TRUE (processor->isKeyActive (5));

    processor->triggerDtmfKey (5, false, 0.0f);
    const auto released = run (samples (100.0));
    EXPECT_FALSE (processor->isKeyActive (5));

    EXPECT_EQ (held.notes(), (Lines { "on 65 @0" }));
    EXPECT_EQ (released.notes(), (Lines { "off 65 @0" }));
    for (const auto* c : { &held, &released })
        for (const auto& e : c->midi)
            EXPECT_EQ (e.message.getChannel(), 3);

    EXPECT_NEAR (toneAmplitude (held.channel (0, samples (200.0)), samples (100.0), 770.0, sampleRate), 0.496, 0.005);
    EXPECT_LT (peakLevel (released.channel (0, samples (20.0)), samples (80.0)), kSilence);
}

// One-Shot: every press lasts toneDurationMs, its note-off d - 1 samples after
// the note-on; releases write nothing, so a quick click still gives the whole tone.
TEST_F (EventTest, OneShotGivesEveryPressTheToneDuration)
{
    start();
    setToneMode (ToneMode::OneShot);
    setPlainValue ("toneDurationMs", 200.0f);

    const auto midiPress = run (samples (400.0), { { 100, noteOn (60) }, { 2100, noteOff (60) } });
    EXPECT_EQ (midiPress.notes(), (Lines { "on 60 @100", "off 60 @9699" }));
    EXPECT_GT (peakLevel (midiPress.channel (0, 9000), 600), 0.5f);
    EXPECT_LT (peakLevel (midiPress.channel (0, 9699 + samples (15.0)), samples (100.0)), kSilence);

    processor->triggerDtmfKey (3, true, 1.0f);
    processor->triggerDtmfKey (3, false, 0.0f);
    const auto click = run (samples (250.0));
    EXPECT_EQ (click.notes(), (Lines { "on 63 @0", "off 63 @9599" }));

    // A second press within the first tone: the first tone's note-off ends both.
    const auto twice = run (samples (400.0), { { 0, noteOn (61) }, { 4800, noteOn (61) } });
    EXPECT_EQ (twice.notes(), (Lines { "on 61 @0", "on 61 @4800", "off 61 @9599", "off 61 @14399" }));
    EXPECT_LT (peakLevel (twice.channel (0, 9599 + samples (15.0)), samples (60.0)), kSilence);
}

// Spec mode: a tone of at least 40 ms, then at least 40 ms of silence during which
// presses are ignored; the first press after the gap is played.
TEST_F (EventTest, SpecKeepsFortyMillisecondTonesAndGaps)
{
    start();
    setToneMode (ToneMode::Spec);
    // Shorter than the parameter allows; the 40 ms floor must hold for whatever value arrives.
    processor->getValueTreeState().getRawParameterValue ("toneDurationMs")->store (20.0f);

    const auto tone = samples (40.0);
    ASSERT_EQ (tone, 1920);
    const int first = 100;
    const int gapEnd = first + 2 * tone - 1; // the first sample at which a new tone may start

    const auto c = run (samples (200.0), {
                                             { first, noteOn (60) },
                                             { first + samples (5.0), noteOff (60) },
                                             { first + samples (20.0), noteOn (61) }, // during the tone
                                             { first + samples (50.0), noteOn (62) }, // during the gap
                                             { gapEnd - 1, noteOn (63) },             // the gap's last sample
                                             { gapEnd, noteOn (64) },
                                         });

    EXPECT_EQ (c.notes(), (Lines { "on 60 @100", "off 60 @2019", "on 64 @3939", "off 64 @5858" }));
    EXPECT_LT (peakLevel (c.channel (0, 2019 + samples (15.0)), 3939 - 2019 - samples (15.0)), kSilence);
}

// A note-on with velocity 0 is a note-off.
TEST_F (EventTest, NoteOnWithVelocityZeroReleasesTheKey)
{
    start();
    const auto c = run (samples (200.0), { { 50, noteOn (62, 100) }, { 5000, noteOn (62, 0) } });

    EXPECT_EQ (c.notes(), (Lines { "on 62 @50", "off 62 @5000" }));
    EXPECT_LT (peakLevel (c.channel (0, 5000 + samples (15.0)), samples (50.0)), kSilence);
    EXPECT_FALSE (processor->isKeyActive (2));
}

// Notes outside the sixteen keys play nothing and schedule nothing; in Hold mode
// their note-offs pass through, harmlessly.
TEST_F (EventTest, NotesOutsideTheKeysProduceNoNotes)
{
    start();
    setToneMode (ToneMode::OneShot);
    const auto oneShot = run (samples (300.0), { { 0, noteOn (59) }, { 10, noteOn (76) } });
    EXPECT_TRUE (oneShot.notes().empty()) << ::testing::PrintToString (oneShot.notes());
    EXPECT_LT (peakLevel (oneShot.channel (0), oneShot.length()), kSilence);
    EXPECT_EQ (ProcessorInspector::pendingNoteOffCount (*processor), 0);

    setToneMode (ToneMode::Hold);
    const auto hold = run (samples (50.0), { { 0, noteOn (76) }, { 100, noteOff (76) } });
    EXPECT_EQ (hold.notes(), (Lines { "off 76 @100" }));
    EXPECT_LT (peakLevel (hold.channel (0), hold.length()), kSilence);
}

// Controller 1 sets the mod-wheel gain target, 0 to 2 over the controller's range.
TEST_F (EventTest, ModWheelSetsTheGainTarget)
{
    start();
    for (const auto& [value, target] : { std::pair { 127, 2.0f }, std::pair { 0, 0.0f }, std::pair { 64, 128.0f / 127.0f } })
    {
        juce::MidiBuffer midi;
        midi.addEvent (controller (1, value), 7);
        renderBlock (midi);
        EXPECT_FLOAT_EQ (ProcessorInspector::modWheelTarget (*processor), target) << "value " << value;
        EXPECT_EQ (midi.getNumEvents(), 0);
    }
}

// Controllers 74 and 71 set saturationAmount and phoneFilterMix through the
// message thread, as any change of those parameters: the audio thread hears
// them, and the host and the editor's knobs follow.
TEST_F (EventTest, TimbreControllersMoveTheirParametersAndTellTheHost)
{
    start();
    ASSERT_EQ (plainValue ("saturationAmount"), 0.0f);
    ASSERT_EQ (plainValue ("phoneFilterMix"), 1.0f);

    HostListener host;
    processor->addListener (&host);

    // What the editor's knobs listen to.
    struct Knobs : juce::AudioProcessorValueTreeState::Listener
    {
        std::set<juce::String> moved;
        void parameterChanged (const juce::String& id, float) override { moved.insert (id); }
    } knobs;
    auto& tree = processor->getValueTreeState();
    tree.addParameterListener ("saturationAmount", &knobs);
    tree.addParameterListener ("phoneFilterMix", &knobs);

    juce::MidiBuffer midi;
    midi.addEvent (controller (74, 127), 10);
    midi.addEvent (controller (71, 64), 20);
    renderBlock (midi);
    EXPECT_EQ (midi.getNumEvents(), 0);
    EXPECT_EQ (plainValue ("saturationAmount"), 0.0f) << "applied before the message thread ran";

    dispatchMessages();
    EXPECT_FLOAT_EQ (plainValue ("saturationAmount"), 1.0f);
    EXPECT_NEAR (plainValue ("phoneFilterMix"), 64.0f / 127.0f, 0.006f);

    // The next blocks ramp the effect values to the new settings.
    run (samples (60.0));
    EXPECT_FLOAT_EQ (ProcessorInspector::saturationSmoothed (*processor), 1.0f);
    EXPECT_NEAR (ProcessorInspector::phoneFilterMixSmoothed (*processor), 64.0f / 127.0f, 0.006f);

    processor->removeListener (&host);
    tree.removeParameterListener ("saturationAmount", &knobs);
    tree.removeParameterListener ("phoneFilterMix", &knobs);
    EXPECT_TRUE (host.sawParameter (*processor, "saturationAmount"));
    EXPECT_TRUE (host.sawParameter (*processor, "phoneFilterMix"));
    EXPECT_EQ (knobs.moved, (std::set<juce::String> { "saturationAmount", "phoneFilterMix" }));
}

// Quick clicks on twelve keys, each press and release taken from the keypad
// queue in one block: every press comes before its release, so in Hold mode all
// the keys end silent.
TEST_F (EventTest, PressAndReleaseInOneBlockKeepTheirOrder)
{
    constexpr int numKeys = 12; // one voice each
    start();
    for (int k = 0; k < numKeys; ++k)
    {
        processor->triggerDtmfKey (k, true, 1.0f);
        processor->triggerDtmfKey (k, false, 0.0f);
    }

    const auto c = run (samples (60.0));

    Lines expected;
    for (int k = 0; k < numKeys; ++k)
    {
        expected.push_back ("on " + std::to_string (60 + k) + " @0");
        expected.push_back ("off " + std::to_string (60 + k) + " @0");
    }
    EXPECT_EQ (c.notes(), expected);
    EXPECT_LT (peakLevel (c.channel (0, samples (20.0)), samples (40.0)), kSilence);
    for (int k = 0; k < numKeys; ++k)
        EXPECT_FALSE (processor->isKeyActive (k)) << "key " << k;
}

// More keys at once than there are voices: the synthesiser steals a voice for
// each extra key, within the real-time rules like every other block.
TEST_F (EventTest, MoreKeysThanVoicesStealVoicesInRealTime)
{
    start();
    for (int k = 0; k < 16; ++k)
        processor->triggerDtmfKey (k, true, 1.0f);

    const auto c = run (blockSize);

    EXPECT_EQ (c.notes().size(), 16u);
    EXPECT_EQ (ProcessorInspector::busyVoiceCount (*processor), Processor::kNumVoices);
    EXPECT_TRUE (processor->isKeyActive (15));
}

// The sequencer ends a step and starts the next one at the same sample; when the
// same note repeats, the new note must survive its predecessor's note-off and get
// its own.
TEST_F (EventTest, SequencerNoteOffThenNoteOnAtOneSampleKeepsTheNewNote)
{
    start();

    constexpr int numNotes = 24, stepAt = 200, gate = 300;
    auto events = std::make_unique<Processor::EventList>();
    for (int n = 0; n < numNotes; ++n)
        events->push_back ({ 0, noteOn (40 + n), true, 1000 });
    for (int n = 0; n < numNotes; ++n)
    {
        events->push_back ({ stepAt, noteOff (40 + n), true, -1 });
        events->push_back ({ stepAt, noteOn (40 + n), true, gate });
    }

    juce::MidiBuffer out;
    ProcessorInspector::processMidiEvents (*processor, *events, out, 512, ToneMode::Hold);
    auto lines = linesOf (out);

    Lines expected;
    for (int n = 0; n < numNotes; ++n)
        expected.push_back ("on " + std::to_string (40 + n) + " @0");
    for (int n = 0; n < numNotes; ++n)
    {
        expected.push_back ("off " + std::to_string (40 + n) + " @200");
        expected.push_back ("on " + std::to_string (40 + n) + " @200");
    }
    Lines ends;
    for (int n = 0; n < numNotes; ++n)
        ends.push_back ("off " + std::to_string (40 + n) + " @499");

    // The pending note-offs fall due together, in the table's own order.
    ASSERT_EQ (lines.size(), expected.size() + ends.size()) << ::testing::PrintToString (lines);
    Lines lastOffs (lines.begin() + (std::ptrdiff_t) expected.size(), lines.end());
    lines.resize (expected.size());
    std::sort (lastOffs.begin(), lastOffs.end());
    std::sort (ends.begin(), ends.end());

    EXPECT_EQ (lines, expected);
    EXPECT_EQ (lastOffs, ends);
    EXPECT_EQ (ProcessorInspector::pendingNoteOffCount (*processor), 0);
}

// With 64 note-offs pending, the next note's note-off is written at once for its
// due sample (one later than a pending one would be).
TEST_F (EventTest, FullPendingTableWritesTheNoteOffAtOnce)
{
    start (kSampleRate, 4096);
    setToneMode (ToneMode::OneShot);
    setPlainValue ("toneDurationMs", 40.0f);
    // Each repeat ends the previous tone; with a 1 ms release no more than a few
    // voices ever sound, so no voice is stolen.
    setPlainValue ("releaseMs", 1.0f);
    const auto length = samples (40.0);
    constexpr int spacing = 25, notes = Processor::kMaxPendingNoteOffs + 1;
    ASSERT_LT (spacing * notes, length);

    std::vector<TimedMidi> input;
    for (int i = 0; i < notes; ++i)
        input.push_back ({ i * spacing, noteOn (60) });

    const auto c = run (4096, input);

    Lines expected;
    for (int i = 0; i < notes; ++i)
        expected.push_back ("on 60 @" + std::to_string (i * spacing));
    for (int i = 0; i < notes - 1; ++i)
        expected.push_back ("off 60 @" + std::to_string (i * spacing + length - 1));
    expected.push_back ("off 60 @" + std::to_string ((notes - 1) * spacing + length));

    EXPECT_EQ (c.notes(), expected);
    EXPECT_EQ (ProcessorInspector::pendingNoteOffCount (*processor), 0);
}

// An event placed one past the block's last sample is not played, then or later.
TEST_F (EventTest, EventPastTheBlockEndIsLost)
{
    start();
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (60), blockSize - 1);
    midi.addEvent (noteOn (61), blockSize);
    renderBlock (midi);
    EXPECT_EQ (linesOf (midi), (Lines { "on 60 @479" }));

    juce::MidiBuffer next;
    renderBlock (next);
    EXPECT_EQ (next.getNumEvents(), 0);
    EXPECT_FALSE (processor->isKeyActive (1));
}
} // namespace velatone::test

namespace velatone::test
{
// A note-off carries the channel and note of its own note-on, so the voice ends
// and the MIDI output stays matched even when the user changes the MIDI channel
// or the base note while the tone sounds.
TEST_F (EventTest, ANoteOffMatchesItsNoteOnAfterTheChannelOrBaseNoteChanged)
{
    struct Case
    {
        const char* what;
        ToneMode mode;
        bool keypad;
        const char* changed;
        float value;
    };
    const Case cases[] = {
        { "MIDI key, channel changed", ToneMode::Hold, false, "arpMidiChannel", 7.0f },
        { "on-screen key, channel changed", ToneMode::Hold, true, "arpMidiChannel", 7.0f },
        { "on-screen key, base note changed", ToneMode::Hold, true, "baseMidiNote", 48.0f },
        { "one-shot tone, channel changed", ToneMode::OneShot, false, "arpMidiChannel", 9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor = std::make_unique<Processor>();
        start();
        setToneMode (c.mode);
        setPlainValue ("toneDurationMs", 100.0f);
        setPlainValue ("arpMidiChannel", 3.0f);

        if (c.keypad)
            processor->triggerDtmfKey (5, true, 1.0f);
        auto played = run (samples (50.0), c.keypad ? std::vector<TimedMidi> {} : std::vector<TimedMidi> { { 0, noteOn (65) } });
        ASSERT_TRUE (processor->isKeyActive (5));

        setPlainValue (c.changed, c.value);
        if (c.keypad)
            processor->triggerDtmfKey (5, false, 0.0f);
        const auto released = run (samples (150.0), (c.keypad || c.mode == ToneMode::OneShot) ? std::vector<TimedMidi> {} : std::vector<TimedMidi> { { 0, juce::MidiMessage::noteOff (1, 65) } });
        played.midi.insert (played.midi.end(), released.midi.begin(), released.midi.end());

        std::vector<std::pair<int, int>> ons, offs;
        for (const auto& e : played.midi)
        {
            if (e.message.isNoteOn())
                ons.push_back ({ e.message.getNoteNumber(), e.message.getChannel() });
            else if (e.message.isNoteOff())
                offs.push_back ({ e.message.getNoteNumber(), e.message.getChannel() });
        }
        EXPECT_EQ (ons, (std::vector<std::pair<int, int>> { { 65, 3 } }));
        EXPECT_EQ (offs, ons) << "the note-off matches its note-on";
        EXPECT_FALSE (processor->isKeyActive (5)) << "the voice ended";
        EXPECT_EQ (ProcessorInspector::busyVoiceCount (*processor), 0);
    }
}

// With 64 note-offs pending, a note whose note-off falls beyond the block makes
// room by sending the note-off due soonest: nothing is ever written past the
// block's end, and every note-on still gets its note-off.
TEST_F (EventTest, AFullPendingTableNeverWritesPastTheBlock)
{
    start (kSampleRate, 512);
    setToneMode (ToneMode::OneShot);
    setPlainValue ("toneDurationMs", 500.0f);
    constexpr int notes = Processor::kMaxPendingNoteOffs + 5;

    std::vector<TimedMidi> input;
    for (int i = 0; i < notes; ++i)
        input.push_back ({ i * 4, noteOn (60 + i % 16) });
    auto c = run (512, input);

    int ons = 0, offs = 0;
    for (const auto& e : c.midi)
    {
        EXPECT_LT (e.time, 512) << "an event past the block's end";
        ons += e.message.isNoteOn() ? 1 : 0;
        offs += e.message.isNoteOff() ? 1 : 0;
    }
    EXPECT_EQ (ons, notes);
    EXPECT_EQ (offs, notes - Processor::kMaxPendingNoteOffs) << "one note-off sent early for each note over the table's size";
    EXPECT_EQ (ProcessorInspector::pendingNoteOffCount (*processor), Processor::kMaxPendingNoteOffs);

    const auto rest = run (samples (600.0));
    for (const auto& e : rest.midi)
        offs += e.message.isNoteOff() ? 1 : 0;
    EXPECT_EQ (offs, notes);
    EXPECT_EQ (ProcessorInspector::pendingNoteOffCount (*processor), 0);
}
} // namespace velatone::test
