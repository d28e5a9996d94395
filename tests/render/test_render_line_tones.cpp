// The call-progress tones, measured on renders: each region's dial, ringback,
// busy and reorder tone at its frequencies and with its cadence, the fax
// tones and the 2600 Hz tone (the same in every region), and the default
// still the plug-in's dial tone.

#include "dsp/call_progress_tones.h"
#include "render_test_support.h"

namespace velatone::test
{
namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kToneSeconds = 8.5; // two "on"s of every cadence

    struct LineToneCase
    {
        const char* tone;
        const char* region;
        dsp::LineTone lineTone;
        dsp::Region regionValue;
    };

    class RenderLineTones : public RenderFolderTest
        , public ::testing::WithParamInterface<LineToneCase>
    {
    };

    /** Where the tone at `hz` rises above and falls below half its peak, in ms.
        Its envelope is the signal mixed down from `hz` and averaged over
        `windowMs`, which holds whole beats with the pair's other tone: a
        centred average crosses half of a step's height at the step. */
    std::vector<std::pair<double, double>> onParts (const std::vector<float>& mono, double rate, size_t length, double hz, double windowMs)
    {
        std::vector<double> sumI (length + 1, 0.0), sumQ (length + 1, 0.0);
        for (size_t i = 0; i < length; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
            sumI[i + 1] = sumI[i] + mono[i] * std::cos (phase);
            sumQ[i + 1] = sumQ[i] + mono[i] * std::sin (phase);
        }
        const auto half = (size_t) std::lround (windowMs * 0.001 * rate / 2.0);
        std::vector<double> envelope (length, 0.0);
        for (size_t i = half; i + half < length; ++i)
            envelope[i] = std::hypot (sumI[i + half] - sumI[i - half], sumQ[i + half] - sumQ[i - half]);
        const auto peak = *std::max_element (envelope.begin(), envelope.end());

        std::vector<std::pair<double, double>> parts;
        auto on = envelope[half] > peak * 0.5;
        double start = 0.0;
        for (size_t i = half; i + half < length; ++i)
        {
            const auto above = envelope[i] > peak * 0.5;
            if (above != on)
            {
                if (above)
                    start = (double) i * 1000.0 / rate;
                else
                    parts.emplace_back (start, (double) i * 1000.0 / rate);
                on = above;
            }
        }
        return parts;
    }

    TEST_P (RenderLineTones, SoundAtTheirFrequenciesWithTheirCadence)
    {
        const auto& c = GetParam();
        const auto& expected = dsp::callProgressTone (c.lineTone, c.regionValue);
        const auto file = path ("tone.wav");
        const auto run = runRenderHere ({ "-n", "1", "--dial-tone", juce::String (kToneSeconds), "--line-tone", c.tone, "--region", c.region, "--program",
                                          "Clean", "--channels", "1", "--bits", "32", "--sample-rate", juce::String (kRate), "-o", file });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (file);
        ASSERT_TRUE (wav.has_value());
        const auto mono = wav->mono();
        const auto toneLength = (size_t) (kToneSeconds * kRate) - 4800; // before the key, with room for the pre-roll

        // The frequencies, over the first "on" (or the first second of a steady tone).
        const auto measureFor = (int) (expected.isSteady() ? kRate : expected.cadenceMs[0] * 0.001 * kRate - 2 * 480);
        for (const auto hz : { expected.lowHz, expected.highHz })
        {
            if (hz <= 0.0f)
                continue;
            const auto measured = measureTone (mono.data() + 480, measureFor, kRate, hz, 2.0);
            EXPECT_NEAR (measured.hz, hz, hz * 0.001) << hz << " Hz";
        }

        // The cadence: every whole "on" and "off" within a millisecond of the table.
        const auto windowMs = expected.hasTwoFrequencies() ? 2000.0 / (expected.highHz - expected.lowHz) : 10.0;
        const auto parts = onParts (mono, kRate, toneLength, expected.lowHz, windowMs);
        if (expected.isSteady())
        {
            ASSERT_EQ (parts.size(), 0u) << "a steady tone never falls";
            return;
        }
        std::vector<double> cadence;
        for (auto ms : expected.cadenceMs)
            if (ms > 0.0f)
                cadence.push_back (ms);
        ASSERT_GE (parts.size(), 2u);
        for (size_t i = 0; i + 1 < parts.size(); ++i)
        {
            const auto onMs = parts[i].second - parts[i].first;
            const auto offMs = parts[i + 1].first - parts[i].second;
            EXPECT_NEAR (onMs, cadence[(2 * i) % cadence.size()], 1.0) << "on part " << i;
            EXPECT_NEAR (offMs, cadence[(2 * i + 1) % cadence.size()], 1.0) << "off part " << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        EveryToneOfEveryRegion, RenderLineTones,
        ::testing::Values (LineToneCase { "dial", "north-america", dsp::LineTone::dial, dsp::Region::northAmerica },
                           LineToneCase { "ringback", "north-america", dsp::LineTone::ringback, dsp::Region::northAmerica },
                           LineToneCase { "busy", "north-america", dsp::LineTone::busy, dsp::Region::northAmerica },
                           LineToneCase { "reorder", "north-america", dsp::LineTone::reorder, dsp::Region::northAmerica },
                           LineToneCase { "dial", "united-kingdom", dsp::LineTone::dial, dsp::Region::unitedKingdom },
                           LineToneCase { "ringback", "united-kingdom", dsp::LineTone::ringback, dsp::Region::unitedKingdom },
                           LineToneCase { "busy", "united-kingdom", dsp::LineTone::busy, dsp::Region::unitedKingdom },
                           LineToneCase { "reorder", "united-kingdom", dsp::LineTone::reorder, dsp::Region::unitedKingdom },
                           LineToneCase { "dial", "europe", dsp::LineTone::dial, dsp::Region::europe },
                           LineToneCase { "ringback", "europe", dsp::LineTone::ringback, dsp::Region::europe },
                           LineToneCase { "busy", "europe", dsp::LineTone::busy, dsp::Region::europe },
                           LineToneCase { "reorder", "europe", dsp::LineTone::reorder, dsp::Region::europe },
                           LineToneCase { "fax-calling", "europe", dsp::LineTone::faxCalling, dsp::Region::europe },
                           LineToneCase { "fax-answer", "north-america", dsp::LineTone::faxAnswer, dsp::Region::northAmerica },
                           LineToneCase { "2600-hz", "united-kingdom", dsp::LineTone::sf2600, dsp::Region::unitedKingdom }),
        [] (const auto& testCase)
        { return juce::String (testCase.param.tone).removeCharacters ("-").toStdString() + "_" + juce::String (testCase.param.region).removeCharacters ("-").toStdString(); });
} // namespace
} // namespace velatone::test
