#include "dsp/phone_filter.h"
#include "support/realtime_guard.h"
#include "support/signal.h"

#include <gtest/gtest.h>

#include <vector>

namespace velatone::test
{
namespace
{
    // The stage alone, fed a sine block by block; the level is measured over the
    // second half of half a second, once the filters have settled.
    class PhoneFilterTest : public ::testing::Test
    {
    protected:
        void prepare (double rate, int blockSize, const dsp::PhoneFilter::Frequencies& hz = {})
        {
            sampleRate = rate;
            blockLength = blockSize;
            filter.prepare ({ rate, (juce::uint32) blockSize, 2 }, hz);
        }

        /** Filters `seconds` of a sine at `hz`, starting at sample `start`; returns the first channel. */
        std::vector<float> filterSine (double hz, double seconds, int start = 0)
        {
            juce::AudioBuffer<float> b (2, blockLength);
            std::vector<float> out;
            for (int offset = 0; offset < (int) (seconds * sampleRate); offset += blockLength)
            {
                fillSine (b, hz, sampleRate, 0.5f, start + offset);
                filter.process (b, 1.0f);
                out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + blockLength);
            }
            return out;
        }

        double settledGainDb (double hz, int start = 0)
        {
            const auto out = filterSine (hz, 0.5, start);
            const auto tail = (int) sampleRate / 4;
            return toDecibels (goertzelAmplitude (out.data() + out.size() - (size_t) tail, tail, hz, sampleRate) / 0.5);
        }

        dsp::PhoneFilter filter;
        double sampleRate = 48000.0;
        int blockLength = 512;
    };
} // namespace

TEST_F (PhoneFilterTest, FollowsTheTelephoneBand)
{
    struct Case
    {
        double hz;
        double expectedDb;
    };
    for (const auto& c : { Case { 1850.0, -0.35 }, Case { 1633.0, -0.5 }, Case { 697.0, -8.1 }, Case { 3400.0, -7.4 }, Case { 300.0, -18.7 } })
    {
        SCOPED_TRACE (c.hz);
        prepare (48000.0, 512);
        EXPECT_NEAR (settledGainDb (c.hz), c.expectedDb, 0.1);
    }
}

TEST_F (PhoneFilterTest, MixBlendsTheDrySignalAndKeepsChannelsAlike)
{
    juce::AudioBuffer<float> dry (2, 4096);
    fillSine (dry, 697.0, sampleRate, 0.5f);

    prepare (sampleRate, 4096);
    auto wet = dry;
    filter.process (wet, 1.0f);

    prepare (sampleRate, 4096);
    auto half = dry;
    filter.process (half, 0.5f);

    for (int i = 0; i < dry.getNumSamples(); ++i)
    {
        ASSERT_NEAR (half.getSample (0, i), 0.5f * (wet.getSample (0, i) + dry.getSample (0, i)), 1.0e-6f);
        ASSERT_EQ (wet.getSample (0, i), wet.getSample (1, i)) << "both channels filter alike";
    }
}

TEST_F (PhoneFilterTest, WorksAtTelephonyRates)
{
    for (const auto rate : { 8000.0, 16000.0 })
    {
        SCOPED_TRACE (rate);
        // An 8 kHz low-pass is not below half of either rate: the default stands in.
        dsp::PhoneFilter::Frequencies hz;
        hz.lowPass = 8000.0f;
        prepare (rate, 160, hz);

        const auto db = settledGainDb (1336.0);
        EXPECT_GT (db, -3.0);
        EXPECT_LT (db, 0.5);

        // A later change to the same unusable frequencies leaves the coefficients alone.
        filter.setFrequencies (hz);
        juce::AudioBuffer<float> b (2, 160);
        fillSine (b, 1336.0, rate, 0.5f, (int) rate / 2);
        filter.process (b, 1.0f);
        EXPECT_GT (b.getMagnitude (0, 160), 0.3f);
    }
}

// New corners take effect at once, with no allocation on the audio thread.
TEST_F (PhoneFilterTest, ChangedFrequenciesMoveTheBand)
{
    prepare (48000.0, 512);
    ASSERT_GT (settledGainDb (3400.0), -8.0);

    dsp::PhoneFilter::Frequencies narrow;
    narrow.lowPass = 1000.0f;
    {
        AllocationGuard guard;
        filter.setFrequencies (narrow);
        EXPECT_EQ (guard.allocations(), 0u);
    }
    EXPECT_LT (settledGainDb (3400.0, 24000), -20.0);
}
} // namespace velatone::test
