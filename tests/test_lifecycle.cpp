/*
 * Drives a whole processor the way a host does, through bus queries, prepare, rendered blocks and
 * `releaseResources`, and checks the audio and MIDI that come back. The processor rewrites the
 * MIDI buffer in place, so a test passes its input to `renderBlock` and then reads the output from
 * the same object, often through `notesIn`. Keypad presses and releases take another way in: they
 * are queued by `triggerDtmfKey` and take effect in a later block. The last test keeps one thread
 * in `processBlock` while the main thread makes the editor's calls.
 */
#include "support/test_helpers.h"

#include <cmath>
#include <thread>

namespace velatone::test
{
namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // Gives the layout one output bus and no input bus, the same counts the processor reports, so
    // the channel set alone decides whether it is accepted.
    Layout outputLayout (const juce::AudioChannelSet& set)
    {
        Layout layout;
        layout.outputBuses.add (set);
        return layout;
    }

    struct MidiOut
    {
        int samplePosition;
        bool isNoteOn;
        int note;
        int channel;
    };

    // Flattens the buffer, in order of sample position, into records that tests can index. A
    // message that is not a note fails the test but is still recorded, so it also upsets the size
    // check that follows.
    std::vector<MidiOut> notesIn (const juce::MidiBuffer& midi)
    {
        std::vector<MidiOut> result;
        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();
            EXPECT_TRUE (m.isNoteOnOrOff()) << m.getDescription();
            // `isNoteOn()` is false for a note-on with velocity 0, which JUCE treats as a
            // note-off, so both forms of release read the same here.
            result.push_back ({ metadata.samplePosition, m.isNoteOn(), m.getNoteNumber(), m.getChannel() });
        }
        return result;
    }

    // Takes the largest absolute sample over all channels, so a tone in either channel counts.
    float peak (const juce::AudioBuffer<float>& b)
    {
        return b.getMagnitude (0, b.getNumSamples());
    }
} // namespace

TEST_F (ProcessorTest, AnswersTheHostsPlainQuestions)
{
    EXPECT_EQ (processor->getName(), "Velatone");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->hasEditor());

    EXPECT_EQ (processor->getBusCount (true), 0);
    // Stops the test on a wrong count, because the bus fetched next is dereferenced without a
    // check.
    ASSERT_EQ (processor->getBusCount (false), 1);
    auto* out = processor->getBus (false, 0);
    EXPECT_EQ (out->getName(), "Output");
    EXPECT_EQ (out->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (out->isEnabled());
}

// The effects chain is built for one or two channels.
TEST_F (ProcessorTest, AcceptsMonoAndStereoOutputsOnly)
{
    EXPECT_TRUE (processor->checkBusesLayoutSupported (outputLayout (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (outputLayout (juce::AudioChannelSet::stereo())));
    // A disabled set has no channels, so this asks for the only output to be switched off.
    EXPECT_FALSE (processor->checkBusesLayoutSupported (outputLayout (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (outputLayout (juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (outputLayout (juce::AudioChannelSet::quadraphonic())));
}

// The MIDI output carries the notes the voices play, on the arpeggiator's
// channel, and nothing else the input held.
TEST_F (ProcessorTest, MidiOutputCarriesOnlyThePlayedNotes)
{
    // Differs from the input's channel 3, so a note passed through with its old channel would be
    // noticed.
    setPlainValue ("arpMidiChannel", 5.0f);
    prepare();
    renderBlock();

    juce::MidiBuffer midi;
    // Each event has a sample position of its own, so the 10 and 40 expected below can only belong
    // to the note-on and the note-off.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (3, 9000), 20);
    midi.addEvent (juce::MidiMessage::programChange (3, 0), 30);
    midi.addEvent (juce::MidiMessage::channelPressureChange (3, 20), 35);
    midi.addEvent (juce::MidiMessage::noteOff (3, 64), 40);
    renderBlock (midi);

    const auto out = notesIn (midi);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].samplePosition, 10);
    EXPECT_TRUE (out[0].isNoteOn);
    EXPECT_EQ (out[0].note, 64);
    EXPECT_EQ (out[0].channel, 5);
    EXPECT_EQ (out[1].samplePosition, 40);
    EXPECT_FALSE (out[1].isNoteOn);
    EXPECT_EQ (out[1].channel, 5);
}

TEST_F (ProcessorTest, EventsBeyondTheListCapacityAreDropped)
{
    prepare();
    renderBlock();

    juce::MidiBuffer midi;
    // Stops one short of the capacity: with 2048 places it adds 2047 controllers. They all sit at
    // sample 0, so they stay ahead of the notes at samples 1, 2 and 3.
    for (int i = 0; i < Processor::kMaxEvents - 1; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, i % 128), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 1); // the 2048th event: kept
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, 1.0f), 2); // the 2049th: dropped
    // Adds 3000 - 2048 - 1 = 951 events, and 2047 + 1 + 1 + 951 makes 3000.
    for (int i = 0; i < 3000 - Processor::kMaxEvents - 1; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), 3);
    // Shows that the JUCE buffer itself took everything, so the loss seen below happens inside the
    // processor.
    ASSERT_EQ (midi.getNumEvents(), 3000);

    renderBlock (midi);
    EXPECT_EQ (ProcessorInspector::eventCount (*processor), (size_t) Processor::kMaxEvents);

    const auto out = notesIn (midi);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].note, 60);
    EXPECT_EQ (out[0].samplePosition, 1);
}

TEST_F (ProcessorTest, SysexAndMalformedInputAreIgnored)
{
    prepare();
    renderBlock();

    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    // Data bytes with the top bit set, as some hosts pass them on unchecked: no
    // note or controller above 127 is played, held or learned.
    const juce::uint8 badNoteOff[] = { 0x80, 0x87, 0x40 };
    // 0xc8 is 200 and the note number 0x87 above is 135, both past the 127 a data byte may hold.
    const juce::uint8 badController[] = { 0xb0, 0xc8, 0x7f };
    midi.addEvent (badNoteOff, 3, 1);
    midi.addEvent (badController, 3, 2);
    // Learning is armed before the block, so the bad controller has its chance to become a
    // mapping; the empty list below shows it was not taken.
    processor->beginMidiLearn ("noiseAmount");
    renderBlock (midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (processor->getMidiMappings().empty());
    // Without this, learning would still be waiting and would take note 60 below as its control
    // instead of letting it sound.
    processor->cancelMidiLearn();

    midi.clear();
    midi.addEvent (sysex, (int) sizeof (sysex), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 5);
    renderBlock (midi);

    const auto out = notesIn (midi);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].note, 60);
}

TEST_F (ProcessorTest, ReleaseResourcesLetsTonesFadeWithTheirRelease)
{
    setPlainValue ("releaseMs", 50.0f);
    // 480 samples at 48 kHz make each block 10 ms long, which the block counts below rely on.
    prepare (48000.0, 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    renderBlock (midi);
    renderBlock();
    // The fade checks mean nothing unless the tone is sounding first.
    ASSERT_GT (peak (buffer), 0.5f);

    // No note-off is sent in this test, so this call alone has to start the release. Blocks are
    // rendered afterwards without another prepare.
    processor->releaseResources();

    // 50 ms is five blocks of 10 ms: the tone is still heard in the first and gone after.
    renderBlock();
    EXPECT_GT (peak (buffer), 0.1f);
    // With the block above this makes six, or 60 ms, which is past the 50 ms release. `peak` then
    // reads only the last of them.
    for (int i = 0; i < 5; ++i)
        renderBlock();
    EXPECT_LT (peak (buffer), 1.0e-4f);
}

// A key released on the keypad just before the host prepares again (a new
// block size, say) still ends its tone: nothing queued is thrown away.
TEST_F (ProcessorTest, AKeyReleaseQueuedBeforeAPrepareIsKept)
{
    prepare (48000.0, 480);
    processor->triggerDtmfKey (4, true, 1.0f);
    renderBlock();
    renderBlock();
    ASSERT_TRUE (processor->isKeyActive (4));

    // No block runs between this call and the prepare, so the release is still queued when the
    // block size changes.
    processor->triggerDtmfKey (4, false, 0.0f);
    prepare (48000.0, 256);
    juce::MidiBuffer midi;
    // The buffer goes in empty, so the single note-off found in it must come from the queued key
    // release.
    renderBlock (midi);
    EXPECT_EQ (midi.getNumEvents(), 1);
    for (const auto metadata : midi)
        EXPECT_TRUE (metadata.getMessage().isNoteOff());
    // Twenty blocks of 256 samples are about 107 ms, ample for the default release of 10 ms.
    for (int i = 0; i < 20; ++i)
        renderBlock();
    EXPECT_FALSE (processor->isKeyActive (4));
    EXPECT_LT (peak (buffer), 1.0e-4f);
}

// Any block size, including ones larger than announced, renders finite audio.
TEST_F (ProcessorTest, OddBlockSizesRenderFiniteAudio)
{
    prepare (44100.0, 64);
    renderBlock();

    // Covers the shortest block, the announced 64, an empty block and one four times larger than
    // announced.
    for (const auto n : { 1, 17, 64, 0, 256 })
    {
        SCOPED_TRACE (n);
        juce::MidiBuffer midi;
        // Sample 0 lies inside each of these blocks except the empty one, where the event is
        // already past the end.
        midi.addEvent (juce::MidiMessage::noteOn (1, 65, 1.0f), 0);
        renderBlock (midi, n);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
} // namespace velatone::test

namespace velatone::test
{
// The editor's and host's calls arrive on the message thread while blocks are
// rendered on the audio thread; the thread sanitizer build watches this.
TEST_F (ProcessorTest, MessageThreadCallsWhileAudioRunsStaySafe)
{
    prepare (48000.0, 128);
    renderBlock();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // The lambda holds references to `stop` and `blocks`, so the thread must be joined before they
    // go out of scope. It has its own audio and MIDI buffers, which leaves the processor as the
    // object under test that both threads use.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> audioBuffer (2, 128);
                           juce::MidiBuffer midi;
                           // Reserves room up front so that adding events in the loop need not
                           // allocate.
                           midi.ensureSize (4096);
                           int n = 0;
                           while (! stop.load())
                           {
                               midi.clear();
                               // Programs change every 7th block and controller 74 moves every
                               // 5th, so every 35th block carries both.
                               if (n % 7 == 0)
                                   midi.addEvent (juce::MidiMessage::programChange (1, n % 4), 3);
                               if (n % 5 == 0)
                                   midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, n % 128), 9);
                               processor->processBlock (audioBuffer, midi);
                               ++n;
                               blocks.store (n);
                           } });

    // Keep fatal assertions out of this loop: one would return before the join, and destroying a
    // joinable `std::thread` ends the program.
    for (int i = 0; i < 200; ++i)
    {
        processor->triggerDtmfKey (i % 16, true, 1.0f);
        processor->triggerDtmfKey (i % 16, false, 0.0f);
        // `i` is a multiple of 10 here, so `i % 4` gives only programs 0 and 2.
        if (i % 10 == 0)
            processor->setCurrentProgram (i % 4);
        if (i % 13 == 0)
            setPlainValue ("dialToneOn", 1.0f);
        processor->setKeepDialToneOn (i % 2 == 0);
        (void) processor->isKeyActive (i % 16);
        // Only the loop's turn: the running audio thread leaves new requests all the time.
        test::dispatchMessages (1);
    }

    stop.store (true);
    audio.join();
    // The counter is stored after `processBlock` returns, so this shows that at least one block
    // was completed.
    EXPECT_GT (blocks.load(), 0);
}
} // namespace velatone::test
