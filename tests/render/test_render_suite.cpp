// Receiver test suites: the files velatone-render writes for a suite hold what
// their manifest says, the verdicts follow the limits, and an evaluation finds
// the receiver that departs from them, down to the key and the file.

#include "dtmf_detector.h"
#include "suite/evaluate.h"
#include "suite/manifest.h"
#include "telephony/levels.h"
#include "written_suite.h"

#include <set>

namespace velatone::test
{
namespace
{
    using render::suite::Verdict;

    constexpr size_t kKeys = 16;

    /** The q24 suite, written once by the renderer's executable for every test here. */
    class SuiteTest : public WrittenSuiteTest
    {
    protected:
        static void SetUpTestSuite()
        {
            // A folder that holds something already, which --force lets the suite go into.
            writeSuite ("q24", { "--force" }, [] (const juce::File& f)
                        { f.getChildFile ("notes.txt").create(); });
        }

        static render::DetectionResult hear (const juce::String& file)
        {
            const auto wav = readWav (folder->getChildFile (file));
            if (! wav)
                return {};
            const auto mono = wav->mono();
            render::ReceiverLimits wide;
            wide.maxTwistDb = 20.0;
            wide.minTwistDb = -20.0;
            wide.frequencyTolerancePct = 5.0;
            return render::detectDtmf (mono.data(), mono.size(), wav->sampleRate, { "any", 10.0, 5.0 }, wide);
        }
    };

    TEST_F (SuiteTest, WritesEveryFileAsTelephoneAudioWithAManifestTwiceTheSame)
    {
        const auto m = manifest();
        EXPECT_EQ (m.suite, "q24");
        ASSERT_GT (m.files.size(), 400u);
        const auto csvLines = juce::StringArray::fromLines (folder->getChildFile (render::suite::kManifestCsv).loadFileAsString().trim());
        EXPECT_EQ ((size_t) csvLines.size(), m.files.size() + 1) << "the CSV has a header and one line per file";

        std::map<juce::String, size_t> perCodec;
        for (const auto& f : m.files)
        {
            ++perCodec[f.codec];
            EXPECT_TRUE (folder->getChildFile (f.file).existsAsFile()) << f.file;
            EXPECT_TRUE (csvLines.contains (f.file, false) || csvLines.joinIntoString ("\n").contains (f.file + ",q24," + f.property)) << f.file;
        }
        EXPECT_EQ (perCodec.size(), 4u);
        for (const auto& [codec, count] : perCodec)
            EXPECT_EQ (count, perCodec["none"]) << codec << ": every sweep is repeated through each codec";

        for (const auto* codec : { "none", "pcmu", "pcma", "gsm" })
        {
            const auto file = juce::String (codec) + "/reference.wav";
            const auto wav = readWav (folder->getChildFile (file));
            ASSERT_TRUE (wav.has_value()) << file;
            EXPECT_EQ (wav->sampleRate, 8000.0);
            EXPECT_EQ (wav->numChannels, 1);
            EXPECT_EQ (wav->bitsPerSample, 16);
            EXPECT_EQ (juce::String (hear (file).labels()), "123A456B789C*0#D") << file;
        }
    }

    TEST_F (SuiteTest, VerdictsFollowTheLimitsAndWidenWhereTheCodecMovesTheSignal)
    {
        const auto m = manifest();
        const struct
        {
            const char* file;
            Verdict verdict;
        } cases[] = {
            { "none/offset-low_-1.5pct.wav", Verdict::accept },
            { "none/offset-low_-2pct.wav", Verdict::either },
            { "none/offset-high_+3.5pct.wav", Verdict::reject },
            { "pcmu/offset-high_+3.5pct.wav", Verdict::reject },
            { "gsm/offset-low_-1.5pct.wav", Verdict::either },
            { "gsm/offset-low_-1pct.wav", Verdict::accept },
            { "none/twist_+4dB.wav", Verdict::accept },
            { "none/twist_+5dB.wav", Verdict::either },
            { "none/twist_-12dB.wav", Verdict::reject },
            { "gsm/twist_+4dB.wav", Verdict::either },
            { "none/level_-25dBm0.wav", Verdict::accept },
            { "none/level_-55dBm0.wav", Verdict::reject },
            { "none/tone-ms_23ms.wav", Verdict::reject },
            { "none/tone-ms_40ms.wav", Verdict::accept },
            { "gsm/tone-ms_40ms.wav", Verdict::either },
            { "none/pause-ms_10ms.wav", Verdict::reject },
            { "none/break-ms_10ms.wav", Verdict::accept },
            { "none/snr_16dB.wav", Verdict::either },
            { "none/interference_-30dBm0.wav", Verdict::accept },
        };
        for (const auto& c : cases)
            EXPECT_EQ (row (m, c.file).verdict, c.verdict) << c.file;

        const auto& pause = row (m, "none/pause-ms_40ms.wav");
        EXPECT_EQ (pause.heardIfAccepted, "112233AA445566BB778899CC**00##DD");
        EXPECT_EQ (pause.heardIfRejected, "123A456B789C*0#D") << "a pause too short to count joins the two presses";
        EXPECT_EQ (row (m, "none/level_-55dBm0.wav").heardIfRejected, "");
    }

    TEST_F (SuiteTest, EachFileSoundsAsItsRowSays)
    {
        // Measured with a receiver that hears far past the limits.
        const auto levelOf = [] (const juce::String& file, double hz)
        {
            const auto wav = readWav (folder->getChildFile (file));
            const auto mono = wav->mono();
            // The first key, 1 (697 + 1209 Hz), from 20 to 80 ms.
            const auto tone = measureTone (mono.data() + 160, 480, wav->sampleRate, hz);
            return juce::Decibels::gainToDecibels (tone.amplitude) + telephony::kFullScaleSineDbm0;
        };

        const auto offsetHigh = hear ("none/offset-high_+1.5pct.wav");
        ASSERT_EQ (offsetHigh.digits.size(), kKeys);
        for (const auto& d : offsetHigh.digits)
        {
            EXPECT_NEAR (d.highErrorPct, 1.5, 0.05) << d.label;
            EXPECT_NEAR (d.lowErrorPct, 0.0, 0.05) << d.label;
        }

        const auto twist = hear ("none/twist_-8dB.wav");
        ASSERT_EQ (twist.digits.size(), kKeys);
        for (const auto& d : twist.digits)
            EXPECT_NEAR (d.twistDb, -8.0, 0.3) << d.label;
        EXPECT_NEAR (levelOf ("none/twist_-8dB.wav", 697.0), -6.0, 0.2);
        EXPECT_NEAR (levelOf ("none/twist_-8dB.wav", 1209.0), -14.0, 0.2);
        EXPECT_NEAR (levelOf ("none/level_-25dBm0.wav", 697.0), -25.0, 0.2);

        const auto shortTones = hear ("none/tone-ms_23ms.wav");
        ASSERT_EQ (shortTones.digits.size(), kKeys);
        for (const auto& d : shortTones.digits)
            EXPECT_NEAR (d.toneMs, 23.0, 0.5) << d.label;

        // Each key twice, 40 ms apart, then a rest before the next key.
        const auto pauses = hear ("none/pause-ms_40ms.wav");
        ASSERT_EQ (pauses.digits.size(), 2 * kKeys);
        for (size_t i = 0; i < pauses.digits.size(); i += 2)
        {
            EXPECT_EQ (pauses.digits[i].label, pauses.digits[i + 1].label);
            EXPECT_NEAR (pauses.digits[i].gapMs, 40.0, 1.0) << pauses.digits[i].label;
        }
    }

    TEST_F (SuiteTest, TheRenderersOwnReceiverAgreesWithEveryVerdict)
    {
        const auto run = evaluate (*folder, "own");
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\n0 of ")) << run.output;
    }

    TEST_F (SuiteTest, SpandspAgreesWithEveryVerdictButWhereItIsKnownToDepart)
    {
        // Measured departures of spandsp's receiver from the limits, whatever
        // the codec: it still hears some row tones 3.5 to 4.5 % off, a 23 ms
        // tone now and then, and takes a hard break of 6 ms or more inside a
        // tone for a pause; through A-law it misses one key at the twist limit.
        const std::set<juce::String> knownDepartures { "offset-low_-4.5pct.wav", "offset-low_-4pct.wav", "offset-low_-3.5pct.wav", "offset-low_+3.5pct.wav",
                                                       "tone-ms_23ms.wav", "pause-ms_10ms.wav", "break-ms_6ms.wav", "break-ms_8ms.wav",
                                                       "break-ms_10ms.wav", "twist_-8dB.wav" };
        const auto run = evaluate (*folder, "spandsp");
        ASSERT_TRUE (run.exitCode == 0 || run.exitCode == 5) << run.output;

        int contradictions = 0;
        for (const auto& line : juce::StringArray::fromLines (run.output))
        {
            if (! line.contains (": verdict "))
                continue;
            ++contradictions;
            const auto file = line.trim().upToFirstOccurrenceOf (":", false, false);
            EXPECT_TRUE (knownDepartures.count (file.fromFirstOccurrenceOf ("/", false, false)) > 0) << line;
        }
        EXPECT_LT (contradictions, 40) << run.output;
    }

    TEST_F (SuiteTest, AnEvaluationNamesTheKeyAndTheFileAFaultyReceiverLost)
    {
        // A suite of the four references alone, which any working receiver hears whole.
        const auto small = referencesOnly();
        const auto m = render::suite::readManifest (small);
        ASSERT_EQ (m.files.size(), 4u);

        const auto receivers = juce::File (VELATONE_RENDER_TEST_RECEIVERS);
        const auto honest = evaluate (small, "cmd:'" + receivers.getChildFile ("../../../scripts/receivers/multimon-ng.sh").getFullPathName() + "'");
        EXPECT_EQ (honest.exitCode, 0) << honest.output;

        const auto faulty = evaluate (small, "cmd:'" + receivers.getChildFile ("drops-a-five.sh").getFullPathName() + "'");
        EXPECT_EQ (faulty.exitCode, 5) << faulty.output;
        for (const auto& f : m.files)
            EXPECT_TRUE (faulty.output.contains (f.file + ": verdict accept, heard \"123A46B789C*0#D\" for \"123A456B789C*0#D\"; missing 5")) << faulty.output;

        const struct
        {
            const char* command;
            const char* says;
        } failing[] = {
            { "cmd:false", "ended with status 1" },
            { "cmd:echo DTMF:", "printed something other than keys" },
        };
        for (const auto& f : failing)
        {
            const auto run = evaluate (small, f.command);
            EXPECT_EQ (run.exitCode, 1) << f.command << "\n"
                                        << run.output;
            EXPECT_TRUE (run.output.contains (f.says)) << run.output;
        }
        small.deleteRecursively();
    }

    TEST_F (SuiteTest, RefusesWhatItCannotDo)
    {
        const auto escaped = folder->getSiblingFile (folder->getFileName() + "-escaped");
        escaped.deleteRecursively();
        ASSERT_TRUE (escaped.createDirectory());
        auto m = manifest();
        m.files.resize (1);
        m.files[0].file = "../outside.wav";
        ASSERT_TRUE (escaped.getChildFile (render::suite::kManifestJson).replaceWithText (render::suite::toJson (m)));
        const auto empty = escaped.getChildFile ("empty");
        ASSERT_TRUE (empty.createDirectory());

        const struct
        {
            juce::StringArray args;
            int exitCode;
            const char* says;
        } cases[] = {
            { { "--suite", "q25", "-o", empty.getFullPathName() }, 2, "is not one of q24" },
            { { "--suite", "q24" }, 2, "needs -o DIR" },
            { { "--suite", "q24", "-o", "" }, 2, "-o needs a folder's name, not an empty one" },
            { { "--suite", "q24", "-o", folder->getFullPathName() }, 2, "is not empty: --force writes the suite into it" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "own", "--receiver-timeout", "0" }, 2, "--receiver-timeout 0 is outside its range 1 to 3600 s" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "own", "--receiver-timeout", "2.5" }, 2, "--receiver-timeout needs a whole number from 1 to 3600 s, not \"2.5\"" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "own", "--describe", "--jobs", "0x10" }, 2, "--jobs needs a whole number from 1 to 256, not \"0x10\"" },
            { { "--suite", "q24", "--evaluate", folder->getFullPathName() }, 2, "--suite writes a suite and --evaluate hears one" },
            { { "--suite", "q24", "--number", "1" }, 2, "does not go with --suite" },
            { { "--evaluate", folder->getFullPathName() }, 2, "needs --receiver" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "ears" }, 2, "is not own, spandsp or cmd:COMMAND" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "cmd:'unfinished" }, 2, "unfinished quote" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "cmd:/nonexistent/receiver -x" }, 2, "cannot find the program /nonexistent/receiver" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "cmd:no-such-receiver-anywhere" }, 2, "cannot find the program no-such-receiver-anywhere" },
            { { "--evaluate", empty.getFullPathName(), "--receiver", "own" }, 3, "no manifest.json" },
            { { "--evaluate", escaped.getFullPathName(), "--receiver", "own" }, 3, "lies outside its folder" },
        };
        for (const auto& c : cases)
        {
            const auto run = runRenderHere (c.args);
            EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n"
                                                 << run.output;
            EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        }

        const auto described = runRenderHere ({ "--suite", "q24", "--describe" });
        EXPECT_EQ (described.exitCode, 0);
        EXPECT_TRUE (described.output.contains ("offset-low: the low (row) tone's frequency offset (%)\n  accept   -1.5 % to 1.5 %")) << described.output;
        escaped.deleteRecursively();
    }

    TEST (SuiteReceiverCommand, SplitsLikeAShellAndReadsOnlyKeys)
    {
        using render::suite::splitCommandLine;
        EXPECT_EQ (splitCommandLine ("a  'b c' \"d \\\"e\\\"\" f\\ g"), juce::StringArray ({ "a", "b c", "d \"e\"", "f g" }));
        EXPECT_EQ (splitCommandLine ("''"), juce::StringArray ({ "" }));

        using render::suite::keysIn;
        EXPECT_EQ (keysIn ("1\n2, 3 a *#\n"), juce::String ("123A*#"));
        EXPECT_EQ (keysIn (""), juce::String());
        EXPECT_FALSE (keysIn ("DTMF: 1").has_value()) << "T, F and M are no keys: the output is not a list of keys";
    }
} // namespace
} // namespace velatone::test
