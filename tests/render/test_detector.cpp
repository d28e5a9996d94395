// The renderer's DTMF receiver on signals whose content is known exactly.

#include "dtmf_detector.h"
#include "suite/receivers.h"
#include "telephony/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace velatone::render
{
namespace
{
    constexpr double kRate = 48000.0;

    /** One tone pair (or silence when both levels are 0) of a given length. */
    struct Burst
    {
        double lowHz, highHz;
        double ms;
        double lowLevel = 0.3, highLevel = 0.3;
    };

    Burst key (char label, double ms, double lowScale = 1.0, double highScale = 1.0)
    {
        const auto index = dtmf_standard::kLabels.find (label);
        return { dtmf_standard::kLowHz[index / 4] * lowScale, dtmf_standard::kHighHz[index % 4] * highScale, ms };
    }

    Burst silence (double ms) { return { 0.0, 0.0, ms, 0.0, 0.0 }; }

    Burst withTwist (Burst b, double twistDb)
    {
        b.highLevel = b.lowLevel * std::pow (10.0, twistDb / 20.0);
        return b;
    }

    /** The bursts in order, with 50 ms of silence around them. */
    std::vector<float> synthesise (const std::vector<Burst>& bursts, double rate = kRate)
    {
        std::vector<float> out;
        auto append = [&] (const Burst& b)
        {
            const auto n = (size_t) std::lround (b.ms * 0.001 * rate);
            for (size_t i = 0; i < n; ++i)
            {
                const auto t = (double) i / rate;
                out.push_back ((float) (b.lowLevel * std::sin (2.0 * std::numbers::pi * b.lowHz * t)
                                        + b.highLevel * std::sin (2.0 * std::numbers::pi * b.highHz * t)));
            }
        };
        append (silence (50.0));
        for (const auto& b : bursts)
            append (b);
        append (silence (50.0));
        return out;
    }

    DetectionResult detect (const std::vector<float>& signal, std::string_view profile = "40/40", double rate = kRate)
    {
        return detectDtmf (signal.data(), signal.size(), rate, *findReceiverProfile (profile));
    }

    struct Case
    {
        const char* name;
        std::vector<Burst> bursts;
        const char* profile;
        const char* decoded;
        const char* rejection; // part of the first rejection's reason, or nullptr for none
    };

    void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

    class DetectorCases : public ::testing::TestWithParam<Case>
    {
    };

    TEST_P (DetectorCases, DecodesWhatTheReceiverRulesAllow)
    {
        const auto& c = GetParam();
        const auto result = detect (synthesise (c.bursts), c.profile);

        EXPECT_EQ (result.labels(), c.decoded);
        if (c.rejection == nullptr)
        {
            EXPECT_TRUE (result.rejected.empty()) << result.rejected.front().rejection;
        }
        else
        {
            ASSERT_FALSE (result.rejected.empty());
            EXPECT_NE (result.rejected.front().rejection.find (c.rejection), std::string::npos) << result.rejected.front().rejection;
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        KnownSignals, DetectorCases,
        ::testing::Values (
            Case { "tone35msUnder40", { key ('5', 35) }, "40/40", "", "shorter than 40 ms" },
            Case { "tone45msUnder40", { key ('5', 45) }, "40/40", "5", nullptr },
            Case { "tone60msUnder65", { key ('5', 60) }, "65/65", "", "shorter than 65 ms" },
            Case { "tone70msUnder65", { key ('5', 70) }, "65/65", "5", nullptr },
            Case { "lowTone3PctHigh", { key ('5', 100, 1.03) }, "40/40", "", "low tone" },
            Case { "highTone3PctLow", { key ('9', 100, 1.0, 0.97) }, "40/40", "", "high tone" },
            Case { "toneOff1Pct", { key ('D', 100, 1.01, 0.99) }, "40/40", "D", nullptr },
            Case { "twistPlus10dB", { withTwist (key ('1', 100), 10.0) }, "40/40", "", "twist" },
            Case { "twistMinus6dB", { withTwist (key ('1', 100), -6.0) }, "40/40", "", "twist" },
            Case { "twistPlus6dB", { withTwist (key ('1', 100), 6.0) }, "40/40", "1", nullptr },
            Case { "twistMinus3dB", { withTwist (key ('1', 100), -3.0) }, "40/40", "1", nullptr },
            Case { "pause30msJoinsOneKey", { key ('7', 60), silence (30), key ('7', 60) }, "40/40", "7", nullptr },
            Case { "pause45msPartsOneKey", { key ('7', 60), silence (45), key ('7', 60) }, "40/40", "77", nullptr },
            Case { "pause45msUnder50Joins", { key ('7', 60), silence (45), key ('7', 60) }, "40/50", "7", nullptr },
            Case { "pause30msBeforeOtherKey", { key ('7', 60), silence (30), key ('8', 60) }, "40/40", "7", "pause" },
            Case { "noGapBetweenKeys", { key ('1', 80), key ('2', 80) }, "40/40", "1", "pause" },
            Case { "dialToneIsNoKey", { { 350.0, 440.0, 500.0 } }, "40/40", "", nullptr },
            Case { "singleToneIsNoKey", { { 770.0, 1336.0, 200.0, 0.3, 0.0 } }, "40/40", "", nullptr },
            Case { "allSixteenKeys",
                   { key ('1', 50), silence (50), key ('2', 50), silence (50), key ('3', 50), silence (50), key ('A', 50), silence (50),
                     key ('4', 50), silence (50), key ('5', 50), silence (50), key ('6', 50), silence (50), key ('B', 50), silence (50),
                     key ('7', 50), silence (50), key ('8', 50), silence (50), key ('9', 50), silence (50), key ('C', 50), silence (50),
                     key ('*', 50), silence (50), key ('0', 50), silence (50), key ('#', 50), silence (50), key ('D', 50) },
                   "40/40",
                   "123A456B789C*0#D",
                   nullptr }),
        [] (const ::testing::TestParamInfo<Case>& row)
        { return std::string (row.param.name); });

    TEST (Detector, MeasuresToneGapFrequencyAndTwist)
    {
        const auto result = detect (synthesise ({ key ('6', 100), silence (100), withTwist (key ('#', 80, 1.01), 3.0), silence (150) }));

        ASSERT_EQ (result.labels(), "6#");
        const auto& six = result.digits[0];
        EXPECT_NEAR (six.startMs, 50.0, 1.0);
        EXPECT_NEAR (six.toneMs, 100.0, 1.0);
        EXPECT_NEAR (six.gapMs, 100.0, 1.0);
        EXPECT_NEAR (six.lowHz, 770.0, 0.2);
        EXPECT_NEAR (six.highHz, 1477.0, 0.2);
        EXPECT_NEAR (six.twistDb, 0.0, 0.2);

        const auto& hash = result.digits[1];
        EXPECT_NEAR (hash.toneMs, 80.0, 1.0);
        EXPECT_NEAR (hash.gapMs, 200.0, 1.0); // to the end of the audio
        EXPECT_NEAR (hash.lowErrorPct, 1.0, 0.05);
        EXPECT_NEAR (hash.twistDb, 3.0, 0.3);
    }

    TEST (Detector, HearsKeysThroughNoiseAndAtTelephoneRate)
    {
        constexpr double kTelephoneRate = 8000.0;
        auto signal = synthesise ({ key ('0', 60), silence (60), key ('8', 60) }, kTelephoneRate);
        std::mt19937 generator (1);
        std::normal_distribution<float> noise (0.0f, 0.03f); // about 20 dB below the tones
        for (auto& s : signal)
            s += noise (generator);

        EXPECT_EQ (detect (signal, "40/40", kTelephoneRate).labels(), "08");
    }

    /** The renderer's own receiver as it hears the q24 suite: every limit at
        its decision point, halfway between Q.24's accept and reject limits. */
    suite::OwnReceiverSettings q24Receiver() { return suite::ownReceiverSettings (*suite::findSuite ("q24")); }

    /** A voice: the partials of a fundamental at `f0`, the first at amplitude
        `partials[0]` and so on, for `ms` between 50 ms of silence either side,
        its pitch swinging by `vibratoPct` five times a second. */
    std::vector<float> voice (double f0, const std::vector<double>& partials, double ms, double rate, double vibratoPct)
    {
        std::vector<float> out ((size_t) std::lround (0.05 * rate), 0.0f);
        auto phase = 0.0;
        for (size_t i = 0; i < (size_t) std::lround (ms * 0.001 * rate); ++i)
        {
            const auto t = (double) i / rate;
            phase += 2.0 * std::numbers::pi * f0 * (1.0 + vibratoPct / 100.0 * std::sin (2.0 * std::numbers::pi * 5.0 * t)) / rate;
            auto v = 0.0;
            for (size_t k = 0; k < partials.size(); ++k)
                v += 0.1 * partials[k] * std::sin ((double) (k + 1) * phase);
            out.push_back ((float) v);
        }
        out.resize (out.size() + (size_t) std::lround (0.05 * rate), 0.0f);
        return out;
    }

    struct VoiceCase
    {
        const char* name;
        double f0;
        std::vector<double> partials;
        double vibratoPct;
        const char* rejection; // part of the reason the receiver gives
    };

    void PrintTo (const VoiceCase& c, std::ostream* os) { *os << c.name; }

    class TalkOff : public ::testing::TestWithParam<VoiceCase>
    {
    };

    // Each voice lands within the q24 receiver's tolerance (2.5 %) of a key's
    // two frequencies, steady for 120 ms: a receiver that looks at nothing but
    // those two frequencies hears the key.
    TEST_P (TalkOff, AVoiceOnAKeysFrequenciesIsNoKey)
    {
        const auto& c = GetParam();
        const auto receiver = q24Receiver();
        for (const auto rate : { 8000.0, 48000.0 })
        {
            const auto signal = voice (c.f0, c.partials, 120.0, rate, c.vibratoPct);
            const auto result = detectDtmf (signal.data(), signal.size(), rate, receiver.profile, receiver.limits);

            EXPECT_EQ (result.labels(), "") << rate << " Hz";
            ASSERT_EQ (result.rejected.size(), 1u) << rate << " Hz";
            EXPECT_NE (result.rejected[0].rejection.find (c.rejection), std::string::npos) << rate << " Hz: " << result.rejected[0].rejection;
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Voices, TalkOff,
        ::testing::Values (
            // The three keys whose high tone lies 4.3 % short of the low tone's octave.
            VoiceCase { "octaveOn2", 683.0, { 1.0, 0.9 }, 0.0, "second harmonic" },
            VoiceCase { "octaveOn6WithThirdHarmonic", 755.0, { 1.0, 0.7, 0.3 }, 0.0, "second harmonic" },
            VoiceCase { "octaveOnC", 836.0, { 1.0, 0.8 }, 0.0, "second harmonic" },
            // A vowel at 174 Hz whose fourth and seventh partials, the loudest,
            // fall on 697 and 1219 Hz (key 1), among the partials around them.
            VoiceCase { "vowelOn1", 174.0, { 0.3, 0.3, 0.4, 1.0, 0.35, 0.3, 0.9, 0.2, 0.15, 0.1 }, 0.0, "never stands clear" },
            VoiceCase { "vowelOn1WithVibrato", 174.0, { 0.3, 0.3, 0.4, 1.0, 0.35, 0.3, 0.9, 0.2, 0.15, 0.1 }, 1.0, "never stands clear" }),
        [] (const ::testing::TestParamInfo<VoiceCase>& row)
        { return std::string (row.param.name); });

    struct LimitCase
    {
        const char* name;
        double levelDbm0; // each tone
        double twistDb;
        double lowOffsetPct, highOffsetPct;
        double voiceDb = -1000.0; // a voice talking over the keys, its power over one tone's
    };

    void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }

    class AtTheQ24Limits : public ::testing::TestWithParam<LimitCase>
    {
    };

    // Every key at one of the limits where Q.24 says a receiver must still
    // operate, with the shortest tones and pauses (40 ms) and white noise 18 dB
    // under the tones over the whole band, as the q24 suite holds them; and
    // under a voice that talks through the keys, which the rules against
    // speech must let through.
    TEST_P (AtTheQ24Limits, EveryKeyIsStillHeard)
    {
        constexpr double kTelephoneRate = 8000.0;
        constexpr double kSnrDb = 18.0;
        const auto& c = GetParam();
        std::vector<Burst> bursts;
        for (const auto label : dtmf_standard::kLabels)
        {
            auto b = key (label, 40.0, 1.0 + c.lowOffsetPct / 100.0, 1.0 + c.highOffsetPct / 100.0);
            b.lowLevel = telephony::dbm0ToPeak (c.levelDbm0);
            bursts.push_back (withTwist (b, c.twistDb));
            bursts.push_back (silence (40.0));
        }
        auto signal = synthesise (bursts, kTelephoneRate);
        const auto& first = bursts.front();
        const auto tonePower = 0.5 * (first.lowLevel * first.lowLevel + first.highLevel * first.highLevel);
        std::mt19937 generator (7);
        std::normal_distribution<float> noise (0.0f, (float) std::sqrt (tonePower * std::pow (10.0, -kSnrDb / 10.0)));
        for (auto& s : signal)
            s += noise (generator);

        // A man's voice, its partials falling away by 6 dB an octave, its pitch
        // swinging by 3 %, through every key and pause.
        std::vector<double> partials;
        for (int k = 1; k <= 25; ++k)
            partials.push_back (1.0 / k);
        const auto talk = voice (120.0, partials, 1000.0 * (double) signal.size() / kTelephoneRate, kTelephoneRate, 3.0);
        double talkPower = 0.0;
        for (const auto v : talk)
            talkPower += (double) v * v / (double) signal.size();
        const auto talkGain = (float) std::sqrt (0.5 * first.lowLevel * first.lowLevel * std::pow (10.0, c.voiceDb / 10.0) / talkPower);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] += talkGain * talk[i + talk.size() - signal.size()];

        const auto receiver = q24Receiver();
        const auto result = detectDtmf (signal.data(), signal.size(), kTelephoneRate, receiver.profile, receiver.limits);
        EXPECT_EQ (result.labels(), dtmf_standard::kLabels);
        for (const auto& r : result.rejected)
            ADD_FAILURE() << r.label << " at " << r.startMs << " ms: " << r.rejection;
    }

    INSTANTIATE_TEST_SUITE_P (Q24, AtTheQ24Limits,
                              ::testing::Values (LimitCase { "quietest", -25.0, 0.0, 0.0, 0.0 }, LimitCase { "loudest", -3.0, 0.0, 0.0, 0.0 },
                                                 LimitCase { "lowToneLouder", -10.0, -8.0, 0.0, 0.0 }, LimitCase { "highToneLouder", -14.0, 4.0, 0.0, 0.0 },
                                                 LimitCase { "towardsTheOctave", -10.0, 0.0, -1.5, 1.5 }, LimitCase { "awayFromTheOctave", -10.0, 0.0, 1.5, -1.5 },
                                                 LimitCase { "quietAndOff", -25.0, -8.0, 1.5, 1.5 },
                                                 LimitCase { "underAVoice", -10.0, 0.0, 0.0, 0.0, -9.0 }),
                              [] (const ::testing::TestParamInfo<LimitCase>& row)
                              { return std::string (row.param.name); });

    TEST (Detector, HearsEveryKeyAtEverySampleRate)
    {
        std::vector<Burst> bursts;
        for (const auto label : dtmf_standard::kLabels)
        {
            bursts.push_back (key (label, 45.0));
            bursts.push_back (silence (45.0));
        }
        for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            const auto result = detect (synthesise (bursts, rate), "40/40", rate);
            EXPECT_EQ (result.labels(), dtmf_standard::kLabels) << rate << " Hz";
            EXPECT_TRUE (result.rejected.empty()) << rate << " Hz: " << result.rejected.front().rejection;
            for (const auto& d : result.digits)
                EXPECT_NEAR (d.toneMs, 45.0, 1.0) << rate << " Hz, key " << d.label;
        }
    }

    TEST (Detector, HearsSamplesThatAreNoNumbersAsSilence)
    {
        constexpr auto kNaN = std::numeric_limits<float>::quiet_NaN();
        constexpr auto kInfinity = std::numeric_limits<float>::infinity();
        auto signal = synthesise ({ key ('5', 100) });
        const auto middle = signal.size() / 2;
        signal[middle] = kNaN;
        signal[middle + 1] = kInfinity;
        signal[middle + 2] = -kInfinity;

        const auto result = detect (signal);
        ASSERT_EQ (result.labels(), "5");
        for (const auto value : { result.digits[0].toneMs, result.digits[0].lowHz, result.digits[0].highHz, result.digits[0].twistDb })
            EXPECT_TRUE (std::isfinite (value));
        EXPECT_NEAR (result.digits[0].toneMs, 100.0, 1.0);

        EXPECT_TRUE (detect (std::vector<float> (48000, kNaN)).digits.empty());
        // Rates a receiver never meets still give an answer, and no key.
        for (const auto rate : { 1.0, 100.0, 1.0e9, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
            EXPECT_TRUE (detectDtmf (signal.data(), signal.size(), rate, kReceiverProfiles[0]).digits.empty()) << rate;
    }

    TEST (Detector, IgnoresSilenceAndNoise)
    {
        std::vector<float> noise (48000);
        std::mt19937 generator (2);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        for (auto& s : noise)
            s = uniform (generator);

        EXPECT_TRUE (detect (std::vector<float> (48000, 0.0f)).digits.empty());
        EXPECT_TRUE (detect (noise).digits.empty());
        EXPECT_TRUE (detectDtmf (nullptr, 0, kRate, kReceiverProfiles[0]).digits.empty());
    }
} // namespace
} // namespace velatone::render
