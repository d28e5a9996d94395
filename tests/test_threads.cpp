#include "support/saved_state.h"
#include "support/test_helpers.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace velatone::test
{
namespace
{
    const juce::String kKeyCharacters ("0123456789ABCD*#");

    /** True for a text the pattern storage may hold: key characters in upper case,
        rests, and ties that follow a key, no longer than `maxLength`. */
    ::testing::AssertionResult isCanonical (const juce::String& text, int maxLength)
    {
        if (text.length() > maxLength)
            return ::testing::AssertionFailure() << "\"" << text << "\" is longer than " << maxLength;

        auto seenKey = false;
        for (const auto c : text)
        {
            if (kKeyCharacters.containsChar (c))
                seenKey = true;
            else if (c == '_' && ! seenKey)
                return ::testing::AssertionFailure() << "\"" << text << "\" has a tie before any key";
            else if (c != '.' && c != '_')
                return ::testing::AssertionFailure() << "\"" << text << "\" holds '" << juce::String::charToString (c) << "'";
        }
        return ::testing::AssertionSuccess();
    }

    /** A slot as the editor sees it must be whole: its text and steps agree, and
        nothing lies beyond its count. */
    ::testing::AssertionResult isWhole (const ArpSlot& slot)
    {
        if (slot.arpSlotLength < 1 || slot.arpSlotLength > ArpSlot::kMaxSteps || slot.arpStepCount < 0)
            return ::testing::AssertionFailure() << "length " << slot.arpSlotLength << ", count " << slot.arpStepCount;
        if (const auto canonical = isCanonical (slot.text(), slot.arpSlotLength); ! canonical)
            return canonical;
        if (slot.arpText[(size_t) slot.arpStepCount] != '\0')
            return ::testing::AssertionFailure() << "text not ended after " << slot.arpStepCount << " steps";

        for (int i = 0; i < ArpSlot::kMaxSteps; ++i)
        {
            const auto& step = slot.arpSteps[(size_t) i];
            if (i >= slot.arpStepCount)
            {
                if (step.keyIndex != -1 || step.isRest || step.isTie || step.label != '\0')
                    return ::testing::AssertionFailure() << "step " << i << " beyond the count is not empty";
                continue;
            }

            if (step.label != slot.arpText[(size_t) i])
                return ::testing::AssertionFailure() << "step " << i << " labelled '" << step.label << "' in \"" << slot.text() << "\"";
            const auto keyStep = ! step.isRest && ! step.isTie;
            if ((step.isRest && step.keyIndex != -1) || (! step.isRest && (step.keyIndex < 0 || step.keyIndex > 15))
                || (keyStep && dtmf::kLabels[(size_t) step.keyIndex][0] != step.label))
                return ::testing::AssertionFailure() << "step " << i << " of \"" << slot.text() << "\" has key " << step.keyIndex;
        }
        return ::testing::AssertionSuccess();
    }

    juce::String randomNumber (juce::Random& random)
    {
        static const juce::String alphabet = juce::String::fromUTF8 ("0123456789ABCDabcd*#._ -()+x\xc3\xa9");
        juce::String text;
        for (int i = random.nextInt (21); --i >= 0;)
            text += juce::String::charToString (alphabet[random.nextInt (alphabet.length())]);
        return text;
    }

    juce::MemoryBlock randomArpState (juce::Random& random)
    {
        juce::ValueTree arp ("ARP");
        arp.setProperty ("activeSlot", random.nextInt (8), nullptr);
        for (int s = 0; s < 8; ++s)
        {
            const auto n = juce::String (s);
            arp.setProperty ("pattern" + n, randomNumber (random), nullptr);
            arp.setProperty ("length" + n, 1 + random.nextInt (16), nullptr);
            arp.setProperty ("velocities" + n, "127,64,0,100,30,x,90", nullptr);
        }
        return savedStateWithArp (arp);
    }

    using PatternThreadTest = ProcessorTest;
} // namespace

// The editor and the host's state restore change patterns on the message thread
// while the audio thread plays, records into and trims them. Neither side may
// ever see a slot half written: the audio stays finite, the editor always reads a
// canonical number, and every slot copy it takes is consistent. (The same test
// runs under ThreadSanitizer, which must find no race.)
TEST_F (PatternThreadTest, EditsWhilePlayingAndRecordingStayWhole)
{
    constexpr int block = 256;
    prepare (kSampleRate, block);
    renderBlock();

    setPlainValue ("arpEnabled", 1.0f);
    setPlainValue ("arpLatch", 1.0f);
    setPlainValue ("arpRecord", 1.0f);
    setPlainValue ("arpTempoBpm", 240.0f);
    setPlainValue ("arpRateDivision", 7.0f); // sixteenth triplets: a step every 2000 samples

    std::atomic<int> blocksRendered { 0 };
    std::atomic<bool> nonFinite { false };

    auto renderUntilStopped = [&] (std::stop_token stop)
    {
        juce::AudioBuffer<float> audioBuffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        juce::Random random (7);

        for (int n = 0; ! stop.stop_requested(); ++n)
        {
            midi.clear();
            const auto note = 60 + random.nextInt (17); // one beyond the keys now and then
            if (n % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), random.nextInt (block));
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, note), random.nextInt (block));

            processRealtime (*processor, audioBuffer, midi);

            for (int ch = 0; ch < audioBuffer.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (audioBuffer.getSample (ch, i)))
                        nonFinite.store (true);

            blocksRendered.store (n + 1);
        }
    };

    // Joined on every way out of the test, a failed assertion included.
    std::jthread audio (renderUntilStopped);

    juce::Random random (11);
    for (int i = 0; i < 3000 || blocksRendered.load() < 400; ++i)
    {
        switch (random.nextInt (9))
        {
            case 0: processor->setArpPhoneNumber (randomNumber (random)); break;
            case 1: processor->setArpPhoneNumber (processor->getArpPhoneNumber() + "5"); break; // the number pad
            case 2: processor->clearArpPattern(); break;
            case 3:
            {
                const auto state = randomArpState (random);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            case 4: processor->triggerDtmfKey (random.nextInt (16), random.nextBool(), 1.0f); break;
            case 5: setPlainValue (random.nextBool() ? "arpPatternSlot" : "arpPatternLength", (float) (random.nextBool() ? random.nextInt (8) : 1 + random.nextInt (16))); break;
            case 6: dispatchMessages (1); break;
            case 7:
            {
                // A whole state, parameters included, saved and restored while playing.
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            default: break;
        }

        ASSERT_TRUE (isCanonical (processor->getArpPhoneNumber(), ArpSlot::kMaxSteps));
        const auto slotIndex = random.nextInt (8);
        ASSERT_TRUE (isWhole (processor->getArpSlot (slotIndex))) << "slot " << slotIndex;
        const auto index = processor->getArpStepIndex();
        ASSERT_TRUE (index >= -1 && index < ArpSlot::kMaxSteps) << index;
    }

    audio.request_stop();
    audio.join();
    EXPECT_FALSE (nonFinite.load());

    // Once the threads are quiet, the latest edit stands on both sides. Settle on
    // one slot first: a slot switch that the audio thread has not seen yet would
    // give the length control that slot's own length at the next block.
    processor->stopArpRecording();
    setPlainValue ("arpPatternSlot", 0.0f);
    renderBlock();
    setPlainValue ("arpPatternLength", 16.0f);
    renderBlock();
    processor->setArpPhoneNumber ("1234-5678");
    renderBlock();
    renderBlock();
    EXPECT_EQ (processor->getArpPhoneNumber(), "12345678");
    EXPECT_TRUE (isWhole (processor->getArpSlot (processor->getActiveSlot())));
}
} // namespace velatone::test

namespace velatone::test
{
// A program chosen on the message thread (the program box, the host's program
// interface) while the audio thread plays must stay chosen: the block must never
// take the parameter's earlier value for a new choice and switch back.
TEST_F (ProcessorTest, AProgramChosenWhilePlayingStaysChosen)
{
    constexpr int block = 16;
    prepare (kSampleRate, block);
    renderBlock();

    auto audio = std::make_unique<AudioThread> (*processor, block);
    auto& programParam = param ("programSelect");
    int reverted = 0;
    for (int i = 1; i <= 400; ++i)
    {
        const auto program = i % kNumPrograms;
        processor->setCurrentProgram (program);

        // Long enough for the audio thread to compare the two several times.
        audio->waitForBlocks (3);

        if (processor->getCurrentProgram() != program || juce::roundToInt (programParam.convertFrom0to1 (programParam.getValue())) != program)
            ++reverted;
        // A program undone by the block would be applied again here, to go on.
        if (processor->getCurrentProgram() != program)
            processor->setCurrentProgram (program);
    }

    audio.reset();
    EXPECT_EQ (reverted, 0) << "programs switched back by the audio thread";
}

// Telling the host may lock or allocate, so a block never does it: every value
// the audio thread sets or asks for reaches the host through the message thread.
TEST_F (ProcessorTest, EveryChangeABlockMakesIsToldByTheMessageThread)
{
    prepare();
    renderBlock();
    setPlainValue ("dialToneOn", 1.0f);
    setPlainValue ("arpPatternLength", 12.0f);
    processor->beginMidiLearn ("noiseAmount");
    renderBlock();
    // A slot change brings the new slot's length along.
    setPlainValue ("arpPatternSlot", 3.0f);

    HostListener host;
    processor->addListener (&host);
    const std::vector<std::vector<juce::MidiMessage>> blocks {
        { juce::MidiMessage::controllerEvent (1, 7, 0) }, // learned
        { juce::MidiMessage::controllerEvent (1, 7, 127), juce::MidiMessage::controllerEvent (1, 71, 20),
          juce::MidiMessage::controllerEvent (1, 74, 90), juce::MidiMessage::programChange (1, 2),
          juce::MidiMessage::noteOn (1, 60, 1.0f) },
        {},
    };
    for (const auto& messages : blocks)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        renderBlock (midi);
    }
    EXPECT_TRUE (host.changes.empty()) << "a block told the host " << host.changes.size() << " changes";

    processor->deliverAudioThreadRequests();
    processor->removeListener (&host);
    for (const auto* id : { "noiseAmount", "phoneFilterMix", "saturationAmount", "programSelect", "bitDepthSteps",
                            "dialToneOn", "arpPatternLength" })
        EXPECT_TRUE (host.sawParameter (*processor, id)) << id;
    EXPECT_FLOAT_EQ (plainValue ("arpPatternLength"), 8.0f);
    EXPECT_FLOAT_EQ (plainValue ("dialToneOn"), 0.0f);
}
} // namespace velatone::test

namespace velatone::test
{
// The hand-over thread sleeps until the block rings: a ring wakes one wait,
// however often it was rung before that wait, and no ring wakes none, so the
// thread neither misses a request nor spins on stale rings.
TEST (Doorbell, EveryRingWakesOneWaitAndNoRingWakesNone)
{
    Doorbell bell;
    EXPECT_FALSE (bell.waitForRing (1)) << "nothing rang";

    bell.ring();
    EXPECT_TRUE (bell.waitForRing (1000));
    EXPECT_FALSE (bell.waitForRing (1)) << "one ring, one wake-up";

    for (int i = 0; i < 100; ++i)
        bell.ring();
    EXPECT_TRUE (bell.waitForRing (1000));
    EXPECT_FALSE (bell.waitForRing (1)) << "rings before a wake-up count once";

    // A ring from another thread wakes a wait that is already asleep.
    std::thread ringer ([&bell]
                        {
                            std::this_thread::sleep_for (std::chrono::milliseconds (20));
                            bell.ring(); });
    EXPECT_TRUE (bell.waitForRing (10000));
    ringer.join();
}
} // namespace velatone::test
