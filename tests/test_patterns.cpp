#include "support/saved_state.h"
#include "support/tone_test.h"

#include "sequencer/pattern_store.h"

#include <string>
#include <vector>

namespace velatone::test
{
namespace
{
    using Lines = std::vector<std::string>;

    constexpr float kVelocityTolerance = 1.0e-6f;

    class PatternTest : public ToneTest
    {
    protected:
        void SetUp() override
        {
            ToneTest::SetUp();
            start();
        }

        /** Renders one block, in which the audio thread brings the slot and length into line. */
        void block() { run (blockSize); }

        void setLength (int length)
        {
            setPlainValue ("arpPatternLength", (float) length);
            block();
        }

        void setSlot (int slot)
        {
            setPlainValue ("arpPatternSlot", (float) slot);
            block();
            // The audio thread leaves the telling of the host to the message thread's poll.
            processor->deliverAudioThreadRequests();
        }

        /** What the length control shows, read back through its normalised value. */
        float shownLength() const
        {
            auto& p = param ("arpPatternLength");
            return p.convertFrom0to1 (p.getValue());
        }

        std::vector<float> velocities (int slot) const
        {
            const auto s = processor->getArpSlot (slot);
            std::vector<float> result;
            for (int i = 0; i < s.arpStepCount; ++i)
                result.push_back (s.arpSteps[(size_t) i].velocity);
            return result;
        }
    };

    void expectVelocities (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], kVelocityTolerance) << "step " << i;
    }

    juce::MidiBuffer notesAt (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& [sample, message] : events)
            midi.addEvent (message, sample);
        return midi;
    }
} // namespace

// A fresh instrument holds the number 5551234 in slot 0; the other slots are
// empty, and every slot may hold eight steps.
TEST_F (PatternTest, StartsWithTheDefaultNumberInSlotZero)
{
    EXPECT_EQ (processor->getArpPhoneNumber(), "5551234");
    EXPECT_EQ (processor->getActiveSlot(), 0);

    const auto slot = processor->getArpSlot (0);
    ASSERT_EQ (slot.arpStepCount, 7);
    const std::vector<int> keys { 5, 5, 5, 0, 1, 2, 4 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (slot.arpSteps[(size_t) i].keyIndex, keys[(size_t) i]);
        EXPECT_FLOAT_EQ (slot.arpSteps[(size_t) i].velocity, 1.0f);
    }

    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (processor->getArpSlot (s).arpSlotLength, 8) << "slot " << s;
        if (s > 0)
        {
            EXPECT_EQ (processor->getArpSlot (s).arpStepCount, 0) << "slot " << s;
        }
    }
    EXPECT_FLOAT_EQ (shownLength(), 8.0f);
}

// Whatever is typed or pasted, the slot keeps a canonical number: keys in upper
// case, "." for rests and spaces, "_" for a tie to the latest key, everything
// else dropped, and nothing beyond the slot's length.
TEST_F (PatternTest, ParsesNumbersIntoCanonicalSteps)
{
    struct Case
    {
        const char* input; // UTF-8
        int length;
        const char* text;
        std::vector<int> keys; // -1 for a rest
    };

    const std::vector<Case> cases {
        { "(555) 123-4567", 16, "555.1234567", { 5, 5, 5, -1, 0, 1, 2, 4, 5, 6, 8 } },
        { "+1 (555) 0199", 16, "1.555.0199", { 0, -1, 5, 5, 5, -1, 13, 0, 10, 10 } },
        { "+1 (555) 0199", 8, "1.555.01", { 0, -1, 5, 5, 5, -1, 13, 0 } },
        { "555-1234", 8, "5551234", { 5, 5, 5, 0, 1, 2, 4 } },
        { "123456789", 8, "12345678", { 0, 1, 2, 4, 5, 6, 8, 9 } },
        { "a#b*", 8, "A#B*", { 3, 14, 7, 12 } },
        { "cD0", 8, "CD0", { 11, 15, 13 } },
        { "_12", 8, ".12", { -1, 0, 1 } },
        { "5._", 8, "5._", { 5, -1, 5 } },
        { "9-_ _", 8, "9_._", { 10, 10, -1, 10 } },
        { "5xE\xc3\xa9#", 8, "5#", { 5, 14 } },
        { "12", 1, "1", { 0 } },
        { "", 8, "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("input \"") + c.input + "\" at length " + std::to_string (c.length));
        setLength (c.length);
        processor->setArpPhoneNumber (juce::String::fromUTF8 (c.input));

        EXPECT_EQ (processor->getArpPhoneNumber(), juce::String (c.text));

        const auto slot = processor->getArpSlot (0);
        const auto count = (int) c.keys.size();
        ASSERT_EQ (slot.arpStepCount, count);
        EXPECT_EQ (slot.arpSlotLength, c.length);

        for (int i = 0; i < count; ++i)
        {
            const auto& step = slot.arpSteps[(size_t) i];
            const auto label = c.text[i];
            EXPECT_EQ (step.keyIndex, c.keys[(size_t) i]) << "step " << i;
            EXPECT_EQ (step.label, label) << "step " << i;
            EXPECT_EQ (step.isRest, label == '.') << "step " << i;
            EXPECT_EQ (step.isTie, label == '_') << "step " << i;
            EXPECT_FLOAT_EQ (step.velocity, 1.0f) << "step " << i;
        }

        EXPECT_EQ (slot.arpText[(size_t) count], '\0');
        for (int i = count; i < ArpSlot::kMaxSteps; ++i)
        {
            const auto& step = slot.arpSteps[(size_t) i];
            EXPECT_TRUE (step.keyIndex == -1 && ! step.isRest && ! step.isTie && step.label == '\0')
                << "step " << i << " left over";
            EXPECT_FLOAT_EQ (step.velocity, 1.0f) << "step " << i << " left over";
        }
    }
}

// The keypad's sixteen labels read back as their own keys, letters in either
// case; everything that is not a key character has none.
TEST_F (PatternTest, KeyCharactersMapToTheKeypadLayout)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (processor->parseDigitToKeyIndex ((juce::juce_wchar) dtmf::kLabels[(size_t) k][0]), k) << dtmf::kLabels[(size_t) k];

    EXPECT_EQ (processor->parseDigitToKeyIndex ('a'), 3);
    EXPECT_EQ (processor->parseDigitToKeyIndex ('b'), 7);
    EXPECT_EQ (processor->parseDigitToKeyIndex ('c'), 11);
    EXPECT_EQ (processor->parseDigitToKeyIndex ('d'), 15);

    for (const juce::juce_wchar c : { L'.', L'_', L' ', L'-', L'+', L'E', L'e', L'x', L'\u00e9', L'\0' })
        EXPECT_EQ (processor->parseDigitToKeyIndex (c), -1) << (int) c;
}

// A restored slot takes its velocity list by step position, rests included; a
// missing token is full velocity, a token that is no number is silence, and
// values are clamped. The stored length applies before the pattern is read.
// One press on the number pad afterwards sets every step back to full velocity.
TEST_F (PatternTest, RestoredVelocitiesApplyByPositionUntilTheNumberPadRetypes)
{
    juce::ValueTree arp ("ARP");
    arp.setProperty ("activeSlot", 0, nullptr);
    arp.setProperty ("pattern0", "5.5", nullptr);
    arp.setProperty ("length0", 8, nullptr);
    arp.setProperty ("velocities0", "127,64", nullptr);
    arp.setProperty ("pattern1", "1234", nullptr);
    arp.setProperty ("length1", 16, nullptr);
    arp.setProperty ("velocities1", " 30 ,abc,200,-5", nullptr);
    arp.setProperty ("pattern2", "123456789", nullptr);
    arp.setProperty ("length2", 4, nullptr);

    const auto state = savedStateWithArp (arp);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (processor->getArpPhoneNumber(), "5.5");
    expectVelocities (velocities (0), { 1.0f, 64.0f / 127.0f, 1.0f });
    expectVelocities (velocities (1), { 30.0f / 127.0f, 0.0f, 1.0f, 0.0f });
    EXPECT_EQ (processor->getArpSlot (2).text(), "1234");
    EXPECT_EQ (processor->getArpSlot (2).arpSlotLength, 4);
    expectVelocities (velocities (2), { 1.0f, 1.0f, 1.0f, 1.0f });
    EXPECT_EQ (processor->getArpSlot (3).arpStepCount, 0);

    // A block in between: the audio thread must not hand its older copy back.
    block();
    EXPECT_EQ (processor->getArpPhoneNumber(), "5.5");
    expectVelocities (velocities (0), { 1.0f, 64.0f / 127.0f, 1.0f });

    processor->setArpPhoneNumber (processor->getArpPhoneNumber() + "7");
    EXPECT_EQ (processor->getArpPhoneNumber(), "5.57");
    expectVelocities (velocities (0), { 1.0f, 1.0f, 1.0f, 1.0f });
}

// With recording on, keys played from MIDI and from the keypad are appended with
// their velocities; notes outside the sixteen keys and note-offs are not. The
// recorded steps reach the editor's view after the block.
TEST_F (PatternTest, RecordsKeysFromMidiAndKeypad)
{
    HostListener host;
    processor->addListener (&host);
    processor->clearArpPattern();
    processor->startArpRecording();
    processor->removeListener (&host);
    EXPECT_FLOAT_EQ (plainValue ("arpRecord"), 1.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "arpRecord"));

    auto midi = notesAt ({ { 10, noteOn (65, 100) },
                           { 20, noteOff (65) },
                           { 30, noteOn (74, 64) },
                           { 40, noteOn (76, 100) },    // one above the sixteen keys
                           { 50, noteOn (59, 100) } }); // one below
    renderBlock (midi);
    EXPECT_EQ (processor->getArpPhoneNumber(), "5#");

    processor->triggerDtmfKey (3, true, 1.0f);
    processor->triggerDtmfKey (3, false, 0.0f);
    block();
    EXPECT_EQ (processor->getArpPhoneNumber(), "5#A");
    expectVelocities (velocities (0), { 100.0f / 127.0f, 64.0f / 127.0f, 1.0f });

    processor->stopArpRecording();
    EXPECT_FLOAT_EQ (plainValue ("arpRecord"), 0.0f);
    processor->triggerDtmfKey (0, true, 1.0f);
    block();
    EXPECT_EQ (processor->getArpPhoneNumber(), "5#A");
}

// A full slot takes no more keys, neither recorded nor typed; retyping it on the
// number pad gives the recorded step full velocity again.
TEST_F (PatternTest, AFullSlotIgnoresFurtherKeys)
{
    setPlainValue ("arpRecord", 1.0f);
    auto midi = notesAt ({ { 0, noteOn (74, 40) }, { 100, noteOn (63, 100) }, { 200, noteOn (67, 100) } });
    renderBlock (midi);
    EXPECT_EQ (processor->getArpPhoneNumber(), "5551234#");
    expectVelocities (velocities (0), { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 40.0f / 127.0f });

    processor->triggerDtmfKey (0, true, 1.0f);
    block();
    EXPECT_EQ (processor->getArpPhoneNumber(), "5551234#");

    processor->setArpPhoneNumber (processor->getArpPhoneNumber() + "9");
    EXPECT_EQ (processor->getArpPhoneNumber(), "5551234#");
    expectVelocities (velocities (0), std::vector<float> (8, 1.0f));
}

// Turning the length down cuts the pattern at once; turning it up again leaves
// the cut steps lost but makes room for new ones.
TEST_F (PatternTest, LoweringTheLengthCutsThePatternForGood)
{
    setLength (3);
    EXPECT_EQ (processor->getArpPhoneNumber(), "555");
    EXPECT_EQ (processor->getArpSlot (0).arpSlotLength, 3);

    setLength (8);
    EXPECT_EQ (processor->getArpPhoneNumber(), "555");
    EXPECT_EQ (processor->getArpSlot (0).arpSlotLength, 8);

    processor->setArpPhoneNumber ("555123456");
    EXPECT_EQ (processor->getArpPhoneNumber(), "55512345");
}

// Each slot keeps its own length: choosing a slot shows its length on the length
// control (without telling the host, which did not ask for it) and restarts the
// sequencer on that slot's first step.
TEST_F (PatternTest, SwitchingSlotsKeepsEachSlotsLengthAndRestarts)
{
    setLength (3);

    setSlot (2);
    EXPECT_EQ (processor->getActiveSlot(), 2);
    EXPECT_FLOAT_EQ (shownLength(), 8.0f);
    EXPECT_FLOAT_EQ (plainValue ("arpPatternLength"), 8.0f);
    setLength (5);
    processor->setArpPhoneNumber ("#*0D123");
    EXPECT_EQ (processor->getArpPhoneNumber(), "#*0D1");

    HostListener host;
    processor->addListener (&host);
    setSlot (0);
    processor->removeListener (&host);
    EXPECT_EQ (processor->getActiveSlot(), 0);
    EXPECT_EQ (processor->getArpPhoneNumber(), "555");
    EXPECT_FLOAT_EQ (shownLength(), 3.0f);
    EXPECT_FLOAT_EQ (plainValue ("arpPatternLength"), 3.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "arpPatternLength")) << "the host's copy follows the slot";
    EXPECT_EQ (processor->getArpSlot (2).arpSlotLength, 5);

    // Slot 0 plays; halfway through its second step slot 2 is chosen, and its
    // first key sounds at the start of the next block.
    setPlainValue ("arpGatePct", 50.0f);
    setPlainValue ("arpLatch", 1.0f);
    setPlainValue ("arpEnabled", 1.0f);
    const auto before = run (18000);
    EXPECT_EQ (before.notes(), (Lines { "on 65 @0", "off 65 @5999", "off 65 @12000", "on 65 @12000", "off 65 @17999" }));

    setPlainValue ("arpPatternSlot", 2.0f);
    const auto after = run (12000);
    EXPECT_EQ (after.notes(), (Lines { "on 74 @0", "off 74 @5999" }));
    EXPECT_EQ (processor->getActiveSlot(), 2);
    processor->deliverAudioThreadRequests();
    EXPECT_FLOAT_EQ (shownLength(), 5.0f);
}
// The store's hand-over in both directions: the audio side plays an edit only
// once it has taken it, publishes what it recorded, and loses to an edit the
// message side made to the same slot in the meantime; other slots still publish.
TEST (PatternStore, TheNewerEditWinsOverAnUnpublishedRecording)
{
    sequencer::PatternStore store;
    store.setNumber (0, "12", nullptr);
    store.setNumber (1, "34", nullptr);
    EXPECT_EQ (store.playing (0).text(), "") << "not yet taken by the audio side";

    EXPECT_FALSE (store.takeEdits()) << "no restart was asked for";
    EXPECT_EQ (store.playing (0).text(), "12");

    store.record (0, 5, 0.5f);
    store.record (1, patterns::parseDigitToKeyIndex ('9'), 0.5f);
    store.setNumber (0, "7", nullptr);
    store.requestRestart();
    store.publish();

    EXPECT_EQ (store.slot (0).text(), "7") << "the message side's newer edit";
    EXPECT_EQ (store.slot (1).text(), "349") << "the recording of a slot nobody edited";
    EXPECT_FLOAT_EQ (store.slot (1).arpSteps[2].velocity, 0.5f);

    EXPECT_TRUE (store.takeEdits());
    EXPECT_FALSE (store.takeEdits()) << "a restart is asked for once";
    EXPECT_EQ (store.playing (0).text(), "7");
}
} // namespace velatone::test
