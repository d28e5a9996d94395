/*
 * Sends dialled keys, tone bursts, a steady tone, silence and non-finite samples through the
 * telephone codecs, and checks what survives: the digits, the timing, the level and finite output.
 * The round trip works in place at the buffer's own sample rate, so a test that needs the input
 * afterwards keeps a copy or notes what it needs first. The last test leaves the codecs out and
 * varies the receiver's options against keys dialled at chosen levels.
 */
#include "line_signals.h"
#include "support/signal.h"
#include "telephony/codec_round_trip.h"
#include "telephony/spandsp_receiver.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace velatone::test
{
namespace
{
    using telephony::Codec;

    /** The first sample at which the signal reaches half its own peak. */
    int onset (const float* samples, int numSamples)
    {
        // Half the distance from lowest to highest sample stands for the peak, so a range of -0.4
        // to 0.4 puts the threshold at 0.2. Silence gives 0, since 0 >= 0 holds at once; an empty
        // signal gives -1.
        const auto peak = juce::FloatVectorOperations::findMinAndMax (samples, numSamples).getLength() / 2.0f;
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (samples[i]) >= 0.5f * peak)
                return i;
        return -1;
    }

    /** The shift, within `maxLag` samples either way, at which `out` best matches `in`. */
    int bestLag (const float* in, const float* out, int numSamples, int maxLag)
    {
        auto best = 0;
        auto bestScore = -1.0;
        // A positive lag means that `out` is late. The score is a plain correlation, and the
        // strict comparison below keeps the first of equal scores. If `out` is silent every score
        // is 0 and -maxLag wins, so a lost channel fails a check for a lag near 0 instead of
        // passing it.
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double score = 0.0;
            // The limits keep both i and i + lag inside the signals: a lag of -3 starts at i = 3,
            // and a lag of 3 stops three samples before the end.
            for (int i = std::max (0, -lag); i < std::min (numSamples, numSamples - lag); ++i)
                score += (double) in[i] * out[i + lag];
            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }
        return best;
    }

    std::string receive (const juce::AudioBuffer<float>& buffer, double sampleRate, const telephony::DtmfReceiverOptions& options = {})
    {
        // A new receiver for every call, so no digits or filter state carry over from one case to
        // the next. Only the first channel is read.
        return telephony::SpandspDtmfReceiver (options).decode (buffer.getReadPointer (0), buffer.getNumSamples(), sampleRate);
    }
} // namespace

TEST (TelephonyCodecRoundTrip, TheReceiverHearsEveryKeyThroughEveryCodec)
{
    struct Case
    {
        Codec codec;
        double rate;
    };
    // Codec::none is the baseline: if it fails too, the fault lies in the dialling, the resampling
    // or the receiver rather than in a coder.
    for (const auto& c : { Case { Codec::none, 48000.0 }, Case { Codec::pcmu, 48000.0 }, Case { Codec::pcma, 48000.0 },
                           Case { Codec::g726_32, 48000.0 }, Case { Codec::gsm, 48000.0 }, Case { Codec::pcmu, 44100.0 },
                           Case { Codec::gsm, 44100.0 }, Case { Codec::pcma, 8000.0 }, Case { Codec::g726_32, 8000.0 },
                           Case { Codec::gsm, 8000.0 } })
    {
        SCOPED_TRACE (testing::Message() << codecLabel (c.codec) << " at " << c.rate << " Hz");
        auto buffer = monoBuffer (dial (kAllKeys, c.rate));
        const auto length = buffer.getNumSamples();
        telephony::applyCodecRoundTrip (buffer, c.rate, c.codec);
        ASSERT_EQ (buffer.getNumSamples(), length);
        EXPECT_EQ (receive (buffer, c.rate), kAllKeys);
    }
}

TEST (TelephonyCodecRoundTrip, AToneBurstLandsWhereItWasOnEachChannel)
{
    for (const auto rate : { 48000.0, 44100.0, 8000.0 })
    {
        // A key's burst on each channel, at different times.
        const auto burst = dial ("5", rate, { .toneMs = 50.0, .gapMs = 0.0 });
        // At 48 kHz the bursts start at 9603 and 16800 and last 2400 samples, so they do not
        // overlap and swapped or mixed channels would show. The extra 3 puts the first start
        // between two samples of an 8 kHz line, at 1600.5, where rounding to a line sample would
        // shift it.
        const std::array starts { (int) (0.2 * rate) + 3, (int) (0.35 * rate) };
        juce::AudioBuffer<float> buffer (2, (int) (0.6 * rate));
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, starts[(size_t) ch], burst.data(), (int) burst.size());
        const auto firstCrossing = onset (burst.data(), (int) burst.size());

        for (const auto codec : kLineCodecs)
        {
            SCOPED_TRACE (testing::Message() << codecLabel (codec) << " at " << rate << " Hz");
            auto out = buffer;
            telephony::applyCodecRoundTrip (out, rate, codec);
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (testing::Message() << "channel " << ch);
                const auto* in = buffer.getReadPointer (ch);
                const auto* heard = out.getReadPointer (ch);
                // The search covers 5 ms either way, 240 samples at 48 kHz, while the accepted
                // shift is 2 samples at the buffer's own rate.
                EXPECT_NEAR (bestLag (in, heard, out.getNumSamples(), (int) rate / 200), 0, 2);
                // The adaptive coders build their output up over the first
                // milliseconds, so only the waveform coders keep the onset's shape.
                if (codec == Codec::pcmu || codec == Codec::pcma)
                {
                    EXPECT_NEAR (onset (heard, out.getNumSamples()), starts[(size_t) ch] + firstCrossing, 2);
                }
            }
        }
    }
}

TEST (TelephonyCodecRoundTrip, KeepsTheLevelOfAMinus10Dbm0Tone)
{
    // 1004 Hz, as line test sets use, so that the samples do not repeat every
    // few periods and the quantisation error is spread as noise; 3 s hold a
    // whole number of periods at every rate here.
    constexpr double kHz = 1004.0;
    struct Case
    {
        Codec codec;
        double rate, toleranceDb;
    };
    for (const auto& c : { Case { Codec::pcmu, 8000.0, 0.2 }, Case { Codec::pcma, 8000.0, 0.2 }, Case { Codec::g726_32, 8000.0, 0.2 },
                           Case { Codec::gsm, 8000.0, 0.6 }, Case { Codec::pcmu, 48000.0, 0.2 }, Case { Codec::gsm, 44100.0, 0.6 } })
    {
        SCOPED_TRACE (testing::Message() << codecLabel (c.codec) << " at " << c.rate << " Hz");
        const auto peak = telephony::dbm0ToPeak (-10.0);
        auto buffer = monoBuffer (sine (kHz, c.rate, peak, (int) (4 * c.rate)));
        telephony::applyCodecRoundTrip (buffer, c.rate, c.codec);
        // Measures from 0.5 s to 3.5 s of the 4 s tone, which leaves out the coder's settling at
        // the start and the cut at the end.
        const auto measured = goertzelAmplitude (buffer.getReadPointer (0, (int) (0.5 * c.rate)), (int) (3 * c.rate), kHz, c.rate);
        EXPECT_NEAR (telephony::peakToDbm0 (measured), -10.0, c.toleranceDb);
    }
}

TEST (TelephonyCodecRoundTrip, SilenceStaysQuietAndNonsenseComesOutFinite)
{
    constexpr double kRate = 48000.0;
    auto nonsense = dial ("1", kRate);
    // Places NaN at 0, infinity at 1001, 1e30 at 2002, then NaN again at 3003, and so on. 1e30 is
    // finite, but its square overflows a float. Good samples lie between them because one bad
    // value kept in a filter or an adaptive coder could spoil those that follow.
    for (size_t i = 0; i < nonsense.size(); i += 1001)
        nonsense[i] = std::array { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f }[(i / 1001) % 3];

    for (const auto codec : kLineCodecs)
    {
        SCOPED_TRACE (codecLabel (codec));
        juce::AudioBuffer<float> silence (2, (int) kRate / 2);
        silence.clear();
        telephony::applyCodecRoundTrip (silence, kRate, codec);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (silence.getReadPointer (ch), silence.getNumSamples());
            // The larger of the two is the greatest magnitude, and -60 dB is a gain of 0.001. The
            // check is not for exact zero because A-law has no code for it, so silence can return
            // as a tiny offset.
            EXPECT_LT (std::max (-range.getStart(), range.getEnd()), juce::Decibels::decibelsToGain (-60.0f)) << "channel " << ch;
        }

        auto broken = monoBuffer (nonsense);
        telephony::applyCodecRoundTrip (broken, kRate, codec);
        for (int i = 0; i < broken.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (broken.getSample (0, i))) << i;
    }
}

TEST (TelephonySpandspDtmfReceiver, TwistAndThresholdFollowTheOptions)
{
    struct Case
    {
        const char* what;
        Dialling dialling;
        telephony::DtmfReceiverOptions options;
        const char* heard;
    };
    const telephony::DtmfReceiverOptions defaults;
    // Sets just the two twist limits; the threshold keeps its default.
    const auto withTwist = [] (int twistDb, int reverseTwistDb)
    { return telephony::DtmfReceiverOptions { .twistDb = twistDb, .reverseTwistDb = reverseTwistDb }; };
    // Levels that differ by 10 dB one way or 6 dB the other are tried with the default limits and
    // again with wider ones, so a changed result comes from the option alone. The first limit
    // applies when the row is louder, the second when the column is: -10 against -20 dBm0 is a
    // twist of 10 dB, within the 12 allowed.
    const std::array cases {
        Case { "row 6 dB louder", { .rowDbm0 = -10.0, .columnDbm0 = -16.0 }, defaults, "5" },
        Case { "row 10 dB louder", { .rowDbm0 = -10.0, .columnDbm0 = -20.0 }, defaults, "" },
        Case { "row 10 dB louder, 12 dB allowed", { .rowDbm0 = -10.0, .columnDbm0 = -20.0 }, withTwist (12, 4), "5" },
        Case { "column 6 dB louder", { .rowDbm0 = -16.0, .columnDbm0 = -10.0 }, defaults, "" },
        Case { "column 6 dB louder, 8 dB allowed", { .rowDbm0 = -16.0, .columnDbm0 = -10.0 }, withTwist (8, 8), "5" },
        Case { "both at -40 dBm0", { .rowDbm0 = -40.0, .columnDbm0 = -40.0 }, defaults, "5" },
        Case { "both at -45 dBm0", { .rowDbm0 = -45.0, .columnDbm0 = -45.0 }, defaults, "" },
        Case { "both at -45 dBm0, -48 dBm0 heard", { .rowDbm0 = -45.0, .columnDbm0 = -45.0 }, { .thresholdDbm0 = -48 }, "5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (receive (monoBuffer (dial ("5", 44100.0, c.dialling)), 44100.0, c.options), c.heard);
    }
}
} // namespace velatone::test
