#include "support/tone_test.h"

#include "telephony/signalling_systems.h"

#include <cmath>
#include <vector>

// Loop-disconnect dialling through the whole instrument, heard as a line
// engineer's meter hears it: each break and make is a click of its own sign
// (the current falls at a break, rises at a make), counted and timed.

namespace velatone::test
{
namespace
{
    using signalling::System;

    constexpr int kDialBaseNote = 60;

    struct Click
    {
        int sample;
        bool isBreak; // the current fell: the click starts downwards
    };

    /** Each click's start: the first sample past a tenth of the loudest one,
        at least 8 ms after the click before, signed by its first swing. */
    std::vector<Click> clicksIn (const float* x, int n)
    {
        const auto threshold = 0.1f * peakLevel (x, n);
        std::vector<Click> clicks;
        constexpr int kQuietSamples = 384; // 8 ms at 48 kHz
        int last = -kQuietSamples;
        for (int i = 0; i < n; ++i)
            if (std::abs (x[i]) > threshold && i - last >= kQuietSamples)
            {
                clicks.push_back ({ i, x[i] < 0.0f });
                last = i;
            }
            else if (std::abs (x[i]) > threshold)
            {
                last = i;
            }
        return clicks;
    }

    class PulseTest : public ToneTest
    {
    protected:
        Capture dial (int key, int region, int rate, Processor::ToneMode mode = Processor::ToneMode::Hold)
        {
            setPlainValue (params::signalling, (float) System::pulse);
            setPlainValue (params::toneRegion, (float) region);
            setPlainValue (params::pulseRate, (float) rate);
            setToneMode (mode);
            // Released at once: the train runs on to its end whatever the key does.
            return run (samples (1500.0), { { samples (10.0), noteOn (kDialBaseNote + key) }, { samples (20.0), noteOff (kDialBaseNote + key) } });
        }
    };
} // namespace

// Digits 1 and 0 (ten breaks) at both rates in every region: as many breaks
// as the digit, each followed by its make, at the rate and the region's break
// ratio, then nothing.
TEST_F (PulseTest, EachDigitBreaksTheLoopItsCountOfTimesAtTheRateAndRatio)
{
    start();
    for (int region = 0; region < (int) dsp::kNumRegions; ++region)
        for (int rate = 0; rate < (int) signalling::kPulsesPerSecond.size(); ++rate)
            for (const auto key : { signalling::keyOfCharacter ('1'), signalling::keyOfCharacter ('7'), signalling::keyOfCharacter ('0') })
            {
                const auto timing = signalling::pulseTimingFor ((dsp::Region) region, rate);
                const auto& signal = signalling::signalOf (System::pulse, key);
                SCOPED_TRACE ("region " + std::to_string (region) + ", " + params::labels::pulseRate[(size_t) rate] + ", digit " + signal.label);
                const auto c = dial (key, region, rate);
                const auto clicks = clicksIn (c.channel (0), c.length());
                ASSERT_EQ ((int) clicks.size(), 2 * signal.pulses) << "a break and a make per pulse";

                double breakShare = 0.0;
                for (int p = 0; p < signal.pulses; ++p)
                {
                    const auto& b = clicks[(size_t) (2 * p)];
                    const auto& m = clicks[(size_t) (2 * p + 1)];
                    EXPECT_TRUE (b.isBreak && ! m.isBreak) << "pulse " << p;
                    breakShare += (m.sample - b.sample) / (timing.periodMs * 0.001 * sampleRate);
                    if (p > 0)
                    {
                        EXPECT_NEAR (b.sample - clicks[(size_t) (2 * p - 2)].sample, samples (timing.periodMs), 2) << "pulse " << p;
                    }
                }
                const auto first = clicks.front().sample, lastBreak = clicks[clicks.size() - 2].sample;
                if (signal.pulses > 1)
                {
                    EXPECT_NEAR ((signal.pulses - 1) * sampleRate / (lastBreak - first), signalling::kPulsesPerSecond[(size_t) rate], 0.01);
                }
                EXPECT_NEAR (breakShare / signal.pulses, timing.breakFraction, 0.002);
                EXPECT_NEAR (first, samples (10.0), 3) << "the first break comes with the key";
            }
}

// Clicks, not a square wave: the line is quiet again long before the next
// edge, and each click rings and dies within a few milliseconds.
TEST_F (PulseTest, EveryEdgeIsATransientThatDiesAwayBeforeTheNext)
{
    start();
    const auto c = dial (signalling::keyOfCharacter ('3'), 0, 0);
    const auto* x = c.channel (0);
    const auto peak = peakLevel (x, c.length());
    EXPECT_GT (peak, 0.3f);
    EXPECT_LE (peak, 1.0f);
    for (const auto& click : clicksIn (x, c.length()))
    {
        // From 12 ms after an edge to the next one (a make at 10 pps lasts 39 ms) the loop is still.
        EXPECT_LT (peakLevel (x + click.sample + samples (12.0), samples (20.0)), 0.02f * peak) << click.sample;
        // The edge rings with the transformer's resonance rather than stepping:
        // its sign swings back and forth in the first few milliseconds, the
        // break's harder edge longer than the make's.
        int crossings = 0;
        for (int i = click.sample + 1; i < click.sample + samples (4.0); ++i)
            crossings += (x[i] < 0.0f) != (x[i - 1] < 0.0f) ? 1 : 0;
        EXPECT_GE (crossings, click.isBreak ? 4 : 2) << click.sample;
    }
    EXPECT_LT (peakLevel (x + samples (400.0), c.length() - samples (400.0)), kSilence) << "nothing once the train is over";
}

// In the Spec mode a digit's train and then the inter-digit pause pass before
// the next digit may start; the key shows as sounding while its train runs.
TEST_F (PulseTest, SpecWaitsThePauseBetweenDigits)
{
    start();
    setPlainValue (params::signalling, (float) System::pulse);
    setToneMode (Processor::ToneMode::Spec);
    const auto timing = signalling::pulseTimingFor (dsp::Region::northAmerica, 0);
    std::vector<TimedMidi> presses;
    // "2" at once, then "1" pressed every millisecond: taken when the pause is over.
    presses.push_back ({ 0, noteOn (kDialBaseNote + signalling::keyOfCharacter ('2')) });
    for (double at = 1.0; at < 1200.0; at += 1.0)
        presses.push_back ({ samples (at), noteOn (kDialBaseNote + signalling::keyOfCharacter ('1')) });
    const auto c = run (samples (1500.0), presses);
    const auto clicks = clicksIn (c.channel (0), c.length());
    ASSERT_EQ (clicks.size(), 6u);
    EXPECT_NEAR (clicks[4].sample, samples (timing.trainMs (2) + timing.interDigitMs), samples (1.5));
}
} // namespace velatone::test
