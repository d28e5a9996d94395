// The renderer's own receiver for the MF systems and dial pulses, on signals
// whose content is known exactly: what it accepts and what it refuses.

#include "dsp/loop_pulses.h"
#include "mf_detector.h"
#include "telephony/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velatone::render
{
namespace
{
    using signalling::System;

    constexpr double kMfLineRate = 8000.0;
    constexpr double kMfFullScale = telephony::kFullScaleSineDbm0;

    double mfAmplitude (double dbm0) { return std::pow (10.0, (dbm0 - kMfFullScale) / 20.0); }

    /** Up to three sines at their levels (dBm0) for `ms`, or silence. */
    struct MfBurst
    {
        std::vector<std::pair<double, double>> tones; // Hz, dBm0
        double ms;
    };

    MfBurst mfSignal (System system, char key, double ms, double dbm0 = -7.0, double twistDb = 0.0)
    {
        const auto& s = signalling::signalOf (system, signalling::keyOfCharacter (key));
        MfBurst b { { { s.lowHz, dbm0 } }, ms };
        if (s.isPair())
            b.tones.push_back ({ s.highHz, dbm0 + twistDb });
        return b;
    }

    MfBurst mfSilence (double ms) { return { {}, ms }; }

    std::vector<float> synthesiseMf (const std::vector<MfBurst>& bursts)
    {
        std::vector<float> out ((size_t) (0.05 * kMfLineRate), 0.0f);
        for (const auto& b : bursts)
        {
            const auto n = (size_t) std::lround (b.ms * 0.001 * kMfLineRate);
            for (size_t i = 0; i < n; ++i)
            {
                auto v = 0.0;
                for (const auto& [hz, dbm0] : b.tones)
                    v += mfAmplitude (dbm0) * std::sin (2.0 * std::numbers::pi * hz * (double) i / kMfLineRate);
                out.push_back ((float) v);
            }
        }
        out.resize (out.size() + (size_t) (0.05 * kMfLineRate), 0.0f);
        return out;
    }

    SignalDetection hearMf (System system, const std::vector<MfBurst>& bursts)
    {
        const auto audio = synthesiseMf (bursts);
        return detectToneSignals (system, audio.data(), audio.size(), kMfLineRate, kMfFullScale);
    }
} // namespace

// Every signal of every MF system at its standard's pace and level, each
// timed to the millisecond and its tones' levels read to a tenth of a dB.
TEST (MfReceiver, HearsEverySignalOfEverySystemAtItsPace)
{
    for (const auto system : { System::mfR1, System::r2Forward, System::r2Backward, System::ss5 })
    {
        SCOPED_TRACE (signalling::tableOf (system).name);
        std::vector<MfBurst> bursts;
        std::string keys;
        for (int k = 0; k < signalling::kNumKeys; ++k)
            if (signalling::signalOf (system, k).sounds())
            {
                keys += signalling::kKeyCharacters[(size_t) k];
                bursts.push_back (mfSignal (system, keys.back(), 55.0, -9.0));
                bursts.push_back (mfSilence (55.0));
            }
        const auto heard = hearMf (system, bursts);
        EXPECT_EQ (heard.keys(), keys);
        for (size_t i = 0; i < heard.signals.size(); ++i)
        {
            const auto& s = heard.signals[i];
            EXPECT_NEAR (s.startMs, 50.0 + 110.0 * (double) i, 1.0) << i;
            EXPECT_NEAR (s.toneMs, 55.0, 1.0) << i;
            EXPECT_NEAR (s.lowDbm0, -9.0, 0.1) << i;
            if (signalling::signalOf (system, signalling::keyOfCharacter (s.key)).isPair())
            {
                EXPECT_NEAR (s.highDbm0, -9.0, 0.1) << i;
            }
        }
    }
}

// What a receiver must refuse: a third frequency, a twist past 10 dB, a tone
// too short or too quiet, the other direction's R2 signals; and what it
// must not split: a break in a signal shorter than a pause.
TEST (MfReceiver, RefusesWhatIsNotOneSignalAndBridgesShortBreaks)
{
    struct Case
    {
        const char* what;
        System system;
        std::vector<MfBurst> bursts;
        const char* heard;
    };
    const Case cases[] {
        { "a third frequency", System::mfR1, { { { { 700.0, -7.0 }, { 900.0, -7.0 }, { 1100.0, -10.0 } }, 68.0 } }, "" },
        { "a third frequency 15 dB down", System::mfR1, { { { { 700.0, -7.0 }, { 900.0, -7.0 }, { 1100.0, -23.0 } }, 68.0 } }, "1" },
        { "8 dB of twist", System::mfR1, { mfSignal (System::mfR1, '5', 68.0, -7.0, 8.0) }, "5" },
        { "12 dB of twist", System::mfR1, { mfSignal (System::mfR1, '5', 68.0, -7.0, 12.0) }, "" },
        { "a tone of 20 ms", System::mfR1, { mfSignal (System::mfR1, '5', 20.0) }, "" },
        { "each tone at -40 dBm0", System::mfR1, { mfSignal (System::mfR1, '5', 68.0, -40.0) }, "" },
        { "a forward signal to the backward receiver", System::r2Backward, { mfSignal (System::r2Forward, '1', 150.0) }, "" },
        { "a break of 10 ms", System::ss5, { mfSignal (System::ss5, '7', 60.0), mfSilence (10.0), mfSignal (System::ss5, '7', 60.0) }, "7" },
        { "a pause of 30 ms", System::ss5, { mfSignal (System::ss5, '7', 60.0), mfSilence (30.0), mfSignal (System::ss5, '7', 60.0) }, "77" },
        { "2400 Hz with 2600 Hz 20 dB down", System::ss5, { { { { 2400.0, -9.0 }, { 2600.0, -29.0 } }, 150.0 } }, "B" },
        { "2400 and 2600 Hz together", System::ss5, { { { { 2400.0, -9.0 }, { 2600.0, -9.0 } }, 150.0 } }, "D" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (hearMf (c.system, c.bursts).keys(), c.heard) << c.what;
    }
}

// Set up as a suite sets it, the receiver judges a signal by its measured
// length and frequencies: a signal of 9 ms is refused and one of 30 ms heard,
// whatever the analysis windows made of either; a tone 3.5 % off is refused;
// and a dip the windows take for a pause parts nothing while it is shorter
// than a pause by its measured length.
TEST (MfReceiver, UnderASuitesLimitsJudgesWhatItMeasures)
{
    SignalReceiverLimits r1;
    r1.minToneMs = 19.5;
    r1.frequencyWindow = FrequencyWindow { 2.5, 2.5 };
    SignalReceiverLimits r2;
    r2.minToneMs = 18.0;
    r2.frequencyWindow = FrequencyWindow { 0.0, 17.5 };
    const auto offsetPair = [] (double lowHz, double highHz, double ms)
    { return MfBurst { { { lowHz, -7.0 }, { highHz, -7.0 } }, ms }; };
    struct Case
    {
        const char* what;
        System system;
        const SignalReceiverLimits& limits;
        std::vector<MfBurst> bursts;
        const char* heard;
        double toneMs, lowHz, highHz; // of the one signal heard
    };
    const Case cases[] {
        { "MF R1 for 9 ms", System::mfR1, r1, { mfSignal (System::mfR1, '5', 9.0) }, "", 0.0, 0.0, 0.0 },
        { "MF R1 for 30 ms", System::mfR1, r1, { mfSignal (System::mfR1, '5', 30.0) }, "5", 30.0, 900.0, 1300.0 },
        { "R2 for 6 ms", System::r2Forward, r2, { mfSignal (System::r2Forward, '1', 6.0) }, "", 0.0, 0.0, 0.0 },
        { "R2 for 30 ms", System::r2Forward, r2, { mfSignal (System::r2Forward, '1', 30.0) }, "1", 30.0, 1380.0, 1500.0 },
        { "MF R1 1.5 % + 5 Hz high", System::mfR1, r1, { offsetPair (900.0, 1324.5, 68.0) }, "5", 68.0, 900.0, 1324.5 },
        { "MF R1 3.5 % high", System::mfR1, r1, { offsetPair (900.0, 1345.5, 68.0) }, "", 0.0, 0.0, 0.0 },
        { "R2 10 Hz low", System::r2Backward, r2, { offsetPair (1030.0, 1140.0, 150.0) }, "1", 150.0, 1030.0, 1140.0 },
        { "R2 25 Hz low", System::r2Backward, r2, { offsetPair (1045.0, 1140.0, 150.0) }, "", 0.0, 0.0, 0.0 },
        // The bursts start each tone's phase again, which smears the peak: its frequencies read within 15 Hz.
        { "a dip of 15 ms to a tenth", System::mfR1, r1, { mfSignal (System::mfR1, '5', 40.0), mfSignal (System::mfR1, '5', 15.0, -27.0), mfSignal (System::mfR1, '5', 40.0) }, "5", 95.0, 900.0, 1300.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto audio = synthesiseMf (c.bursts);
        const auto heard = detectToneSignals (c.system, audio.data(), audio.size(), kMfLineRate, kMfFullScale, c.limits);
        ASSERT_EQ (heard.keys(), c.heard);
        for (const auto& s : heard.signals)
        {
            EXPECT_NEAR (s.toneMs, c.toneMs, 1.5);
            const auto hz = c.bursts.size() > 1 ? 15.0 : 0.5;
            EXPECT_NEAR (s.lowHz, c.lowHz, hz);
            EXPECT_NEAR (s.highHz, c.highHz, hz);
        }
    }
}

// Dial pulses as the plug-in's loop makes them, at both rates and every
// region's ratio: each digit its count of breaks, with its rate and ratio.
TEST (PulseReceiver, CountsEveryDigitsBreaksWithTheirRateAndRatio)
{
    for (int region = 0; region < (int) dsp::kNumRegions; ++region)
        for (int rate = 0; rate < (int) signalling::kPulsesPerSecond.size(); ++rate)
        {
            const auto timing = signalling::pulseTimingFor ((dsp::Region) region, rate);
            SCOPED_TRACE ("region " + std::to_string (region) + " at " + std::to_string (signalling::kPulsesPerSecond[(size_t) rate]) + " pps");
            dsp::LoopPulses loop;
            loop.prepare (kMfLineRate);
            std::vector<float> line;
            for (const auto digit : { 1, 4, 10 })
            {
                loop.start (digit, timing);
                while (loop.isActive())
                    line.push_back (loop.next());
                line.resize (line.size() + (size_t) (timing.interDigitMs * 0.001 * kMfLineRate), 0.0f);
            }
            const auto heard = detectPulses (line.data(), line.size(), kMfLineRate);
            EXPECT_EQ (heard.keys(), "140");
            for (const auto& s : heard.signals)
                if (s.pulses > 1)
                {
                    EXPECT_NEAR (s.pulsesPerSecond, signalling::kPulsesPerSecond[(size_t) rate], 0.05);
                    EXPECT_NEAR (s.breakPct, 100.0 * timing.breakFraction, 0.5);
                }
        }
}
} // namespace velatone::render
