// The tones' levels, twist and frequency offsets that velatone-render is asked
// for, measured back from its files by Goertzel: each tone within 0.1 dB of its
// level and 0.05 % of its frequency, at the telephone rate and at 48 kHz.

#include "dtmf_detector.h"
#include "render_test_support.h"
#include "support/signal.h"
#include "telephony/levels.h"

namespace velatone::test
{
namespace
{
    constexpr double kLevelToleranceDb = 0.1;
    constexpr double kFrequencyTolerance = 0.0005; // of the expected frequency

    struct LevelCase
    {
        const char* name;
        std::vector<const char*> args;
        double sampleRate;
        std::optional<double> lowDbm0, highDbm0; // where the options fix a level
        double twistDb;                          // the high tone over the low tone
        double lowOffsetPct = 0.0, highOffsetPct = 0.0;
    };

    void PrintTo (const LevelCase& c, std::ostream* os) { *os << c.name; }

    class RenderToneLevels : public RenderFolderTest
        , public ::testing::WithParamInterface<LevelCase>
    {
    };

    TEST_P (RenderToneLevels, EachToneAtItsLevelAndFrequency)
    {
        const auto& c = GetParam();
        // The keys with the lowest and the highest pair: 697 + 1209 Hz and 941 + 1633 Hz.
        const std::array<std::pair<size_t, size_t>, 2> rowAndColumn { { { 0, 0 }, { 3, 3 } } };
        constexpr double kToneSeconds = 0.3, kSlotSeconds = 0.4;
        constexpr double kSteadyFrom = 0.08, kSteadyTo = 0.28; // past the attack, before the release

        const auto file = path ("levels.wav");
        juce::StringArray args { "-n", "1D", "--tone-ms", juce::String (kToneSeconds * 1000.0), "--gap-ms", juce::String ((kSlotSeconds - kToneSeconds) * 1000.0),
                                 "--program", "Clean", "--set", "intonationCents=0", "--bits", "32", "--channels", "1",
                                 "--sample-rate", juce::String (c.sampleRate), "-o", file };
        for (const auto* a : c.args)
            args.add (a);
        const auto run = runRenderHere (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (file);
        ASSERT_TRUE (wav.has_value());

        for (size_t key = 0; key < rowAndColumn.size(); ++key)
        {
            const auto start = (int) std::lround (((double) key * kSlotSeconds + kSteadyFrom) * c.sampleRate);
            const auto length = (int) std::lround ((kSteadyTo - kSteadyFrom) * c.sampleRate);
            const auto* steady = wav->audio.getReadPointer (0, start);
            const auto lowHz = render::dtmf_standard::kLowHz[rowAndColumn[key].first] * (1.0 + c.lowOffsetPct / 100.0);
            const auto highHz = render::dtmf_standard::kHighHz[rowAndColumn[key].second] * (1.0 + c.highOffsetPct / 100.0);
            const auto low = measureTone (steady, length, c.sampleRate, lowHz);
            const auto high = measureTone (steady, length, c.sampleRate, highHz);
            SCOPED_TRACE (testing::Message() << "key " << key << ": " << low.hz << " Hz at " << telephony::peakToDbm0 (low.amplitude) << " dBm0, "
                                             << high.hz << " Hz at " << telephony::peakToDbm0 (high.amplitude) << " dBm0");

            EXPECT_NEAR (low.hz / lowHz, 1.0, kFrequencyTolerance);
            EXPECT_NEAR (high.hz / highHz, 1.0, kFrequencyTolerance);
            if (c.lowDbm0)
                EXPECT_NEAR (telephony::peakToDbm0 (low.amplitude), *c.lowDbm0, kLevelToleranceDb);
            if (c.highDbm0)
                EXPECT_NEAR (telephony::peakToDbm0 (high.amplitude), *c.highDbm0, kLevelToleranceDb);
            EXPECT_NEAR (toDecibels (high.amplitude / low.amplitude), c.twistDb, kLevelToleranceDb);
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Tones, RenderToneLevels,
        ::testing::Values (
            // A level of 0 dBm0 and one 8 dB below fit under full scale only with the output gain raised.
            LevelCase { "zeroAndTwistMinus8", { "--level-low", "0", "--twist", "-8", "--set", "outputGain=1.2" }, 48000.0, 0.0, -8.0, -8.0 },
            LevelCase { "minus10Flat8k", { "--level", "-10" }, 8000.0, -10.0, -10.0, 0.0 },
            LevelCase { "minus10Flat48k", { "--level", "-10", "--twist", "0" }, 48000.0, -10.0, -10.0, 0.0 },
            LevelCase { "minus25Twist12Offsets", { "--level", "-25", "--twist", "12", "--offset-low", "-3.5", "--offset-high", "1.5" }, 8000.0, -25.0, -13.0, 12.0, -3.5, 1.5 },
            LevelCase { "minus40Twist4Offsets", { "--level", "-40", "--twist", "4", "--offset-low", "1.5", "--offset-high", "-3.5" }, 48000.0, -40.0, -36.0, 4.0, 1.5, -3.5 },
            LevelCase { "highLevelAndTwist", { "--level-high", "-20", "--twist", "4" }, 8000.0, -24.0, -20.0, 4.0 },
            LevelCase { "levelWithOneOverride", { "--level", "-10", "--level-high", "-6", "--offset-high", "-3.5" }, 48000.0, -10.0, -6.0, 4.0, 0.0, -3.5 },
            LevelCase { "alawReference", { "--level", "-10", "--dbm0-full-scale", "3.17" }, 8000.0, -10.03, -10.03, 0.0 },
            LevelCase { "twistAloneBeyondThePlugIn", { "--twist", "-16" }, 48000.0, std::nullopt, std::nullopt, -16.0 },
            LevelCase { "offsetsAlone", { "--offset-low", "-10", "--offset-high", "10" }, 8000.0, std::nullopt, std::nullopt, 0.0, -10.0, 10.0 }),
        [] (const ::testing::TestParamInfo<LevelCase>& row)
        { return std::string (row.param.name); });
} // namespace
} // namespace velatone::test
