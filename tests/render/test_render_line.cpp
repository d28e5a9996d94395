// What velatone-render does to the finished signal on its way down the line,
// measured back from its files: noise at its ratio to the tones, a break of
// exactly its length, an interfering sine at its frequency and level, and a
// codec round trip after all of them, which both receivers hear.

#include "dtmf_detector.h"
#include "render_test_support.h"
#include "telephony/codec_round_trip.h"
#include "telephony/levels.h"

namespace velatone::test
{
namespace
{
    constexpr const char* kEveryKey = "123A456B789C*0#D";
    constexpr int kDigitsRefused = 5;

    /** Three keys of 100 ms, each followed by 100 ms, in mono floating point. */
    juce::StringArray threeKeys (double sampleRate, const juce::String& file)
    {
        return { "-n", "159", "--tone-ms", "100", "--gap-ms", "100", "--program", "Clean", "--seed", "9", "--bits", "32", "--channels", "1",
                 "--sample-rate", juce::String (sampleRate), "-o", file };
    }
    constexpr int kThreeKeys = 3;
    constexpr double kThreeKeysToneSeconds = 0.1, kThreeKeysSlotSeconds = 0.2;

    juce::AudioBuffer<float> renderAudio (juce::StringArray args, const juce::StringArray& extra)
    {
        args.addArray (extra);
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (args[args.indexOf ("-o") + 1]);
        return wav ? wav->audio : juce::AudioBuffer<float>();
    }

    juce::String lineAfter (const RenderRun& run, const juce::String& prefix)
    {
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith (prefix))
                return line.fromFirstOccurrenceOf (prefix, false, false).trim();
        return "(no line " + prefix + ")";
    }

    //==============================================================================
    /** One impairment's value (a ratio, a length) at one sample rate. */
    struct AtRate
    {
        double value;
        double sampleRate;
    };

    class RenderLineAtRate : public RenderFolderTest
        , public ::testing::WithParamInterface<AtRate>
    {
    };
    using RenderLineNoise = RenderLineAtRate;
    using RenderLineBreak = RenderLineAtRate;

    TEST_P (RenderLineNoise, LiesItsRatioBelowTheTonesWhileTheySound)
    {
        const auto [snrDb, rate] = GetParam();
        const auto args = threeKeys (rate, path ("a.wav"));
        const auto clean = renderAudio (args, {});
        const auto noisy = renderAudio (args, { "--snr", juce::String (snrDb) });
        ASSERT_EQ (noisy.getNumSamples(), clean.getNumSamples());
        const auto again = renderAudio (args, { "--snr", juce::String (snrDb) });
        EXPECT_EQ (std::memcmp (again.getReadPointer (0), noisy.getReadPointer (0), sizeof (float) * (size_t) noisy.getNumSamples()), 0) << "the seed reproduces the noise";
        ASSERT_GT (clean.getNumSamples(), 0);

        // The same seed renders the same tones, so the difference is the noise alone.
        double noisePower = 0.0, tonePower = 0.0;
        for (int i = 0; i < clean.getNumSamples(); ++i)
            noisePower += juce::square ((double) noisy.getSample (0, i) - clean.getSample (0, i));
        noisePower /= clean.getNumSamples();

        const auto toneLength = (int) std::lround (kThreeKeysToneSeconds * rate);
        for (int key = 0; key < kThreeKeys; ++key)
            for (int i = 0; i < toneLength; ++i)
                tonePower += juce::square ((double) clean.getSample (0, (int) std::lround (key * kThreeKeysSlotSeconds * rate) + i));
        tonePower /= kThreeKeys * toneLength;

        EXPECT_NEAR (10.0 * std::log10 (tonePower / noisePower), snrDb, 0.5);
    }

    INSTANTIATE_TEST_SUITE_P (Ratios, RenderLineNoise, ::testing::Values (AtRate { 0.0, 8000.0 }, AtRate { 20.0, 48000.0 }, AtRate { 45.0, 8000.0 }));

    //==============================================================================
    TEST_P (RenderLineBreak, SilencesExactlyItsLengthInTheMiddleOfEveryTone)
    {
        const auto [breakMs, rate] = GetParam();
        const auto audio = renderAudio (threeKeys (rate, path ("a.wav")), { "--break-ms", juce::String (breakMs) });
        ASSERT_GT (audio.getNumSamples(), 0);

        // The line chain's bit-depth stage has no zero level, so a sample of
        // exactly zero is one the break made.
        const auto breakLength = (int) std::lround (breakMs * 0.001 * rate);
        const auto toneLength = (int) std::lround (kThreeKeysToneSeconds * rate);
        for (int key = 0; key < kThreeKeys; ++key)
        {
            const auto toneStart = (int) std::lround (key * kThreeKeysSlotSeconds * rate);
            std::vector<int> silent;
            for (int i = toneStart; i < toneStart + toneLength; ++i)
                if (audio.getSample (0, i) == 0.0f)
                    silent.push_back (i);
            ASSERT_EQ ((int) silent.size(), breakLength) << "key " << key;
            EXPECT_EQ (silent.back() - silent.front() + 1, breakLength) << "one run, key " << key;
            EXPECT_EQ (silent.front(), toneStart + (toneLength - breakLength) / 2) << "key " << key;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Lengths, RenderLineBreak, ::testing::Values (AtRate { 20.0, 8000.0 }, AtRate { 7.3, 44100.0 }, AtRate { 99.0, 48000.0 }));

    //==============================================================================
    struct InterferenceCase
    {
        double hz, dbm0, sampleRate;
    };

    class RenderLineInterference : public RenderFolderTest
        , public ::testing::WithParamInterface<InterferenceCase>
    {
    };

    TEST_P (RenderLineInterference, SoundsAtItsFrequencyAndLevel)
    {
        const auto [hz, dbm0, rate] = GetParam();
        const auto audio = renderAudio ({ "-n", "1", "--tone-ms", "100", "--gap-ms", "900", "--bits", "32", "--channels", "1", "--sample-rate", juce::String (rate),
                                          "-o", path ("a.wav") },
                                        { "--interference", juce::String (hz) + ":" + juce::String (dbm0) });
        ASSERT_GT (audio.getNumSamples(), 0);

        // Measured in the gap, long after the key's release.
        const auto start = (int) std::lround (0.2 * rate);
        const auto measured = measureTone (audio.getReadPointer (0, start), audio.getNumSamples() - start, rate, hz);
        EXPECT_NEAR (measured.hz / hz, 1.0, 0.0005);
        EXPECT_NEAR (telephony::peakToDbm0 (measured.amplitude), dbm0, 0.1);
    }

    INSTANTIATE_TEST_SUITE_P (Sines, RenderLineInterference,
                              ::testing::Values (InterferenceCase { 50.0, -40.0, 8000.0 }, InterferenceCase { 1000.0, -20.0, 8000.0 },
                                                 InterferenceCase { 3400.0, 0.0, 48000.0 }));

    //==============================================================================
    TEST_F (RenderFolderTest, TheCodecCodesTheImpairedSignalLast)
    {
        struct Case
        {
            telephony::Codec codec;
            const char* name;
            double sampleRate;
        };
        const juce::StringArray impaired { "--snr", "25", "--break-ms", "20", "--interference", "60:-45" };
        for (const auto& c : { Case { telephony::Codec::pcmu, "pcmu", 8000.0 }, Case { telephony::Codec::gsm, "gsm", 48000.0 } })
        {
            const auto args = threeKeys (c.sampleRate, path ("a.wav"));
            auto expected = renderAudio (args, impaired);
            telephony::applyCodecRoundTrip (expected, c.sampleRate, c.codec);
            auto withCodec = impaired;
            withCodec.addArray ({ "--codec", c.name });
            const auto coded = renderAudio (args, withCodec);

            ASSERT_EQ (coded.getNumSamples(), expected.getNumSamples()) << c.name;
            for (int i = 0; i < coded.getNumSamples(); ++i)
                ASSERT_EQ (coded.getSample (0, i), expected.getSample (0, i)) << c.name << " sample " << i;
        }
    }

    //==============================================================================
    struct CodecCase
    {
        const char* codec;
        double sampleRate;
    };

    void PrintTo (const CodecCase& c, std::ostream* os) { *os << c.codec << " at " << c.sampleRate; }

    class RenderThroughCodec : public ::testing::TestWithParam<CodecCase>
    {
    };

    TEST_P (RenderThroughCodec, BothReceiversHearEveryKeyAtMinus10Dbm0)
    {
        const auto run = runRenderHere ({ "-n", kEveryKey, "--level", "-10", "--codec", GetParam().codec, "--sample-rate", juce::String (GetParam().sampleRate),
                                          "--channels", "1", "--verify-with", "spandsp" });

        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (lineAfter (run, "decoded:"), kEveryKey) << run.output;
        EXPECT_EQ (lineAfter (run, "spandsp decoded:"), kEveryKey) << run.output;
    }

    INSTANTIATE_TEST_SUITE_P (Codecs, RenderThroughCodec,
                              ::testing::Values (CodecCase { "none", 48000.0 }, CodecCase { "pcmu", 8000.0 }, CodecCase { "pcma", 8000.0 },
                                                 CodecCase { "g726-32", 8000.0 }, CodecCase { "gsm", 8000.0 }, CodecCase { "pcmu", 48000.0 },
                                                 CodecCase { "pcma", 48000.0 }, CodecCase { "g726-32", 48000.0 }, CodecCase { "gsm", 48000.0 }),
                              [] (const ::testing::TestParamInfo<CodecCase>& row)
                              { return juce::String (row.param.codec).removeCharacters ("-").toStdString() + "_" + std::to_string ((int) row.param.sampleRate); });

    //==============================================================================
    /** The plug-in's own codec, chosen by its parameter, at a host's rate. */
    class RenderPluginCodec : public RenderFolderTest
        , public ::testing::WithParamInterface<CodecCase>
    {
    };

    TEST_P (RenderPluginCodec, BothReceiversHearEveryKeyAndTheFileLinesUpWithTheKeys)
    {
        const auto rate = juce::String (GetParam().sampleRate);
        const juce::StringArray common { "-n", kEveryKey, "--level", "-10", "--program", "Clean", "--sample-rate", rate, "--channels", "1", "--bits", "32" };

        auto coded = common;
        coded.addArray ({ "--set", juce::String ("lineCodec=") + GetParam().codec, "--verify-with", "spandsp", "-o", path ("coded.wav") });
        // GSM weakens the high tone of some keys by up to 5 dB: the renderer's
        // receiver must allow the low tone 8 dB over it, as spandsp's does.
        if (juce::String (GetParam().codec) == "GSM")
            coded.addArray ({ "--max-twist-low", "8" });
        const auto run = runRenderHere (coded);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (lineAfter (run, "decoded:"), kEveryKey) << run.output;
        EXPECT_EQ (lineAfter (run, "spandsp decoded:"), kEveryKey) << run.output;

        // The renderer makes up for the codec's delay as a host would: the
        // coded file lines up with the clean one, to within a sample at 8 kHz.
        auto clean = common;
        clean.addArray ({ "-o", path ("clean.wav") });
        ASSERT_EQ (runRenderHere (clean).exitCode, 0);
        const auto a = readWav (path ("clean.wav")), b = readWav (path ("coded.wav"));
        ASSERT_TRUE (a && b);
        ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
        const auto maxLag = (int) (GetParam().sampleRate / 100.0);
        auto bestLag = 0;
        auto best = -1.0;
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            for (int i = maxLag; i < a->audio.getNumSamples() - maxLag; ++i)
                sum += (double) a->audio.getSample (0, i) * b->audio.getSample (0, i + lag);
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_LE (std::abs (bestLag), (int) std::ceil (GetParam().sampleRate / 8000.0));
    }

    INSTANTIATE_TEST_SUITE_P (Codecs, RenderPluginCodec,
                              ::testing::Values (CodecCase { "1", 44100.0 }, CodecCase { "A-law", 48000.0 }, CodecCase { "G.726", 96000.0 },
                                                 CodecCase { "GSM", 44100.0 }, CodecCase { "GSM", 48000.0 }, CodecCase { "GSM", 96000.0 },
                                                 CodecCase { "1", 96000.0 }, CodecCase { "G.726", 48000.0 }),
                              [] (const ::testing::TestParamInfo<CodecCase>& row)
                              { return juce::String (row.param.codec).retainCharacters ("0123456789ACDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").toStdString() + "_" + std::to_string ((int) row.param.sampleRate); });

    //==============================================================================
    TEST (RenderVerifyWithSpandsp, EitherReceiverRefusingTheDigitsFailsTheCheck)
    {
        struct Case
        {
            juce::StringArray args;
            bool ownHears, spandspHears;
        };
        // Own limits: the high tone up to 8 dB louder, the low tone up to 4 dB;
        // spandsp's: the low tone up to 8 dB louder, the high tone up to 4 dB.
        for (const auto& c : { Case { { "--twist", "6" }, true, false }, Case { { "--twist", "-6" }, false, true },
                               Case { { "--level", "-20", "--twist", "2", "--codec", "gsm", "--snr", "30", "--seed", "1" }, true, true },
                               Case { { "--snr", "-15", "--seed", "3" }, false, false } })
        {
            auto args = c.args;
            args.addArray ({ "-n", "159#", "--verify-with", "spandsp" });
            const auto run = runRenderHere (args);

            EXPECT_EQ (run.exitCode, c.ownHears && c.spandspHears ? 0 : kDigitsRefused) << run.output;
            EXPECT_EQ (lineAfter (run, "decoded:") == "159#", c.ownHears) << run.output;
            EXPECT_EQ (lineAfter (run, "spandsp decoded:") == "159#", c.spandspHears) << run.output;
        }
    }
} // namespace
} // namespace velatone::test
