// The cid suite: its files carry the message with the one property moved that
// the manifest names, its verdicts follow the limits, spandsp's receiver
// hears a few of them as their verdicts ask, and an evaluation finds a
// receiver that departs from them, down to the field and the file.

#include "suite/caller_id_suite_receivers.h"
#include "suite/evaluate.h"
#include "telephony/caller_id_transmitter.h"
#include "telephony/levels.h"
#include "written_suite.h"

namespace velatone::test
{
namespace
{
    using render::suite::Result;
    using render::suite::Verdict;

    constexpr double kSuiteLineRate = 8000.0;
    // Bell 202's message starts after the first ring (2 s) and 500 ms; its marks follow 250 ms of seizure and last 150 ms.
    constexpr int kBellOnset = 20000, kSeizure = 2000, kMarks = 1200;
    const juce::String kMessage = "01011200 5550199,Jane Doe";

    class CallerIdSuiteTest : public WrittenSuiteTest
    {
    protected:
        static void SetUpTestSuite() { writeSuite ("cid"); }

        static std::vector<float> line (const juce::String& file)
        {
            const auto wav = readWav (folder->getChildFile (file));
            return wav ? wav->mono() : std::vector<float>();
        }

        /** The marks after the seizure at a rate of `baud`, 20 ms in from each end. */
        static MeasuredTone marks (const std::vector<float>& s, double nearHz, double baud = 1200.0)
        {
            const auto scale = 1200.0 / baud;
            const auto from = kBellOnset + (int) (kSeizure * scale) + 160, to = kBellOnset + (int) ((kSeizure + kMarks) * scale) - 160;
            return measureTone (s.data() + from, to - from, kSuiteLineRate, nearHz, 2.0);
        }
    };

    TEST_F (CallerIdSuiteTest, EachFileCarriesTheMessageWithItsPropertyMovedAndTheLimitsVerdict)
    {
        const auto m = manifest();
        EXPECT_EQ (m.suite, "cid");
        struct Row
        {
            const char* file;
            Verdict verdict;
        };
        for (const auto& r : { Row { "none/bell202/reference.wav", Verdict::accept }, Row { "none/bell202/mark_1212Hz.wav", Verdict::accept },
                               Row { "none/bell202/mark_1224Hz.wav", Verdict::either }, Row { "none/bell202/level_-36.2dBm0.wav", Verdict::accept },
                               Row { "none/bell202/level_-40dBm0.wav", Verdict::either }, Row { "none/bell202/snr_25dB.wav", Verdict::accept },
                               Row { "none/bell202/snr_20dB.wav", Verdict::either }, Row { "none/v23/snr_20dB.wav", Verdict::accept },
                               Row { "none/v23/mark_1319Hz.wav", Verdict::accept }, Row { "none/v23/mark_1326Hz.wav", Verdict::either },
                               Row { "none/bell202/checksum_1.wav", Verdict::reject }, Row { "none/v23/checksum_255.wav", Verdict::reject } })
        {
            const auto& f = row (m, r.file);
            EXPECT_EQ (f.verdict, r.verdict) << r.file;
            EXPECT_EQ (f.heardIfAccepted, kMessage) << r.file;
            EXPECT_EQ (f.heardIfRejected, "") << r.file;
        }

        EXPECT_NEAR (marks (line ("none/bell202/mark_1212Hz.wav"), 1212.0).hz, 1212.0, 0.5);
        EXPECT_NEAR (marks (line ("none/bell202/baud_1188baud.wav"), 1200.0, 1188.0).hz, 1200.0, 0.5);
        EXPECT_NEAR (telephony::peakToDbm0 (marks (line ("none/bell202/level_-36.2dBm0.wav"), 1200.0).amplitude), -36.2, 0.1);
        // Twist puts the space 6 dB over the mark, the two either side of -14 dBm0.
        EXPECT_NEAR (telephony::peakToDbm0 (marks (line ("none/bell202/twist_+6dB.wav"), 1200.0).amplitude), -17.0, 0.1);

        // The same bits 1 % slower last 1 % longer.
        const auto sounding = [] (const std::vector<float>& s)
        {
            int first = -1, last = -1;
            for (int i = 0; i < (int) s.size(); ++i)
                if (std::abs (s[(size_t) i]) > 0.0f)
                    last = i, first = first < 0 ? i : first;
            return last - first;
        };
        EXPECT_NEAR ((double) sounding (line ("none/bell202/baud_1188baud.wav")) / sounding (line ("none/bell202/reference.wav")), 1200.0 / 1188.0, 0.002);
    }

    TEST_F (CallerIdSuiteTest, SpandspHearsTheFilesAsTheirVerdictsAsk)
    {
        const auto m = manifest();
        const auto limits = *render::suite::findSuite ("cid");
        const auto spandsp = render::suite::makeReceiver ("spandsp", limits);
        struct Row
        {
            const char* file;
            Result result;
        };
        for (const auto& r : { Row { "none/bell202/reference.wav", Result::accepted }, Row { "none/v23/reference.wav", Result::accepted },
                               Row { "none/bell202/space_2222Hz.wav", Result::accepted }, Row { "none/v23/baud_1212baud.wav", Result::accepted },
                               Row { "none/v23/twist_-6dB.wav", Result::accepted }, Row { "none/bell202/checksum_1.wav", Result::rejected },
                               Row { "none/bell202/level_-48dBm0.wav", Result::rejected }, Row { "pcmu/v23/reference.wav", Result::accepted },
                               Row { "pcma/bell202/level_-28dBm0.wav", Result::accepted }, Row { "pcma/v23/checksum_1.wav", Result::rejected } })
        {
            const auto& f = row (m, r.file);
            const auto outcome = render::suite::judge (f, spandsp->hear (folder->getChildFile (f.file)));
            EXPECT_EQ (outcome.result, r.result) << r.file << ": heard \"" << outcome.hearing.digits << "\" " << outcome.hearing.error;
            EXPECT_FALSE (outcome.contradicts) << r.file;
        }
    }

    TEST_F (CallerIdSuiteTest, AnEvaluationNamesEachFileAReceiverGetsWrong)
    {
        const auto own = evaluate (*folder, "own");
        EXPECT_EQ (own.exitCode, 0) << own.output;
        EXPECT_TRUE (own.output.contains ("0 of " + juce::String (manifest().files.size()) + " files contradict their verdict")) << own.output;

        // spandsp's modem stops listening at -30 dBm0, short of the -36.2 dBm Bell 202 asks for.
        const auto spandsp = evaluate (*folder, "spandsp");
        EXPECT_EQ (spandsp.exitCode, 5) << spandsp.output;
        EXPECT_TRUE (spandsp.output.contains ("none/bell202/level_-36.2dBm0.wav: verdict accept, heard \"\"")) << spandsp.output;

        const auto guesser = evaluate (*folder, "cmd:" + juce::String (VELATONE_RENDER_TEST_RECEIVERS) + "/caller-id-by-file-name.sh");
        EXPECT_EQ (guesser.exitCode, 5) << guesser.output;
        EXPECT_TRUE (guesser.output.contains ("none/v23/reference.wav: verdict accept, heard \"01011200 5550199\"")) << guesser.output;
        EXPECT_FALSE (guesser.output.contains ("none/bell202/reference.wav: verdict")) << guesser.output;
        EXPECT_FALSE (guesser.output.contains ("checksum_1.wav: verdict")) << guesser.output;
    }

    TEST_F (CallerIdSuiteTest, AManifestWhoseMessageIsNoPrintableTextIsRefusedByRowAndField)
    {
        const auto json = folder->getChildFile (render::suite::kManifestJson).loadFileAsString();
        ASSERT_TRUE (json.contains ("Jane Doe"));
        const auto edited = json.replaceFirstOccurrenceOf ("Jane Doe", juce::String::fromUTF8 ("Jan\xc3\xa9 Doe")).toStdString();
        try
        {
            render::suite::parseManifest (edited, *folder);
            FAIL() << "a message with a character past ASCII was taken";
        }
        catch (const render::RenderError& e)
        {
            EXPECT_EQ (e.exitCode, render::exitInput);
            EXPECT_TRUE (juce::String (e.what()).contains ("row 1, field \"heard_if_accepted\"")) << e.what();
            EXPECT_TRUE (juce::String (e.what()).contains ("a message's printable text")) << e.what();
        }
    }

    TEST (CallerIdSuiteReceivers, ReadWhatACommandPrintsAsOneMessageALine)
    {
        using render::suite::messagesIn;
        EXPECT_EQ (messagesIn ("01011200 5550199,Jane Doe\n"), juce::String ("01011200 5550199,Jane Doe"));
        EXPECT_EQ (messagesIn ("  01011200 5550199 \r\n\n01011200 5550100\n"), juce::String ("01011200 5550199; 01011200 5550100"));
        EXPECT_EQ (messagesIn (""), juce::String());
        EXPECT_FALSE (messagesIn ("01011200 555\x01"
                                  "0199"));
        EXPECT_FALSE (messagesIn ("Jos\xc3\xa9"));

        using telephony::callerid::Fields;
        EXPECT_EQ (render::suite::messageLine (Fields { 0x80, "01011200", "5550199", "Jane Doe" }), "01011200 5550199,Jane Doe");
        EXPECT_EQ (render::suite::messageLine (Fields { 0x04, "12311859", "5550199", "" }), "12311859 5550199");
        EXPECT_EQ (render::suite::messageLine (Fields { 'C', "", "5550199", "" }), "5550199");
    }
} // namespace
} // namespace velatone::test
