/*
 * Follows a MIDI message from the audio block to a parameter and on to the host. A test arms
 * learning for a parameter ID, the next controller or note rendered becomes its mapping, and later
 * messages that match move the parameter. The audio side only queues those changes, so
 * `dispatchMessages` has to run after `send` before a value or a host notification can be checked.
 * Mappings are kept oldest first, one for each parameter, and they can also arrive through a
 * restored state.
 */
#include "support/saved_state.h"
#include "support/test_helpers.h"

namespace velatone::test
{
namespace
{
    // Starts each test with a prepared processor that has already rendered one empty block.
    class MidiLearnTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
            renderBlock();
        }

        // Places the messages at samples 0, 1, 2 and so on, which fixes their order within a
        // single block, and returns the buffer as the processor left it.
        juce::MidiBuffer send (std::initializer_list<juce::MidiMessage> messages)
        {
            juce::MidiBuffer midi;
            int position = 0;
            for (const auto& m : messages)
                midi.addEvent (m, position++);
            renderBlock (midi);
            return midi;
        }

        // Arms learning, renders one example and checks that this ended it. A failed ASSERT
        // returns from this helper only, so the calling test carries on.
        void learn (const char* id, const juce::MidiMessage& example)
        {
            processor->beginMidiLearn (id);
            ASSERT_TRUE (processor->isMidiLearnActive());
            send ({ example });
            ASSERT_FALSE (processor->isMidiLearnActive());
        }

        static juce::MidiMessage cc (int channel, int number, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); }
    };
} // namespace

TEST_F (MidiLearnTest, LearnedControllerAnswersOnItsChannelAndTellsTheHost)
{
    learn ("noiseAmount", cc (3, 7, 0));
    Processor::MidiMapping mapping;
    ASSERT_TRUE (processor->getMidiMappingForParam ("noiseAmount", mapping));
    EXPECT_EQ (mapping.cc, 7);
    EXPECT_EQ (mapping.channel, 3);
    EXPECT_FALSE (mapping.note);
    // The target keeps its name once learning is over; `isMidiLearnActive` is what tells whether
    // learning is still waiting.
    EXPECT_EQ (processor->midiLearnTarget(), "noiseAmount");

    HostListener host;
    processor->addListener (&host);

    send ({ cc (4, 7, 127) });
    dispatchMessages();
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.0f) << "another channel does nothing";

    send ({ cc (3, 7, 127) });
    dispatchMessages();
    // The controller spans the parameter's whole range, so 127 lands on the top of `noiseAmount`,
    // 0.1.
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.1f);
    EXPECT_TRUE (host.sawParameter (*processor, "noiseAmount"));
    // The listener is a local object and must be removed before it is destroyed.
    processor->removeListener (&host);
}

// Learning always records the channel; only a saved state can hold a mapping
// on channel 0, which answers the controller on every channel.
TEST_F (MidiLearnTest, ARestoredMappingOnChannelZeroAnswersEveryChannel)
{
    learn ("noiseAmount", cc (3, 7, 0));
    auto state = decode (saveState (*processor));
    // A `ValueTree` is a handle to shared data, so setting a property on this child also changes
    // `state`, which is compressed below.
    auto mapping = state.getChildWithName ("MIDI_MAPPINGS").getChild (0);
    // Confirms that the child found is the mapping just learned; a missing child would give an
    // empty string.
    ASSERT_EQ (mapping.getProperty ("channel").toString(), "3");
    mapping.setProperty ("channel", 0, nullptr);
    restore (*processor, compress (state));

    // Takes the first channel, the last and one between. Value 64 should give 0.1 x 64/127, about
    // 0.0504, and the tolerance of 0.001 is two of the parameter's 0.0005 steps.
    for (const auto& [channel, value] : { std::pair { 1, 64 }, std::pair { 16, 127 }, std::pair { 9, 0 } })
    {
        send ({ cc (channel, 7, value) });
        dispatchMessages();
        EXPECT_NEAR (plainValue ("noiseAmount"), 0.1f * (float) value / 127.0f, 0.001f) << "channel " << channel;
    }
}

TEST_F (MidiLearnTest, LearnedNoteTogglesAnOnOffParameterAndIsUsedUp)
{
    // Does without `learn` because the output of the learning block itself is examined.
    processor->beginMidiLearn ("arpEnabled");
    const auto out = send ({ juce::MidiMessage::noteOn (1, 64, 1.0f) });
    EXPECT_TRUE (out.isEmpty()) << "the learning note does not sound";

    std::vector<float> seen;
    for (const auto& m : { juce::MidiMessage::noteOn (1, 64, 1.0f), juce::MidiMessage::noteOff (1, 64),
                           juce::MidiMessage::noteOn (1, 64, 0.5f), juce::MidiMessage::noteOff (1, 64) })
    {
        send ({ m });
        dispatchMessages();
        seen.push_back (plainValue ("arpEnabled"));
    }
    // The first note-on switches the parameter on and the second, at half velocity, switches it
    // off. The note-offs change nothing.
    EXPECT_EQ (seen, (std::vector<float> { 1.0f, 1.0f, 0.0f, 0.0f }));
}

TEST_F (MidiLearnTest, ControllerOnAnOnOffParameterTogglesOnEachRiseThroughTheMiddle)
{
    // Learning with value 0 leaves the controller below the middle, ready for a first rise.
    learn ("phoneFilterOn", cc (1, 20, 0));
    std::vector<float> seen;
    for (const auto value : { 10, 90, 100, 20, 70 })
    {
        send ({ cc (1, 20, value) });
        dispatchMessages();
        seen.push_back (plainValue ("phoneFilterOn"));
    }
    // 10 stays low, 90 rises through the middle and switches on, 100 is no new rise, 20 only
    // falls, and 70 rises again and switches off.
    EXPECT_EQ (seen, (std::vector<float> { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f }));
}

TEST_F (MidiLearnTest, NoteMappedToAContinuousParameterFollowsVelocity)
{
    learn ("saturationAmount", juce::MidiMessage::noteOn (1, 50, 1.0f));

    struct Case
    {
        juce::MidiMessage message;
        float expected;
    };
    // The `juce::uint8` casts choose the overload that takes velocity as 0 to 127 instead of 0 to
    // 1. Velocity 64 gives 64/127, about 0.504, and the note-off brings the value back to 0.
    for (const auto& c : { Case { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 127), 1.0f },
                           Case { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 64), 0.504f },
                           Case { juce::MidiMessage::noteOff (1, 50), 0.0f } })
    {
        send ({ c.message });
        dispatchMessages();
        EXPECT_NEAR (plainValue ("saturationAmount"), c.expected, 0.001f) << c.message.getDescription();
    }
}

TEST_F (MidiLearnTest, LearningWaitsForAControllerOrANote)
{
    processor->beginMidiLearn ("stereoWidthPct");
    send ({ juce::MidiMessage::pitchWheel (1, 100), juce::MidiMessage::programChange (1, 2) });
    EXPECT_TRUE (processor->isMidiLearnActive());
    Processor::MidiMapping mapping;
    EXPECT_FALSE (processor->getMidiMappingForParam ("stereoWidthPct", mapping));

    processor->cancelMidiLearn();
    // A controller that would have ended the learning now leaves no mapping, since learning was
    // cancelled.
    send ({ cc (1, 30, 5) });
    EXPECT_FALSE (processor->getMidiMappingForParam ("stereoWidthPct", mapping));
}

TEST_F (MidiLearnTest, OneMappingPerParameterAndAtMostSixtyFour)
{
    learn ("noiseAmount", cc (1, 7, 0));
    learn ("noiseAmount", cc (1, 8, 0));
    auto mappings = processor->getMidiMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].cc, 8);

    // Two parameters on one controller both follow it.
    learn ("saturationAmount", cc (1, 8, 0));
    send ({ cc (1, 8, 127) });
    dispatchMessages();
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.1f);
    EXPECT_FLOAT_EQ (plainValue ("saturationAmount"), 1.0f);

    // Sixty-four more parameters (any IDs may be learned) push the oldest out.
    for (int i = 0; i < 63; ++i)
        learn (("custom" + juce::String (i)).toRawUTF8(), cc (2, i, 0));
    // `noiseAmount`, `saturationAmount` and 63 new IDs make 65 mappings, one over the limit. The
    // oldest, `noiseAmount`, has gone, so `saturationAmount` stands first.
    mappings = processor->getMidiMappings();
    ASSERT_EQ (mappings.size(), 64u);
    EXPECT_EQ (mappings.front().param, "saturationAmount");
    EXPECT_EQ (mappings.back().param, "custom62");

    processor->clearMidiMapping ("saturationAmount");
    EXPECT_EQ (processor->getMidiMappings().size(), 63u);
}

// With the message thread stalled, updates beyond the queue's 127 are lost and
// the audio thread carries on without waiting.
TEST_F (MidiLearnTest, StalledMessageThreadLosesUpdatesWithoutBlockingAudio)
{
    learn ("stereoWidthPct", cc (1, 40, 0));

    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
        midi.addEvent (cc (1, 40, i < 127 ? 0 : 127), i);
    // All 200 updates are rendered in one block with no dispatch in between, which plays the part
    // of the stalled message thread.
    renderBlock (midi);

    dispatchMessages();
    // The 127 zeros fill the queue. Had a later update found room, the width would have ended at
    // 200.
    EXPECT_FLOAT_EQ (plainValue ("stereoWidthPct"), 0.0f) << "the last 73 updates (127s) were dropped";

    send ({ cc (1, 40, 127) });
    dispatchMessages();
    EXPECT_FLOAT_EQ (plainValue ("stereoWidthPct"), 200.0f) << "the queue works again once drained";
}

// Controllers 71 and 74 change the sound, and the host hears of it as of any
// other change of those parameters.
TEST_F (MidiLearnTest, FixedControllersReachTheSoundAndTheHost)
{
    HostListener host;
    processor->addListener (&host);
    // No learning comes before this: the two controllers work without a mapping. Both values move
    // their parameter away from its default, 0 for the saturation and 1 for the filter mix.
    send ({ cc (1, 74, 127), cc (1, 71, 0) });
    dispatchMessages();
    processor->removeListener (&host);

    EXPECT_FLOAT_EQ (plainValue ("saturationAmount"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue ("phoneFilterMix"), 0.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "saturationAmount"));
    EXPECT_TRUE (host.sawParameter (*processor, "phoneFilterMix"));

    // The next blocks saturate: a quiet key comes out far louder than its 0.05 peak.
    setPlainValue ("outputGain", 1.0f);
    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 4) });
    for (int i = 0; i < 20; ++i)
        renderBlock();
    // The limit is three times the unsaturated peak, measured on the first channel of the last
    // block.
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.15f);
}
} // namespace velatone::test
