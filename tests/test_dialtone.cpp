#include "support/tone_test.h"

#include <algorithm>
#include <memory>

namespace velatone::test
{
namespace
{
    // Each of the two sines peaks at 0.09, the pair at 0.18.
    constexpr double kDialSine = 0.09;
    // Keys are played at half velocity here, so that key and dial tone together stay
    // below full scale.
    constexpr float kKeyVelocity = 0.5f;
    constexpr juce::uint8 kKeyMidiVelocity = 64;
    constexpr double kKeySine = 0.9922 / 2.0 * kKeyVelocity;

    class DialToneTest : public ToneTest
    {
    protected:
        void switchOn()
        {
            setPlainValue ("dialToneOn", 1.0f);
            run (samples (20.0));
        }

        int hostChangesOfDialTone (const HostListener& host) const
        {
            const auto index = param ("dialToneOn").getParameterIndex();
            return (int) std::count_if (host.changes.begin(), host.changes.end(), [index] (const auto& c)
                                        { return c.index == index; });
        }

        double level (const Capture& c, double hz, int ch = 0) const
        {
            return toneAmplitude (c.channel (ch), c.length(), hz, sampleRate);
        }
    };
} // namespace

// With no key down the output is the 350 + 440 Hz pair at 0.18 peak, on both
// channels of a stereo output and on the only channel of a mono one.
TEST_F (DialToneTest, IsThreeFiftyAndFourFortyHertzAtPointEighteenPeak)
{
    for (const auto channels : { 2, 1 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        ASSERT_TRUE (processor->setBusesLayout (layout));

        start (kSampleRate, 480, channels);
        setPlainValue ("dialToneOn", 1.0f);
        const auto c = run (samples (1000.0));

        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_NEAR (level (c, 350.0, ch), kDialSine, 0.001);
            EXPECT_NEAR (level (c, 440.0, ch), kDialSine, 0.001);
            EXPECT_LT (level (c, 697.0, ch), 0.001);
            EXPECT_NEAR (peakLevel (c.channel (ch), c.length()), 0.18, 0.001);
        }
        if (channels == 2)
        {
            EXPECT_EQ (c.audio[0], c.audio[1]);
        }
    }
}

// The twist and the offsets shape the keys' tones only: the dial tone stays
// the nominal pair at its own level, sample for sample.
TEST_F (DialToneTest, TwistAndOffsetsLeaveItAsItIs)
{
    start();
    setPlainValue ("dialToneOn", 1.0f);
    const auto plain = run (samples (200.0));

    auto shaped = std::make_unique<Processor>();
    std::swap (processor, shaped);
    start();
    setPlainValue ("twistDb", 12.0f);
    setPlainValue ("rowOffsetPct", -5.0f);
    setPlainValue ("columnOffsetPct", 5.0f);
    setPlainValue ("dialToneOn", 1.0f);
    EXPECT_EQ (run (samples (200.0)).audio, plain.audio);
}

// Switched off and on again, the tone starts over from phase 0: the same
// waveform as at its first start.
TEST_F (DialToneTest, RestartsBothSinesWhenSwitchedBackOn)
{
    start();
    setPlainValue ("dialToneOn", 1.0f);
    const auto first = run (samples (55.0));

    setPlainValue ("dialToneOn", 0.0f);
    const auto off = run (samples (10.0));
    EXPECT_LT (peakLevel (off.channel (0), off.length()), kSilence);

    setPlainValue ("dialToneOn", 1.0f);
    const auto again = run (samples (55.0));

    EXPECT_LT (std::abs (again.audio[0][0]), kSilence);
    auto largestDifference = 0.0f;
    for (size_t i = 0; i < first.audio[0].size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (again.audio[0][i] - first.audio[0][i]));
    EXPECT_LT (largestDifference, 1.0e-5f);
}

// Any note-on switches the dial tone off: a keypad press (whether or not the
// editor asked first), a MIDI note inside or outside the keys, a sequencer note.
// The block that handles the note still carries the dial tone under the key; the
// switch is made on the message thread, which tells the host.
enum class NoteSource
{
    keypad,
    editorKeypad,
    midiKey,
    midiOutsideKeys,
    sequencer
};

class DialToneSwitchOffTest : public DialToneTest
    , public ::testing::WithParamInterface<NoteSource>
{
};

TEST_P (DialToneSwitchOffTest, AnyNoteOnSwitchesItOffThroughTheMessageThread)
{
    const auto source = GetParam();
    start();
    switchOn();

    HostListener host;
    processor->addListener (&host);

    std::vector<TimedMidi> input;
    switch (source)
    {
        case NoteSource::editorKeypad:
            processor->maybeDisableDialToneForKeypress();
            processor->triggerDtmfKey (5, true, kKeyVelocity);
            break;
        case NoteSource::keypad:
            processor->triggerDtmfKey (5, true, kKeyVelocity);
            break;
        case NoteSource::midiKey:
            input.push_back ({ 0, noteOn (65, kKeyMidiVelocity) });
            break;
        case NoteSource::midiOutsideKeys:
            input.push_back ({ 0, noteOn (76) });
            break;
        case NoteSource::sequencer:
        {
            auto events = std::make_unique<Processor::EventList>();
            events->push_back ({ 0, noteOn (90), true, 100 });
            juce::MidiBuffer out;
            ProcessorInspector::processMidiEvents (*processor, *events, out, blockSize, Processor::ToneMode::Hold);
            break;
        }
    }

    const auto during = run (samples (100.0), input);
    EXPECT_EQ (plainValue ("dialToneOn"), 1.0f) << "switched before the message thread ran";
    EXPECT_NEAR (level (during, 350.0), kDialSine, 0.002);

    const auto keySounds = source == NoteSource::keypad || source == NoteSource::editorKeypad || source == NoteSource::midiKey;
    if (keySounds)
    {
        EXPECT_NEAR (level (during, 1336.0), kKeySine, 0.005);
    }

    dispatchMessages();
    processor->removeListener (&host);
    EXPECT_EQ (plainValue ("dialToneOn"), 0.0f);
    EXPECT_EQ (hostChangesOfDialTone (host), 1);
    EXPECT_FALSE (ProcessorInspector::dialToneDisablePending (*processor));

    const auto after = run (samples (100.0));
    EXPECT_LT (level (after, 350.0), 0.001);
    EXPECT_LT (level (after, 440.0), 0.001);
    if (keySounds)
        EXPECT_NEAR (level (after, 1336.0), kKeySine, 0.005);
    else
        EXPECT_LT (peakLevel (after.channel (0), after.length()), kSilence);
}

namespace
{
    std::string nameOf (const ::testing::TestParamInfo<NoteSource>& source)
    {
        switch (source.param)
        {
            case NoteSource::keypad: return "Keypad";
            case NoteSource::editorKeypad: return "EditorKeypad";
            case NoteSource::midiKey: return "MidiKey";
            case NoteSource::midiOutsideKeys: return "MidiOutsideKeys";
            case NoteSource::sequencer: return "Sequencer";
        }
        return "Unknown";
    }
} // namespace

INSTANTIATE_TEST_SUITE_P (NoteSources, DialToneSwitchOffTest,
                          ::testing::Values (NoteSource::keypad, NoteSource::editorKeypad, NoteSource::midiKey,
                                             NoteSource::midiOutsideKeys, NoteSource::sequencer),
                          nameOf);

// The switch-off request is made on the audio thread at every first note-on of a
// run, again and again over a session: each time within the real-time rules.
TEST_F (DialToneTest, RepeatedSwitchOffRequestsStayWithinTheRealTimeRules)
{
    start();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        setPlainValue ("dialToneOn", 1.0f);
        dispatchMessages (50);
        run (blockSize, { { 0, noteOn (61) } });
        dispatchMessages (50);
        EXPECT_EQ (plainValue ("dialToneOn"), 0.0f);
        run (blockSize, { { 0, noteOff (61) } });
    }
}

// With "Keep tone on" chosen, keys are mixed over the dial tone and it stays on.
TEST_F (DialToneTest, KeepToneOnLeavesItUnderTheKeys)
{
    start();
    processor->setKeepDialToneOn (true);
    switchOn();

    HostListener host;
    processor->addListener (&host);

    processor->maybeDisableDialToneForKeypress();
    processor->triggerDtmfKey (5, true, kKeyVelocity);
    run (samples (50.0), { { 0, noteOn (76) } });
    dispatchMessages();
    const auto c = run (samples (200.0));
    processor->removeListener (&host);

    EXPECT_EQ (plainValue ("dialToneOn"), 1.0f);
    EXPECT_EQ (hostChangesOfDialTone (host), 0);
    EXPECT_FALSE (ProcessorInspector::dialToneDisablePending (*processor));
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (level (c, 350.0, ch), kDialSine, 0.002);
        EXPECT_NEAR (level (c, 440.0, ch), kDialSine, 0.002);
        EXPECT_NEAR (level (c, 770.0, ch), kKeySine, 0.005);
        EXPECT_NEAR (level (c, 1336.0, ch), kKeySine, 0.005);
    }
}

// Many note-ons before the message thread runs make one switch-off request.
TEST_F (DialToneTest, SeveralNoteOnsQueueOneSwitchOff)
{
    start();
    switchOn();

    HostListener host;
    processor->addListener (&host);

    processor->triggerDtmfKey (1, true, 1.0f);
    run (blockSize, { { 0, noteOn (62) }, { 100, noteOn (63) }, { 200, noteOn (76) } });
    EXPECT_TRUE (ProcessorInspector::dialToneDisablePending (*processor));
    processor->maybeDisableDialToneForKeypress();
    run (blockSize, { { 50, noteOn (64) } });

    dispatchMessages();
    processor->removeListener (&host);

    EXPECT_EQ (plainValue ("dialToneOn"), 0.0f);
    EXPECT_EQ (hostChangesOfDialTone (host), 1);
    EXPECT_FALSE (ProcessorInspector::dialToneDisablePending (*processor));
}
} // namespace velatone::test
