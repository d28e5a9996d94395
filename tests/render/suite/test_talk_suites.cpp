// The talk suites: recorded speech and music on the line at the levels the
// manifest states, a receiver that hears a key in them caught with the file,
// the time and the key, and the keys over speech counted ratio by ratio.

#include "report/report_data.h"
#include "report/results_file.h"
#include "suite/evaluate_talk.h"
#include "suite/manifest.h"
#include "suite/talk_material.h"
#include "telephony/speech_level.h"
#include "written_suite.h"

#include <cmath>

namespace velatone::test
{
namespace
{
    using render::suite::Verdict;

    // Prompts of the packaged English set, which the project's install script installs.
    const juce::File kPrompts ("/usr/share/asterisk/sounds/en_US_f_Allison");
    const juce::StringArray kPromptNames { "vm-goodbye.wav", "vm-password.wav", "conf-getpin.wav" };

    /** A folder of recordings as a user would bring them: three prompts, one
        of them at another rate, a prompt with a key planted in it, a file of
        silence and a note, neither of which a suite can play. */
    juce::File makeMaterial()
    {
        const auto material = juce::File::createTempFile ("velatone-material");
        material.getChildFile ("calls").createDirectory();
        for (const auto& name : kPromptNames)
            if (! kPrompts.getChildFile (name).copyFileTo (material.getChildFile ("calls").getChildFile (name)))
                ADD_FAILURE() << "cannot copy " << kPrompts.getChildFile (name).getFullPathName() << ": is asterisk-core-sounds-en-wav installed?";
        const auto prompt = kPrompts.getChildFile (kPromptNames[0]).getFullPathName();
        // The same prompt at 16 kHz in stereo, which the line takes to 8 kHz mono.
        EXPECT_EQ (runRender ({ "--speech", prompt, "--sample-rate", "16000", "--channels", "2", "-o", material.getChildFile ("wide.wav").getFullPathName() }).exitCode, 0);
        // A 5 of 200 ms from 300 ms in, over the prompt.
        EXPECT_EQ (runRender ({ "--number", ".5", "--tone-ms", "200", "--gap-ms", "100", "--level", "-10", "--speech", prompt, "--speech-level", "-25", "-o",
                                material.getChildFile ("planted.wav").getFullPathName() })
                       .exitCode,
                   0);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (material.getChildFile ("quiet.wav")), 8000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> silence (1, 8000);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        writer.reset();
        material.getChildFile ("notes.txt").replaceWithText ("not audio");
        return material;
    }

    /** A talk suite written once from a folder of recordings made for it. */
    class TalkSuiteTest : public WrittenSuiteTest
    {
    protected:
        static void writeTalkSuite (const juce::String& name, juce::File recordings, const juce::StringArray& extraArgs = {})
        {
            material = new juce::File (recordings);
            auto args = juce::StringArray { "--material", material->getFullPathName() };
            args.addArray (extraArgs);
            writeSuite (name, args);
        }

        static void TearDownTestSuite()
        {
            material->deleteRecursively();
            delete material;
            material = nullptr;
            WrittenSuiteTest::TearDownTestSuite();
        }

        static inline juce::File* material = nullptr;
    };

    class TalkOffTest : public TalkSuiteTest
    {
    protected:
        static void SetUpTestSuite() { writeTalkSuite ("talkoff", makeMaterial(), { "--jobs", "3" }); }
    };

    TEST_F (TalkOffTest, EachFileIsItsRecordingAloneAtTheAskedActiveLevel)
    {
        const auto m = manifest();
        // Five recordings (three prompts, the wide copy, the planted one) at three levels through four codecs.
        ASSERT_EQ (m.files.size(), 5u * 3u * 4u);
        EXPECT_TRUE (written->output.contains ("skipped 1 file (nothing in it is loud enough")) << written->output;
        EXPECT_TRUE (written->output.contains ("notes.txt")) << written->output;

        std::map<juce::String, double> secondsByCondition;
        for (const auto& f : m.files)
        {
            EXPECT_EQ (f.verdict, Verdict::none) << f.file;
            EXPECT_TRUE (f.digits.isEmpty()) << f.file;
            EXPECT_EQ (render::suite::materialOf (f), material->getFileName()) << f.file;
            const auto wav = readWav (folder->getChildFile (f.file));
            ASSERT_TRUE (wav) << f.file;
            EXPECT_EQ (wav->sampleRate, 8000.0);
            EXPECT_EQ (wav->numChannels, 1);
            const auto mono = wav->mono();
            secondsByCondition[f.property + render::suite::valueText (f.value) + f.codec] += (double) mono.size() / wav->sampleRate;

            if (f.file.endsWith ("planted.wav"))
                continue; // a tone with a whisper under it, not speech
            // G.711 codes the level within its rounding; GSM's coarse spectrum moves it more.
            const auto level = telephony::measureSpeechLevel (mono, wav->sampleRate);
            ASSERT_TRUE (level) << f.file;
            EXPECT_NEAR (level->activeDbm0, f.value, f.codec == "gsm" ? 1.0 : 0.2) << f.file;
        }

        ASSERT_EQ (m.channelTime.size(), 3u * 4u);
        for (const auto& t : m.channelTime)
        {
            EXPECT_EQ (t.files, 5) << t.property << " " << t.value << " " << t.codec;
            EXPECT_NEAR (t.seconds, secondsByCondition[t.property + render::suite::valueText (t.value) + t.codec], 0.01) << t.property << " " << t.value << " " << t.codec;
        }
    }

    TEST_F (TalkOffTest, AReceiverThatHearsAKeyInSpeechIsCaughtWithTheFileTheTimeAndTheKey)
    {
        for (const juce::String receiver : { "own", "spandsp" })
        {
            const auto run = evaluate (*folder, receiver);
            EXPECT_EQ (run.exitCode, render::exitVerifyMismatch) << receiver << "\n"
                                                                 << run.output;
            // The planted 5 starts at 300 ms; spandsp tells it some blocks later.
            const auto line = run.output.fromFirstOccurrenceOf ("none/speech-level_-15dBm0/" + material->getFileName() + "/planted.wav: 5 at ", false, false)
                                  .upToFirstOccurrenceOf (" s", false, false);
            ASSERT_TRUE (line.isNotEmpty()) << receiver << "\n"
                                            << run.output;
            EXPECT_NEAR (line.getDoubleValue(), 0.3, 0.06) << receiver;
            EXPECT_TRUE (run.output.contains ("12 false digits in 60 files") || receiver == "own") << run.output;
            EXPECT_TRUE (run.output.contains ("not met: ")) << run.output;
        }

        // A receiver that hears nothing meets nothing either: a few minutes prove no rate per 46 hours.
        const auto deaf = evaluate (*folder, "cmd:true");
        EXPECT_EQ (deaf.exitCode, 0) << deaf.output;
        EXPECT_TRUE (deaf.output.contains ("0 false digits in 60 files.")) << deaf.output;
        EXPECT_TRUE (deaf.output.contains ("not shown: the material is too short; showing it takes about 23.0 h with no false digit")) << deaf.output;
        EXPECT_TRUE (deaf.output.contains ("not independent speech")) << deaf.output;
    }

    TEST_F (TalkOffTest, ItsResultsKeepTheHitTimesAndTheHoursThatTheRatesComeFrom)
    {
        const auto out = folder->getSiblingFile (folder->getFileName() + "-report");
        const auto run = runRender ({ "--evaluate", folder->getFullPathName(), "--receiver", "own", "--report", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, render::exitVerifyMismatch) << run.output;
        const auto results = render::report::readResults (out.getChildFile (render::report::kResultsJson));
        out.deleteRecursively();

        const auto m = manifest();
        ASSERT_EQ (results.channelTime.size(), m.channelTime.size());
        for (size_t i = 0; i < m.channelTime.size(); ++i)
            EXPECT_NEAR (results.channelTime[i].seconds, m.channelTime[i].seconds, 1.0e-6);
        const auto planted = std::find_if (results.files.begin(), results.files.end(), [&] (const auto& r)
                                           { return r.file.file == "none/speech-level_-15dBm0/" + material->getFileName() + "/planted.wav"; });
        ASSERT_NE (planted, results.files.end());
        EXPECT_EQ (planted->outcome.hearing.digits, "5");
        ASSERT_EQ (planted->outcome.hearing.seconds.size(), 1u);
        EXPECT_NEAR (planted->outcome.hearing.seconds[0], 0.3, 0.06);

        // The page's rates are the printed report's: the hours from the manifest, the bound exact.
        const auto data = render::report::reportData (*render::suite::findSuite ("talkoff"), { results });
        const auto& rates = *data["receivers"][0]["talk_off"].getArray();
        ASSERT_EQ (rates.size(), 12);
        for (const auto& rate : rates)
        {
            if (rate["codec"] != juce::var ("none") || (double) rate["value"] > -14.0 || (double) rate["value"] < -16.0)
                continue;
            const auto hours = (double) rate["hours"];
            EXPECT_EQ ((int) rate["false"], 1);
            EXPECT_NEAR ((double) rate["per_hour"], 1.0 / hours, 1.0e-9);
            EXPECT_NEAR ((double) rate["bound"], render::suite::poissonUpperBound (1) / hours, 1.0e-9);
        }
    }

    class TalkDownTest : public TalkSuiteTest
    {
    protected:
        static void SetUpTestSuite()
        {
            const auto prompts = juce::File::createTempFile ("velatone-talkdown");
            prompts.createDirectory();
            for (const auto& name : kPromptNames)
                kPrompts.getChildFile (name).copyFileTo (prompts.getChildFile (name));
            writeTalkSuite ("talkdown", prompts);
        }
    };

    TEST_F (TalkDownTest, TheKeysStandOverTheSpeechAtEachRatioAndAreCountedRatioByRatio)
    {
        const auto m = manifest();
        ASSERT_EQ (m.files.size(), 3u * 9u * 4u);
        for (const auto& f : m.files)
        {
            EXPECT_EQ (f.property, "speech-to-tone");
            EXPECT_EQ (f.digits, "123A456B789C*0#D");
            // Q.24's 40 ms tones may come out of GSM shorter than q24 accepts: no promise there.
            const auto expected = f.codec != "gsm" && f.value <= -20.0 ? Verdict::accept : Verdict::either;
            EXPECT_EQ (f.verdict, expected) << f.file;
            EXPECT_TRUE (f.options.contains ("--speech-level")) << f.file;
            EXPECT_EQ (f.options[f.options.indexOf ("--speech-level") + 1].getDoubleValue(), -10.0 + f.value) << f.file;
        }

        const auto run = evaluate (*folder, "spandsp");
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("   -30  100.0 % (accept)")) << run.output;
        EXPECT_TRUE (run.output.contains ("  none  under 100 % from ")) << run.output;
    }

    TEST (TalkOffBound, IsTheExactPoissonBound)
    {
        // One-sided 95 %: half the chi-square quantile with 2n + 2 (upper) and 2n (lower) degrees of freedom.
        for (const auto& [count, lower, upper] :
             std::vector<std::tuple<int, double, double>> { { 0, 0.0, 2.9957 }, { 1, 0.0513, 4.7439 }, { 6, 2.6130, 11.8424 }, { 124, 106.27, 143.94 } })
        {
            EXPECT_NEAR (render::suite::poissonUpperBound (count), upper, 0.01) << count;
            EXPECT_NEAR (render::suite::poissonLowerBound (count), lower, 0.01) << count;
        }
    }

    TEST (SpeechOnTheLine, RefusesWhatItCannotPlay)
    {
        const juce::TemporaryFile silent (".wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (silent.getFile()), 8000.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> silence (1, 800);
            silence.clear();
            writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        }
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velatone-speech-refused.wav").getFullPathName();
        const auto prompt = kPrompts.getChildFile (kPromptNames[0]).getFullPathName();
        const struct
        {
            juce::StringArray args;
            int exitCode;
            const char* says;
        } cases[] = {
            { { "--speech-level", "-20", "-o", out }, render::exitUsage, "give --speech too" },
            { { "--speech", "/no/such/file.wav", "-o", out }, render::exitInput, "cannot read the audio" },
            { { "--speech", "/dev/zero", "-o", out }, render::exitInput, "not a regular file" },
            { { "--speech", silent.getFile().getFullPathName(), "-o", out }, render::exitInput, "nothing in the recording is loud enough" },
            { { "--speech", prompt, "--speech-level", "9", "-o", out }, render::exitUsage, "--speech-level" },
            { { "--speech", prompt, "--sequencer", "-o", out }, render::exitUsage, "give --number" },
            { { "--material", "/tmp", "--number", "1", "-o", out }, render::exitUsage, "--material" },
        };
        for (const auto& c : cases)
        {
            const auto run = runRenderHere (c.args);
            EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n"
                                                 << run.output;
            EXPECT_TRUE (run.output.contains (c.says)) << c.args.joinIntoString (" ") << "\n"
                                                       << run.output;
            EXPECT_FALSE (juce::File (out).exists()) << c.args.joinIntoString (" ");
        }
    }
} // namespace
} // namespace velatone::test
