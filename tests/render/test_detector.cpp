// The renderer's DTMF receiver on signals whose content is known exactly.

#include "dtmf_detector.h"

#include <gtest/gtest.h>

#include <cmath>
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
