// What velatone-render puts in its WAV files: every key decodes under every
// program and tone mode, the timing is exact, seeds reproduce, and an external
// decoder hears what --verify reports.

#include "render_test_support.h"
#include "support/decoder.h"

namespace velatone::test
{
namespace
{
    constexpr const char* kAllKeys = "123A456B789C*0#D";
    constexpr int kVerifyMismatch = 5;

    juce::String decodedLine (const RenderRun& run)
    {
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith ("decoded:"))
                return line.fromFirstOccurrenceOf ("decoded:", false, false).trim();
        return "(no decoded line)";
    }

    struct SoundCase
    {
        const char* program;
        const char* mode;
    };

    void PrintTo (const SoundCase& c, std::ostream* os) { *os << c.program << " " << c.mode; }

    class RenderEveryProgramAndMode : public ::testing::TestWithParam<SoundCase>
    {
    };

    TEST_P (RenderEveryProgramAndMode, VerifyDecodesEveryKey)
    {
        const auto run = runRender ({ "-n", kAllKeys, "--program", GetParam().program, "--mode", GetParam().mode, "--seed", "1",
                                      "--tone-ms", "60", "--gap-ms", "60", "--verify" });

        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (decodedLine (run), kAllKeys) << run.output;
    }

    INSTANTIATE_TEST_SUITE_P (Programs, RenderEveryProgramAndMode,
                              ::testing::Values (SoundCase { "Clean", "hold" }, SoundCase { "Clean", "one-shot" }, SoundCase { "Clean", "spec" },
                                                 SoundCase { "Phone Line", "hold" }, SoundCase { "Phone Line", "one-shot" },
                                                 SoundCase { "Phone Line", "spec" }, SoundCase { "Lo-Fi", "hold" }, SoundCase { "Lo-Fi", "one-shot" },
                                                 SoundCase { "Lo-Fi", "spec" }, SoundCase { "Wide", "hold" }, SoundCase { "Wide", "one-shot" },
                                                 SoundCase { "Wide", "spec" }),
                              [] (const ::testing::TestParamInfo<SoundCase>& row)
                              { return juce::String (row.param.program).removeCharacters (" -").toStdString() + "_"
                                       + juce::String (row.param.mode).removeCharacters ("-").toStdString(); });

    TEST (RenderVerify, NumbersUnderTheSequencerAndWithDialTone)
    {
        for (const auto& args : std::vector<juce::StringArray> {
                 { "-n", "+1 (555) 0199", "--program", "Phone Line", "--dial-tone", "0.5", "--verify" },
                 { "-n", "0800 55_5", "--tempo", "100", "--rate", "1/16", "--gate", "50", "--program", "Lo-Fi", "--verify" },
                 { "-n", "#12*", "--play-mode", "reverse", "--swing", "40", "--verify" },
                 { "-n", "9876", "--play-mode", "random", "--seed", "5", "--mode", "spec", "--verify" } })
        {
            const auto run = runRender (args);
            EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << "\n"
                                        << run.output;
        }
    }

    TEST (RenderVerify, FailsWhenTheReceiverHearsOtherDigits)
    {
        // Spec mode drops a key that falls in the 40 ms of silence after a tone.
        const auto run = runRender ({ "-n", "123", "--mode", "spec", "--tone-ms", "40", "--gap-ms", "10", "--verify" });

        EXPECT_EQ (run.exitCode, kVerifyMismatch) << run.output;
        EXPECT_EQ (decodedLine (run), "13") << run.output;
        EXPECT_TRUE (run.output.contains ("differ")) << run.output;
    }

    TEST_F (RenderFolderTest, SeededRendersAreIdenticalAndUnseededOnesDiffer)
    {
        const juce::StringArray sound { "-n", "5551234", "--program", "Lo-Fi", "--set", "intonationCents=20", "--play-mode", "random" };
        auto render = [&] (const juce::String& name, const juce::StringArray& extra)
        {
            auto args = sound;
            args.addArray (extra);
            args.addArray ({ "-o", path (name), "--bits", "32" });
            const auto run = runRender (args);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            juce::MemoryBlock data;
            folder.getChildFile (name).loadFileAsData (data);
            return data;
        };

        const auto seededA = render ("a.wav", { "--seed", "42" });
        const auto seededB = render ("b.wav", { "--seed", "42" });
        const auto otherSeed = render ("c.wav", { "--seed", "43" });
        const auto unseededA = render ("d.wav", {});
        const auto unseededB = render ("e.wav", {});

        ASSERT_GT (seededA.getSize(), 1000u);
        EXPECT_TRUE (seededA == seededB);
        EXPECT_FALSE (seededA == otherSeed);
        EXPECT_FALSE (unseededA == unseededB);
    }

    TEST_F (RenderFolderTest, KeysStartOnTheirExactSampleInEveryFormat)
    {
        struct Format
        {
            const char* bits;
            const char* rate;
            const char* channels;
        };
        for (const auto& f : { Format { "16", "48000", "2" }, Format { "24", "44100", "1" }, Format { "32", "8000", "2" } })
        {
            const auto file = path (juce::String ("k") + f.bits + ".wav");
            const auto run = runRender ({ "-n", "4.7", "--tone-ms", "70", "--gap-ms", "30", "--dial-tone", "0.25", "-o", file, "--bits", f.bits,
                                          "--sample-rate", f.rate, "--channels", f.channels });
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto wav = readWav (file);
            ASSERT_TRUE (wav.has_value());
            const auto rate = juce::String (f.rate).getDoubleValue();
            EXPECT_EQ (wav->sampleRate, rate);
            EXPECT_EQ (wav->numChannels, juce::String (f.channels).getIntValue());
            EXPECT_EQ (wav->bitsPerSample, juce::String (f.bits).getIntValue());
            EXPECT_EQ (wav->isFloatingPoint, juce::String (f.bits) == "32");
            // Dial tone, then three steps of 100 ms: the 4, a rest and the 7.
            EXPECT_EQ (wav->audio.getNumSamples(), (int) std::lround (0.55 * rate)) << f.bits;

            // The dial tone ends and the 4 begins on sample 0.25 s; the rest is silent
            // once the 4's release has passed, and the 7 begins on sample 0.45 s.
            // (Silence is half a step of the bit-depth stage, which has no zero level.)
            constexpr float kSilence = 1.0e-4f;
            const auto mono = wav->mono();
            const auto keyStart = (size_t) std::lround (0.25 * rate);
            const auto sevenStart = (size_t) std::lround (0.45 * rate);
            const auto releaseEnd = (size_t) std::lround (0.34 * rate);
            EXPECT_GT (std::abs (mono[keyStart - 1]), kSilence);
            for (auto i = releaseEnd; i < sevenStart; ++i)
                ASSERT_LT (std::abs (mono[i]), kSilence) << "sample " << i << " at " << f.rate;
            EXPECT_GT (std::max ({ std::abs (mono[sevenStart + 1]), std::abs (mono[sevenStart + 2]), std::abs (mono[sevenStart + 3]) }), kSilence);
        }
    }

    TEST_F (RenderFolderTest, ExternalDecoderAgreesWithVerify)
    {
        // The phone-line band-pass raises the high group by up to 8 dB, more twist
        // than the external decoder accepts, so Lo-Fi is heard here without it.
        for (const auto* program : { "Clean", "Wide", "Lo-Fi" })
        {
            const auto file = path ("x.wav");
            const auto run = runRender ({ "-n", "159#D0", "--program", program, "--set", "phoneFilterOn=off", "--seed", "3", "--verify",
                                          "-o", file, "--channels", "1" });
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto wav = readWav (file);
            ASSERT_TRUE (wav.has_value());
            const auto external = decodeDtmf (wav->mono(), wav->sampleRate);
            if (! external.ran)
                GTEST_SKIP() << external.output;
            EXPECT_EQ (external.labels.joinIntoString (""), decodedLine (run)) << program << "\n"
                                                                               << external.output;
        }
    }
} // namespace
} // namespace velatone::test
