/*
 * Checks a sample-rate converter by what comes out of it: the level of tones, the suppression of
 * tones that would alias, and the length and timing of clicks. The first three tests convert a
 * whole signal in one call. The last feeds the same input to a Resampler in blocks, drains it with
 * flush, and compares the result with the one-call version.
 */
#include "line_signals.h"
#include "support/signal.h"
#include "telephony/resampler.h"

#include <gtest/gtest.h>

namespace velatone::test
{
namespace
{
    using telephony::kLineSampleRate;

    /** The level, relative to `peak`, in dB, of the tone at `hz` in the steady
        middle of a line-rate signal: 4000 samples, whole periods of every tone used here. */
    double steadyLevelDb (const std::vector<float>& line, double hz, double peak)
    {
        // A second of input gives 8000 line samples, so 2000 are left out at either end, where the
        // filter still responds to the tone starting or stopping. Half a second holds whole
        // periods of any even frequency, 385 of them at 770 Hz, which keeps the measurement free
        // of leakage.
        constexpr int kStart = 2000, kWindow = 4000;
        return toDecibels (goertzelAmplitude (line.data() + kStart, kWindow, hz, kLineSampleRate) / peak);
    }

    std::vector<float> toLine (const std::vector<float>& samples, double rate)
    {
        return telephony::resampleWhole (samples.data(), (int) samples.size(), rate, kLineSampleRate,
                                         telephony::resampledLength ((int) samples.size(), rate, kLineSampleRate));
    }
} // namespace

TEST (TelephonyResampler, KeepsTheLevelOfTonesInTheTelephoneBand)
{
    struct Case
    {
        double rate, hz;
    };
    for (const auto& c : { Case { 48000.0, 1000.0 }, Case { 44100.0, 1000.0 }, Case { 48000.0, 3400.0 }, Case { 96000.0, 770.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.hz << " Hz tone");
        const auto line = toLine (sine (c.hz, c.rate, 0.5, (int) c.rate), c.rate);
        EXPECT_NEAR (steadyLevelDb (line, c.hz, 0.5), 0.0, 0.1);
    }
}

TEST (TelephonyResampler, RemovesWhatWouldFoldBackIntoTheTelephoneBand)
{
    struct Case
    {
        double rate, hz, aliasHz;
    };
    // At 8000 samples a second a tone above 4000 Hz would reappear at 8000 minus its frequency:
    // 5000 Hz at 3000, 4400 at 3600. The 4400 Hz case asks for the steepest filter.
    for (const auto& c : { Case { 48000.0, 5000.0, 3000.0 }, Case { 48000.0, 4400.0, 3600.0 }, Case { 44100.0, 6000.0, 2000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.hz << " Hz tone");
        const auto line = toLine (sine (c.hz, c.rate, 0.5, (int) c.rate), c.rate);
        EXPECT_LT (steadyLevelDb (line, c.aliasHz, 0.5), -60.0);
        // Nothing else in the band either, once the tone's abrupt start has passed.
        EXPECT_LT (toDecibels (rms (line.data() + 2000, 4000) / 0.5), -60.0);
    }
}

TEST (TelephonyResampler, WholeSignalsKeepTheirLengthAndTheirTiming)
{
    struct Case
    {
        double from, to;
        int length;
    };
    // Some lengths do not convert to a whole number, so the rounding shows: 333 samples from 22050
    // to 96000 Hz make 1449.8, hence 1450, where truncating would lose one.
    for (const auto& c : { Case { 48000.0, 8000.0, 48000 }, Case { 8000.0, 48000.0, 8000 }, Case { 44100.0, 8000.0, 44101 },
                           Case { 8000.0, 44100.0, 7999 }, Case { 48000.0, 48000.0, 1000 }, Case { 22050.0, 96000.0, 333 } })
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to << ", " << c.length << " samples");
        // A click on each channel, at different places: the channels stay apart.
        juce::AudioBuffer<float> in (2, c.length);
        in.clear();
        const std::array clicks { c.length / 3, c.length / 2 + 1 };
        in.setSample (0, clicks[0], 1.0f);
        in.setSample (1, clicks[1], 1.0f);

        const auto out = telephony::resampleWhole (in, c.from, c.to);
        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), (int) std::lround (c.length * c.to / c.from));
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = out.getReadPointer (ch);
            // Band-limiting spreads a click over several samples, some of them negative, so the
            // peak is sought by magnitude. From 48000 to 8000 Hz, the click at 16000 belongs at
            // 2666.7.
            const auto loudest = std::max_element (samples, samples + out.getNumSamples(), [] (float a, float b)
                                                   { return std::abs (a) < std::abs (b); });
            EXPECT_NEAR ((double) (loudest - samples), clicks[(size_t) ch] * c.to / c.from, 1.0) << "channel " << ch;
        }
    }
}

TEST (TelephonyResampler, StreamingInUnevenBlocksMatchesTheWholeSignalAndReportsItsDelay)
{
    for (const auto& [from, to] : { std::pair { 48000.0, kLineSampleRate }, std::pair { kLineSampleRate, 48000.0 } })
    {
        SCOPED_TRACE (testing::Message() << from << " -> " << to);
        const auto input = dial ("5", from);
        const auto length = telephony::resampledLength ((int) input.size(), from, to);
        const auto whole = telephony::resampleWhole (input.data(), (int) input.size(), from, to, length);

        telephony::Resampler resampler (from, to, 1);
        for (int pass = 0; pass < 2; ++pass) // the second after reset(), as if new
        {
            SCOPED_TRACE (pass);
            resampler.reset();
            // The spare 1024 samples leave room for too much output; without them the length check
            // below could not notice a flush that runs on.
            std::vector<float> streamed ((size_t) length + 1024);
            int taken = 0, written = 0, block = 0;
            while (taken < (int) input.size())
            {
                const auto blockSize = std::min (std::array { 1, 17, 480, 4096 }[(size_t) block++ % 4], (int) input.size() - taken);
                const float* in = input.data() + taken;
                float* out = streamed.data() + written;
                // Both positions advance by what the call reports, so input it did not take is
                // offered again. The delay counts output samples: after 498 samples from 48000 to
                // 8000 Hz, written plus delay must be near 83.
                const auto progress = resampler.process (&in, blockSize, &out, (int) streamed.size() - written);
                taken += progress.consumed;
                written += progress.produced;
                // What has come out, and what is still on its way, is all that went in.
                ASSERT_NEAR (written + resampler.delaySamples(), taken * to / from, 1.0) << "after " << taken << " samples";
            }
            for (float* out = streamed.data() + written; written < (int) streamed.size(); out = streamed.data() + written)
            {
                const auto produced = resampler.flush (&out, (int) streamed.size() - written);
                if (produced == 0)
                    break;
                written += produced;
            }

            ASSERT_EQ (written, length);
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_NEAR (streamed[i], whole[i], 1.0e-6f) << i;
        }
    }
}
} // namespace velatone::test
