#include "sequencer/arpeggiator.h"
#include "sequencer/rates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velatone::test
{
namespace
{
    /** The sequencer alone, latched, playing one pattern block by block. */
    struct Sequencer
    {
        Sequencer (const char* pattern, const sequencer::Arpeggiator::Settings& s, double rate)
            : settings (s)
        {
            slot.trim (ArpSlot::kMaxSteps);
            slot.parse (pattern, nullptr);
            arpeggiator.prepare (rate);
            arpeggiator.reset();
        }

        struct NoteOn
        {
            std::int64_t sample;
            int step; // in the pattern, whose keys must differ
        };

        /** The note-ons of the next `numSamples`, played in blocks of `block`. */
        std::vector<NoteOn> noteOns (int numSamples, int block)
        {
            std::vector<NoteOn> played;
            for (int done = 0; done < numSamples; done += block)
            {
                events->clear();
                arpeggiator.process (slot, nullptr, settings, std::min (block, numSamples - done), *events);
                for (const auto& e : *events)
                    if (e.message.isNoteOn())
                        played.push_back ({ done + e.sampleOffset, slot.text().indexOfChar (patterns::labelOf (e.message.getNoteNumber() - settings.baseNote)) });
            }
            return played;
        }

        juce::Random random { 1234 };
        sequencer::Arpeggiator arpeggiator { random };
        sequencer::Arpeggiator::Settings settings;
        ArpSlot slot;
        std::unique_ptr<midi::EventList> events = std::make_unique<midi::EventList>();
    };

    sequencer::Arpeggiator::Settings playing (double bpm, const char* rate, float swingPct)
    {
        sequencer::Arpeggiator::Settings s;
        s.enabled = true;
        s.tempoBpm = bpm;
        for (const auto& r : sequencer::kRates)
            if (std::string (r.name) == rate)
                s.beatsPerStep = r.beatsPerStep;
        s.swingPct = swingPct;
        s.gatePct = 50.0f;
        return s;
    }
} // namespace

// What the renderer times its pass of a number by is where the sequencer plays
// each step, to the sample: at fractional step lengths, with swing up to its
// end, at any block size, and where the next pass begins.
TEST (PassTiming, IsWhereTheSequencerPlaysEachStep)
{
    struct Case
    {
        double rate;
        double bpm;
        const char* division;
        float swingPct;
        int numSteps;
        int block;
    };

    for (const auto& c : { Case { 48000.0, 120.0, "1/8", 0.0f, 7, 512 },
                           Case { 44100.0, 97.3, "1/8T", 37.0f, 16, 64 },
                           Case { 8000.0, 240.0, "1/16T", 100.0f, 9, 1 },
                           Case { 96000.0, 61.0, "1/4.", 12.5f, 16, 4096 },
                           Case { 22050.0, 133.33, "1/16", 66.6f, 5, 333 },
                           Case { 192000.0, 77.77, "1/4T", 99.9f, 1, 480 } })
    {
        SCOPED_TRACE (std::string (c.division) + " at " + std::to_string (c.bpm) + " BPM, swing " + std::to_string (c.swingPct) + ", "
                      + std::to_string (c.rate) + " Hz, blocks of " + std::to_string (c.block));
        const auto settings = playing (c.bpm, c.division, c.swingPct);
        const auto pattern = juce::String ("0123456789ABCD*#").substring (0, c.numSteps);
        const auto pass = sequencer::Arpeggiator::firstPass (settings, c.numSteps, c.rate);
        ASSERT_EQ (pass.numSteps, c.numSteps);

        Sequencer sequencer (pattern.toRawUTF8(), settings, c.rate);
        const auto played = sequencer.noteOns ((int) pass.length + 1, c.block);
        ASSERT_EQ (played.size(), (size_t) c.numSteps + 1); // the whole pass and the next one's first step

        for (int k = 0; k < c.numSteps; ++k)
            EXPECT_EQ (played[(size_t) k].sample, pass.stepStarts[(size_t) k]) << "step " << k;
        EXPECT_EQ (played.back().sample, pass.length);
    }
}

// The renderer expects the number as written from exactly the play modes whose
// first pass plays the steps in order.
TEST (PassTiming, FirstPassAsWrittenIsThePlayedOrder)
{
    constexpr int kSteps = 8;
    const std::vector<int> asWritten { 0, 1, 2, 3, 4, 5, 6, 7 };
    for (const auto& choice : sequencer::kPlayModes)
    {
        SCOPED_TRACE (choice.name);
        auto settings = playing (120.0, "1/16", 0.0f);
        settings.playMode = choice.mode;
        const auto pass = sequencer::Arpeggiator::firstPass (settings, kSteps, 48000.0);

        Sequencer sequencer ("12345678", settings, 48000.0);
        std::vector<int> steps;
        for (const auto& n : sequencer.noteOns ((int) pass.length, 512))
            steps.push_back (n.step);
        ASSERT_EQ (steps.size(), (size_t) kSteps);
        EXPECT_EQ (steps == asWritten, sequencer::firstPassPlaysAsWritten (choice.mode));
    }
}
} // namespace velatone::test
