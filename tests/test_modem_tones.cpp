#include "support/tone_test.h"

#include "dsp/call_progress_tones.h"
#include "telephony/spandsp_signal_receivers.h"

#include <cmath>
#include <complex>
#include <vector>

// The fax and modem tones of the Line Tone switch, as a line engineer's meter
// and spandsp's modem connect tone detector hear them: CNG's cadence, CED's
// and the 2600 Hz tone's steadiness, and ANSam's modulation and phase
// reversals.

namespace velatone::test
{
namespace
{
    constexpr double kModemSine = 0.09; // one of the dial tone's sines

    class ModemToneTest : public ToneTest
    {
    protected:
        Capture play (dsp::LineTone tone, double seconds)
        {
            setPlainValue (params::lineTone, (float) tone);
            setPlainValue (params::dialToneOn, 1.0f);
            return run (samples (seconds * 1000.0));
        }
    };

    /** The tone at `hz` mixed down to baseband, summed over `window` samples from each sample on. */
    std::vector<std::complex<double>> baseband (const float* x, int n, double hz, double rate, int window)
    {
        std::vector<std::complex<double>> sums ((size_t) n + 1);
        for (int i = 0; i < n; ++i)
            sums[(size_t) i + 1] = sums[(size_t) i] + (double) x[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * i / rate);
        std::vector<std::complex<double>> b;
        for (int i = 0; i + window <= n; ++i)
            b.push_back (sums[(size_t) (i + window)] - sums[(size_t) i]);
        return b;
    }
} // namespace

// CNG, 1100 Hz for half a second every three and a half; CED and the 2600 Hz
// tone steady at their frequency, each at the level of one dial-tone sine.
TEST_F (ModemToneTest, FaxAndSupervisoryTonesSoundAtTheirFrequencyAndCadence)
{
    start();
    struct Case
    {
        dsp::LineTone tone;
        double hz;
        bool cadenced;
    };
    for (const auto& [tone, hz, cadenced] : { Case { dsp::LineTone::faxCalling, 1100.0, true }, Case { dsp::LineTone::faxAnswer, 2100.0, false },
                                              Case { dsp::LineTone::sf2600, 2600.0, false } })
    {
        SCOPED_TRACE (params::labels::lineTone[(size_t) tone]);
        setPlainValue (params::dialToneOn, 0.0f);
        run (samples (10.0));
        const auto c = play (tone, 7.5);
        const auto* x = c.channel (0);
        EXPECT_NEAR (peakFrequency (x + samples (50.0), samples (400.0), hz, 3.0, sampleRate), hz, 0.05);
        EXPECT_NEAR (toneAmplitude (x + samples (50.0), samples (400.0), hz, sampleRate), kModemSine, 0.001);
        if (! cadenced)
        {
            EXPECT_NEAR (toneAmplitude (x + samples (7000.0), samples (400.0), hz, sampleRate), kModemSine, 0.001) << "still on";
            continue;
        }
        // 0.5 s on, 3 s off: on parts from 0 and from 3.5 s, silence between.
        EXPECT_LT (peakLevel (x + samples (510.0), samples (2980.0)), 0.001f);
        EXPECT_NEAR (toneAmplitude (x + samples (3550.0), samples (400.0), hz, sampleRate), kModemSine, 0.001);
        EXPECT_LT (peakLevel (x + samples (4010.0), samples (2980.0)), 0.001f);
        // The edges, to the millisecond: where the level crosses half the peak.
        const auto crossing = [x, this] (double fromMs, double toMs)
        {
            for (auto i = samples (fromMs); i < samples (toMs); ++i)
                if (peakLevel (x + i, samples (1.0)) < 0.5f * (float) kModemSine)
                    return i * 1000.0 / sampleRate;
            return toMs;
        };
        EXPECT_NEAR (crossing (450.0, 600.0), 500.0, 1.5);
        EXPECT_NEAR (crossing (3950.0, 4100.0), 4000.0, 1.5);
    }
}

// ANSam: 2100 Hz, its amplitude swung 20 % either way at 15 Hz, its phase
// turned over every 450 ms.
TEST_F (ModemToneTest, ModemAnswerIsModulatedAndReversesItsPhase)
{
    start();
    const auto c = play (dsp::LineTone::modemAnswer, 3.0);
    const auto* x = c.channel (0);
    const auto n = c.length();
    EXPECT_NEAR (peakFrequency (x + samples (20.0), samples (400.0), 2100.0, 3.0, sampleRate), 2100.0, 0.05);

    // Twenty cycles of the carrier: short against the modulation, whole for the carrier.
    const auto window = (int) std::lround (20.0 * sampleRate / 2100.0);
    const auto b = baseband (x, n, 2100.0, sampleRate, window);

    // The reversals: where a window's phase stands opposite to the one a window earlier.
    std::vector<double> reversalsMs;
    for (size_t i = (size_t) window; i < b.size();)
    {
        if (std::real (b[i] * std::conj (b[i - (size_t) window])) >= 0.0)
        {
            ++i;
            continue;
        }
        const auto runStart = i;
        while (i < b.size() && std::real (b[i] * std::conj (b[i - (size_t) window])) < 0.0)
            ++i;
        reversalsMs.push_back (0.5 * (double) (runStart + i) * 1000.0 / sampleRate);
    }
    ASSERT_GE (reversalsMs.size(), 6u);
    for (size_t i = 1; i < reversalsMs.size(); ++i)
    {
        EXPECT_NEAR (reversalsMs[i] - reversalsMs[i - 1], 450.0, 1.0) << i;
    }
    EXPECT_NEAR (reversalsMs[0], 450.0, 1.0);

    // The envelope away from the reversals: 15 Hz, 20 % deep. Seven cycles of
    // the carrier are whole samples at 48 kHz and short enough to leave the
    // modulation's depth as it is to a fifth of a percent.
    const auto envelopeWindow = (int) std::lround (7.0 * sampleRate / 2100.0);
    std::vector<float> envelope;
    for (const auto& v : baseband (x, n, 2100.0, sampleRate, envelopeWindow))
        envelope.push_back ((float) (2.0 * std::abs (v) / envelopeWindow));
    double top = 0.0, bottom = 1.0;
    for (size_t i = (size_t) samples (20.0); i < (size_t) samples (420.0); ++i)
    {
        top = std::max (top, (double) envelope[i]);
        bottom = std::min (bottom, (double) envelope[i]);
    }
    EXPECT_NEAR ((top - bottom) / (top + bottom), 0.2, 0.005);
    EXPECT_NEAR ((top + bottom) / 2.0, kModemSine, 0.001);
    std::vector<float> swing (envelope.begin() + samples (20.0), envelope.begin() + samples (420.0));
    const auto mean = (float) ((top + bottom) / 2.0);
    for (auto& v : swing)
        v -= mean;
    EXPECT_NEAR (peakFrequency (swing.data(), (int) swing.size(), 15.0, 3.0, sampleRate), 15.0, 0.1);
}

// spandsp's detector names each tone: CNG as the fax's calling tone, CED as
// the answer tone, ANSam as the answer tone with modulation and reversals; a
// detector listening for one tone is not fooled by the others.
TEST_F (ModemToneTest, SpandspsDetectorNamesEachTone)
{
    start (8000.0, 160, 1);
    struct Case
    {
        dsp::LineTone tone;
        telephony::ConnectTone listenFor;
        telephony::ConnectTone expected; // none: nothing reported
    };
    const Case cases[] {
        { dsp::LineTone::faxCalling, telephony::ConnectTone::faxCalling, telephony::ConnectTone::faxCalling },
        { dsp::LineTone::faxAnswer, telephony::ConnectTone::answer, telephony::ConnectTone::answer },
        { dsp::LineTone::modemAnswer, telephony::ConnectTone::answerModulatedReversing, telephony::ConnectTone::answerModulatedReversing },
        { dsp::LineTone::faxAnswer, telephony::ConnectTone::faxCalling, telephony::ConnectTone::none },
        { dsp::LineTone::sf2600, telephony::ConnectTone::faxCalling, telephony::ConnectTone::none },
        { dsp::LineTone::sf2600, telephony::ConnectTone::answer, telephony::ConnectTone::none },
        { dsp::LineTone::dial, telephony::ConnectTone::answerModulatedReversing, telephony::ConnectTone::none },
    };
    for (const auto& [tone, listenFor, expected] : cases)
    {
        SCOPED_TRACE (std::string (params::labels::lineTone[(size_t) tone]) + " to a detector of " + telephony::nameOf (listenFor));
        setPlainValue (params::dialToneOn, 0.0f);
        run (samples (10.0));
        const auto c = play (tone, 5.0);
        const auto heard = telephony::detectConnectTones (listenFor, c.channel (0), c.length(), sampleRate);
        if (expected == telephony::ConnectTone::none)
        {
            EXPECT_TRUE (heard.empty()) << telephony::nameOf (heard.front().tone);
            continue;
        }
        ASSERT_FALSE (heard.empty());
        EXPECT_EQ (heard.front().tone, expected) << telephony::nameOf (heard.front().tone);
    }
}
} // namespace velatone::test
