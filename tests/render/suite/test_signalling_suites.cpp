// The r1 and r2 suites: their verdicts from the limits of MF R1's and R2's
// standards, files that sound as their rows say, manifest rows that name each
// file's system, and evaluations that hear each file with that system's
// receiver.

#include "mf_detector.h"
#include "suite/manifest.h"
#include "telephony/levels.h"
#include "written_suite.h"

namespace velatone::test
{
namespace
{
    using namespace render::suite;
    using signalling::System;

    TEST (SignallingSuites, PlanTheirVerdictsFromTheirStandardsLimits)
    {
        const auto r1 = planSuite (*findSuite ("r1"));
        const auto r2 = planSuite (*findSuite ("r2"));
        const struct
        {
            const std::vector<SuiteFile>& files;
            const char* file;
            Verdict verdict;
            System system;
            const char* digits;
        } cases[] = {
            // +-(1.5 % + 5 Hz) is 1.83 % at 1500 Hz, the highest lower tone, 1.79 % at 1700 Hz.
            { r1, "none/offset-low_+1.83pct.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            { r1, "none/offset-low_+2pct.wav", Verdict::either, System::mfR1, "123A456B789C*0#" },
            { r1, "none/offset-high_-1.79pct.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            { r1, "none/offset-high_-3.5pct.wav", Verdict::reject, System::mfR1, "123A456B789C*0#" },
            { r1, "none/twist_+6dB.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            { r1, "none/twist_-7dB.wav", Verdict::either, System::mfR1, "123A456B789C*0#" },
            { r1, "none/level_-25dBm0.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            { r1, "none/level_-33dBm0.wav", Verdict::either, System::mfR1, "123A456B789C*0#" },
            { r1, "none/level_-35dBm0.wav", Verdict::reject, System::mfR1, "123A456B789C*0#" },
            // Signals but KP from 30 ms, KP alone from 55 ms; under 10 ms neither.
            { r1, "none/tone-ms_30ms.wav", Verdict::accept, System::mfR1, "123A456B789C0#" },
            { r1, "none/tone-ms_10ms.wav", Verdict::either, System::mfR1, "123A456B789C0#" },
            { r1, "none/tone-ms_9ms.wav", Verdict::reject, System::mfR1, "123A456B789C0#" },
            { r1, "none/kp-ms_50ms.wav", Verdict::either, System::mfR1, "********" },
            { r1, "none/kp-ms_55ms.wav", Verdict::accept, System::mfR1, "********" },
            // GSM may shorten a signal by 40 ms and lower a tone by 7 dB.
            { r1, "gsm/tone-ms_30ms.wav", Verdict::either, System::mfR1, "123A456B789C0#" },
            { r1, "gsm/level_-17dBm0.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            { r1, "pcma/level_-25dBm0.wav", Verdict::accept, System::mfR1, "123A456B789C*0#" },
            // +-10 Hz is 0.53 % at 1860 Hz, 0.98 % at 1020 Hz; 25 Hz off at 1380 Hz is 1.82 %.
            { r2, "none/reference_r2-backward.wav", Verdict::accept, System::r2Backward, "123456B789C*0#D" },
            { r2, "none/forward-offset-low_+0.53pct.wav", Verdict::accept, System::r2Forward, "123456B789C*0#D" },
            { r2, "none/forward-offset-low_+0.75pct.wav", Verdict::either, System::r2Forward, "123456B789C*0#D" },
            { r2, "none/forward-offset-low_+1.82pct.wav", Verdict::reject, System::r2Forward, "123456B789C*0#D" },
            { r2, "none/backward-offset-low_-0.98pct.wav", Verdict::accept, System::r2Backward, "123456B789C*0#D" },
            // Adjacent frequencies (signals 1, 3, 6, 10, 15) under 5 dB apart, the others under 7 dB.
            { r2, "none/forward-twist-adjacent_+5dB.wav", Verdict::accept, System::r2Forward, "1360#" },
            { r2, "none/forward-twist-adjacent_+6dB.wav", Verdict::either, System::r2Forward, "1360#" },
            { r2, "none/backward-twist_-7dB.wav", Verdict::accept, System::r2Backward, "245B789C*D" },
            { r2, "none/backward-twist_-11dB.wav", Verdict::reject, System::r2Backward, "245B789C*D" },
            { r2, "none/forward-level_-35dBm0.wav", Verdict::accept, System::r2Forward, "123456B789C*0#D" },
            { r2, "none/forward-level_-42dBm0.wav", Verdict::reject, System::r2Forward, "123456B789C*0#D" },
            { r2, "none/backward-tone-ms_6ms.wav", Verdict::reject, System::r2Backward, "123456B789C*0#D" },
            { r2, "none/backward-tone-ms_30ms.wav", Verdict::accept, System::r2Backward, "123456B789C*0#D" },
            { r2, "gsm/forward-twist-adjacent_-11dB.wav", Verdict::either, System::r2Forward, "1360#" },
        };
        for (const auto& c : cases)
        {
            const auto& f = fileNamed (c.files, c.file);
            EXPECT_EQ (f.verdict, c.verdict) << c.file;
            EXPECT_EQ (f.signalling, c.system) << c.file;
            EXPECT_EQ (f.digits, c.digits) << c.file;
            EXPECT_EQ (f.heardIfAccepted, f.digits) << c.file;
            EXPECT_EQ (f.heardIfRejected, "") << c.file;
        }
        // The q24 suite's rows name no system: they are DTMF's.
        EXPECT_FALSE (planSuite (*findSuite ("q24")).front().signalling.has_value());
    }

    /** What the renderer's receiver, its limits opened wide, hears in a suite's file. */
    render::SignalDetection hearFile (const SuiteFile& f)
    {
        const juce::TemporaryFile wavFile (".wav");
        auto args = f.options;
        args.addArray ({ "-o", wavFile.getFile().getFullPathName() });
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (wavFile.getFile());
        if (! wav)
            return {};
        const auto mono = wav->mono();
        render::SignalReceiverLimits wide;
        wide.minToneMs = 5.0;
        wide.maxTwistDb = 20.0;
        wide.minLevelDbm0 = -50.0;
        return render::detectToneSignals (*f.signalling, mono.data(), mono.size(), wav->sampleRate, telephony::kFullScaleSineDbm0, wide);
    }

    TEST (SignallingSuites, EachFileSoundsAsItsRowSays)
    {
        const auto r1 = planSuite (*findSuite ("r1"));
        const auto r2 = planSuite (*findSuite ("r2"));
        const struct
        {
            const std::vector<SuiteFile>& files;
            const char* file;
            double toneMs, lowDbm0, highDbm0, lowShift, highShift; // the shifts as factors of the nominal frequencies
        } cases[] = {
            { r1, "none/offset-high_+1.79pct.wav", 68.0, -7.0, -7.0, 1.0, 1.0179 },
            { r1, "none/twist_-6dB.wav", 68.0, -4.0, -10.0, 1.0, 1.0 },
            { r1, "none/tone-ms_30ms.wav", 30.0, -7.0, -7.0, 1.0, 1.0 },
            { r1, "none/kp-ms_55ms.wav", 55.0, -7.0, -7.0, 1.0, 1.0 },
            { r2, "none/backward-offset-low_-0.98pct.wav", 150.0, -11.5, -11.5, 0.9902, 1.0 },
            { r2, "none/forward-twist-adjacent_+5dB.wav", 150.0, -14.0, -9.0, 1.0, 1.0 },
            { r2, "none/forward-level_-35dBm0.wav", 150.0, -35.0, -35.0, 1.0, 1.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.file);
            const auto& f = fileNamed (c.files, c.file);
            const auto heard = hearFile (f);
            ASSERT_EQ (juce::String (heard.keys()), f.digits);
            for (const auto& s : heard.signals)
            {
                const auto& signal = signalling::signalOf (*f.signalling, signalling::keyOfCharacter (s.key));
                // The receiver reads levels and edges at the nominal frequencies, which an offset file leaves.
                const auto offset = std::abs (c.lowShift - 1.0) + std::abs (c.highShift - 1.0) > 0.0001;
                if (! offset)
                {
                    EXPECT_NEAR (s.toneMs, c.toneMs, 1.5) << s.key;
                    EXPECT_NEAR (s.lowDbm0, c.lowDbm0, 0.2) << s.key;
                    EXPECT_NEAR (s.highDbm0, c.highDbm0, 0.2) << s.key;
                }
                EXPECT_NEAR (s.lowHz, signal.lowHz * c.lowShift, 0.5) << s.key;
                EXPECT_NEAR (s.highHz, signal.highHz * c.highShift, 0.5) << s.key;
            }
        }
    }

    TEST (SignallingSuites, TheirManifestRowsNameTheSystemThatEvaluationListensFor)
    {
        const auto folder = juce::File::createTempFile ("velatone-signalling-manifest");
        ASSERT_TRUE (folder.createDirectory());
        auto files = planSuite (*findSuite ("r2"));
        // A forward row and a backward one.
        const auto backward = *std::find_if (files.begin(), files.end(), [] (const SuiteFile& f)
                                             { return f.signalling == System::r2Backward; });
        files.resize (2);
        files.push_back (backward);
        const Manifest written { "r2", files, {} };
        const auto json = toJson (written).toStdString();
        const auto read = parseManifest (json, folder);
        ASSERT_EQ (read.files.size(), 3u);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ (read.files[i].signalling, files[i].signalling) << files[i].file;
        const auto csv = juce::StringArray::fromLines (toCsv (written));
        EXPECT_TRUE (csv[0].endsWith (",options,signalling"));
        EXPECT_TRUE (csv[3].endsWith (",r2-backward")) << csv[3];

        const auto refused = [&] (const std::string& text)
        { return manifestRefusal (text, folder); };
        auto root = juce::JSON::parse (juce::String (json));
        root["files"][0].getDynamicObject()->removeProperty (kSignallingField);
        EXPECT_TRUE (refused (juce::JSON::toString (root).toStdString()).contains ("row 1 lacks the field \"signalling\"")) << json;
        root = juce::JSON::parse (juce::String (json));
        root["files"][1].getDynamicObject()->setProperty (kSignallingField, "r2-backward");
        EXPECT_TRUE (refused (juce::JSON::toString (root).toStdString()).contains ("row 2, field \"signalling\": \"r2-backward\" is not the system of "))
            << json;
        root["files"][1].getDynamicObject()->setProperty (kSignallingField, "mf-r1");
        EXPECT_TRUE (refused (juce::JSON::toString (root).toStdString()).contains ("\"mf-r1\" is not one of r2-forward, r2-backward"));
        auto q24 = planSuite (*findSuite ("q24"));
        q24.resize (1);
        q24[0].signalling = System::mfR1;
        EXPECT_TRUE (refused (toJson ({ "q24", q24, {} }).toStdString()).contains ("row 1 has the unknown field \"signalling\""));
        folder.deleteRecursively();
    }

    /** A suite of another system written once by the renderer's executable. */
    class SignallingSuiteTest : public WrittenSuiteTest
    {
    protected:
        /** Evaluates the references with the receiver that hears nothing but
            prints each system's reference, less `dropped`: every file then
            misses that key alone, which only the system's name can tell it. */
        static void checkReferencesThroughACommand()
        {
            const auto small = referencesOnly();
            const auto script = juce::File (VELATONE_RENDER_TEST_RECEIVERS).getChildFile ("mf-reference-signals.sh").getFullPathName();
            const auto honest = evaluate (small, "cmd:'" + script + "'");
            EXPECT_EQ (honest.exitCode, 0) << honest.output;

            const auto faulty = evaluate (small, "cmd:'" + script + "' 5");
            EXPECT_EQ (faulty.exitCode, 5) << faulty.output;
            for (const auto& f : manifest().files)
            {
                if (f.property == "reference")
                {
                    EXPECT_TRUE (faulty.output.contains (f.file + ": verdict accept, heard \"" + f.digits.replace ("5", "") + "\" for \"" + f.digits
                                                         + "\"; missing 5\n"))
                        << faulty.output;
                }
            }

            // spandsp's receiver for each file's system hears every reference
            // but, for MF R1, through GSM, where its Bell MF receiver loses signals.
            const auto spandsp = evaluate (small, "spandsp");
            EXPECT_TRUE (spandsp.exitCode == 0 || spandsp.exitCode == 5) << spandsp.output;
            for (const auto& line : juce::StringArray::fromLines (spandsp.output))
            {
                if (line.contains (": verdict "))
                {
                    EXPECT_TRUE (line.trim().startsWith ("gsm/reference.wav")) << line;
                }
            }
            small.deleteRecursively();
        }
    };

    class R1SuiteTest : public SignallingSuiteTest
    {
    protected:
        static void SetUpTestSuite() { writeSuite ("r1"); }
    };

    class R2SuiteTest : public SignallingSuiteTest
    {
    protected:
        static void SetUpTestSuite() { writeSuite ("r2"); }
    };

    TEST_F (R1SuiteTest, TheRenderersOwnReceiverAgreesWithEveryVerdict)
    {
        const auto run = evaluate (*folder, "own");
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\n0 of 528 files contradict their verdict.")) << run.output;
    }

    TEST_F (R1SuiteTest, EachFileIsHeardWithTheReceiverOfItsSystem) { checkReferencesThroughACommand(); }

    TEST_F (R2SuiteTest, TheRenderersOwnReceiverAgreesWithEveryVerdict)
    {
        const auto run = evaluate (*folder, "own");
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\n0 of 1192 files contradict their verdict.")) << run.output;
    }

    TEST_F (R2SuiteTest, EachFileIsHeardWithTheReceiverOfItsSystem) { checkReferencesThroughACommand(); }
} // namespace
} // namespace velatone::test
