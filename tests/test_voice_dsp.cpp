// The voice's two pieces against the framework classes they stand in for: the
// same values to the bit, on paths the golden renders do not reach (a key
// released during its rise, struck again during its fall, times changed in a
// fall, steps longer than a cycle).

#include "dsp/attack_release_envelope.h"
#include "dsp/sine_pair_oscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace velatone::test
{
namespace
{
    juce::ADSR::Parameters attackRelease (float attackSeconds, float releaseSeconds)
    {
        return { attackSeconds, 0.0f, 1.0f, releaseSeconds };
    }

    /** The framework envelope and ours, driven alike; a hold is read the way the
        voice reads it, in one go. */
    struct EnvelopePair
    {
        juce::ADSR reference;
        dsp::AttackReleaseEnvelope envelope;
        int samplesCompared = 0;

        void prepare (double sampleRate, float attackSeconds, float releaseSeconds)
        {
            reference.setSampleRate (sampleRate);
            reference.setParameters (attackRelease (attackSeconds, releaseSeconds));
            envelope.prepare (sampleRate);
            envelope.setTimes (attackSeconds, releaseSeconds);
        }

        void setTimes (float attackSeconds, float releaseSeconds)
        {
            reference.setParameters (attackRelease (attackSeconds, releaseSeconds));
            envelope.setTimes (attackSeconds, releaseSeconds);
        }

        void noteOn()
        {
            reference.noteOn();
            envelope.noteOn();
        }

        void noteOff()
        {
            reference.noteOff();
            envelope.noteOff();
        }

        void run (int numSamples)
        {
            for (int i = 0; i < numSamples; ++i, ++samplesCompared)
            {
                const auto expected = reference.getNextSample();

                if (envelope.isHolding())
                {
                    ASSERT_EQ (expected, dsp::AttackReleaseEnvelope::kFullLevel) << "sample " << samplesCompared;
                    envelope.skipHeldSamples();
                }
                else
                {
                    ASSERT_EQ (expected, envelope.getNextSample()) << "sample " << samplesCompared;
                }

                ASSERT_EQ (reference.isActive(), envelope.isActive()) << "sample " << samplesCompared;
            }
        }
    };
} // namespace

TEST (AttackReleaseEnvelope, FollowsTheFrameworkEnvelopeToTheBit)
{
    EnvelopePair pair;
    pair.prepare (48000.0, 0.005f, 0.02f);

    pair.noteOn(); // a full rise, a hold and a full fall
    pair.run (600);
    pair.noteOff();
    pair.run (1200);

    pair.noteOn(); // released halfway up: the fall starts from there
    pair.run (120);
    pair.noteOff();
    pair.run (100);
    pair.setTimes (0.005f, 0.02f); // new times (every block) restart it at the full-level rate
    pair.run (400);

    pair.noteOn(); // struck again during its fall: it rises from where it is
    pair.run (300);
    pair.noteOff();
    pair.run (200);
    pair.noteOn();
    pair.run (400);

    pair.setTimes (0.0f, 0.0f); // instant both ways, then back
    pair.noteOff();
    pair.run (10);
    pair.noteOn();
    pair.run (10);
    pair.setTimes (0.001f, 0.5f);

    pair.prepare (96000.0, 0.001f, 0.5f); // a new rate in the middle of a hold
    pair.noteOff();
    pair.run (50000);
    EXPECT_FALSE (pair.envelope.isActive());
}

// Two sines for every rate and frequency the voice can meet, including steps
// of more than a whole cycle, new tones without a reset and a new rate.
TEST (SinePairOscillator, SumsWhatTwoFrameworkOscillatorsGiveToTheBit)
{
    struct Case
    {
        double sampleRate;
        float low, high;
    };

    constexpr std::array<Case, 6> cases { {
        { 48000.0, 697.0f, 1209.0f },
        { 44100.0, 941.0f, 1633.0f },
        { 96000.0, 20.0f, 20000.0f },
        { 192000.0, 735.57f, 1276.03f },
        { 22050.0, 20000.0f, 1477.0f },
        { 8000.0, 20000.0f, 19999.0f },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((juce::String (c.sampleRate) + " Hz: " + juce::String (c.low) + " and " + juce::String (c.high)).toStdString());

        const auto sine = [] (float x)
        { return std::sin (x); };
        juce::dsp::Oscillator<float> low (sine), high (sine);
        dsp::SinePairOscillator pair;

        const auto prepare = [&] (double rate)
        {
            const juce::dsp::ProcessSpec spec { rate, 64, 1 };
            low.prepare (spec);
            high.prepare (spec);
            pair.prepare (rate);
        };
        const auto setTones = [&] (float lowHz, float highHz)
        {
            low.setFrequency (lowHz, true);
            high.setFrequency (highHz, true);
            pair.setFrequencies (lowHz, highHz);
        };
        const auto compare = [&] (int numSamples)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto expected = low.processSample (0.0f) + high.processSample (0.0f);
                ASSERT_EQ (expected, pair.next()) << "sample " << i;
            }
        };

        prepare (c.sampleRate);
        setTones (c.low, c.high);
        compare (20000);

        setTones (c.high, c.low); // a new key on running phases
        compare (5000);

        low.reset();
        high.reset();
        pair.reset();
        compare (5000);

        prepare (c.sampleRate * 2.0);
        compare (5000);
    }
}
} // namespace velatone::test
