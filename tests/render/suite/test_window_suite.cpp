// The window suite: every point of each grid, its verdict from the q24
// limits of both axes, its file sounding with both values at once, and its
// manifest rows carrying the second value that no other suite's rows have.

#include "dtmf_detector.h"
#include "render_test_support.h"
#include "suite/manifest.h"
#include "written_suite.h"

#include <set>

namespace velatone::test
{
namespace
{
    using namespace render::suite;

    // The static is filled on the first call from what findSuite yields, so the tests here share
    // one copy and can hold references into it.
    const SuiteLimits& window()
    {
        static const auto suite = *findSuite ("window");
        return suite;
    }

    TEST (WindowSuite, HasEveryPointOfEachGridThroughEachCodecWithTheVerdictOfBothAxes)
    {
        // One grid pairs the two offsets (21 x 21 = 441 points) and two pair an offset with the
        // twist (2 x 21 x 25 = 1050), so each codec gets 1491 files and the plan 5964.
        const auto files = planSuite (window());
        // Offsets -5 to +5 % by 0.5 (21 values), twist -12 to +12 dB by 1 (25), through four codecs.
        ASSERT_EQ (files.size(), 4u * (21u * 21u + 2u * 21u * 25u));
        // insert() reports false for a name already in the set, so two points that came out with
        // the same file name, and would overwrite each other, fail here.
        std::set<juce::String> names;
        for (const auto& f : files)
        {
            EXPECT_TRUE (names.insert (f.file).second) << f.file;
            EXPECT_TRUE (f.secondValue.has_value()) << f.file;
            EXPECT_EQ (f.digits, "123A456B789C*0#D");
            EXPECT_EQ (f.heardIfAccepted, f.digits);
            EXPECT_EQ (f.heardIfRejected, "");
        }

        // A point is accepted only where both axes accept, and one rejecting axis is enough to
        // reject it; what remains is open. An offset of -2 % turns the accepted +1.5 % beside it
        // into either, while +3.5 % rejects the point even with the other tone at 0 %.
        const struct
        {
            const char* file;
            const char* property;
            Verdict verdict;
        } cases[] = {
            { "none/offset-low_+1.5pct_offset-high_-1.5pct.wav", "offset-low\xc3\x97offset-high", Verdict::accept },
            { "none/offset-low_+1.5pct_offset-high_-2pct.wav", "offset-low\xc3\x97offset-high", Verdict::either },
            { "none/offset-low_+3.5pct_offset-high_0pct.wav", "offset-low\xc3\x97offset-high", Verdict::reject },
            { "none/offset-low_+2pct_offset-high_+4pct.wav", "offset-low\xc3\x97offset-high", Verdict::reject },
            { "none/offset-low_-1.5pct_twist_-8dB.wav", "offset-low\xc3\x97twist", Verdict::accept },
            { "none/offset-low_-1.5pct_twist_+5dB.wav", "offset-low\xc3\x97twist", Verdict::either },
            { "none/offset-high_0pct_twist_+8dB.wav", "offset-high\xc3\x97twist", Verdict::reject },
            { "pcmu/offset-high_+1.5pct_twist_+4dB.wav", "offset-high\xc3\x97twist", Verdict::accept },
            // GSM may move each value as q24 allows it to: a point at a limit is open there.
            { "gsm/offset-low_+1.5pct_offset-high_0pct.wav", "offset-low\xc3\x97offset-high", Verdict::either },
            { "gsm/offset-low_+1pct_offset-high_-1pct.wav", "offset-low\xc3\x97offset-high", Verdict::accept },
            { "gsm/offset-high_0pct_twist_-8dB.wav", "offset-high\xc3\x97twist", Verdict::either },
            { "gsm/offset-high_+4pct_twist_0dB.wav", "offset-high\xc3\x97twist", Verdict::reject },
        };
        for (const auto& c : cases)
        {
            const auto& f = fileNamed (files, c.file);
            // The property names hold bytes outside ASCII, so the table keeps them as raw UTF-8
            // and they are converted before the comparison.
            EXPECT_EQ (f.property, juce::String::fromUTF8 (c.property)) << c.file;
            EXPECT_EQ (f.verdict, c.verdict) << c.file;
        }
        // The literal is split because a hex escape takes in as many hex digits as follow it, and
        // both d and B are hex digits: written in one piece, the escape would swallow the unit.
        EXPECT_EQ (fileNamed (files, "none/offset-low_-1.5pct_twist_-8dB.wav").unit, juce::String::fromUTF8 ("%\xc3\x97"
                                                                                                             "dB"));
    }

    TEST (WindowSuite, EachFileSoundsWithBothValuesAtOnce)
    {
        const auto files = planSuite (window());
        const auto& f = fileNamed (files, "none/offset-low_+1.5pct_twist_-8dB.wav");
        const juce::TemporaryFile wavFile (".wav");
        // The plan's own options are rendered, with just an output path added, so the test hears
        // what the suite would write for this point.
        auto args = f.options;
        args.addArray ({ "-o", wavFile.getFile().getFullPathName() });
        const auto run = runRenderHere (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wav = readWav (wavFile.getFile());
        ASSERT_TRUE (wav.has_value());
        const auto mono = wav->mono();
        // With the detector's default limits this file would yield no keys, since a twist of -6 dB
        // is already rejected there. The limits are opened well past the point's values so that
        // the measurements decide the test.
        render::ReceiverLimits wide;
        wide.maxTwistDb = 20.0;
        wide.minTwistDb = -20.0;
        wide.frequencyTolerancePct = 5.0;
        const auto heard = render::detectDtmf (mono.data(), mono.size(), wav->sampleRate, { "any", 10.0, 5.0 }, wide);
        ASSERT_EQ (juce::String (heard.labels()), "123A456B789C*0#D");
        for (const auto& d : heard.digits)
        {
            // Only the low tone was moved. The high tone must stay at 0 %, which shows that the
            // offset did not reach both tones, and the negative twist means that the low tone is
            // the louder.
            EXPECT_NEAR (d.lowErrorPct, 1.5, 0.05) << d.label;
            EXPECT_NEAR (d.highErrorPct, 0.0, 0.05) << d.label;
            EXPECT_NEAR (d.twistDb, -8.0, 0.3) << d.label;
        }
    }

    TEST (WindowSuite, ItsManifestCarriesTheSecondValueThatOnlyItsRowsMayHave)
    {
        // createTempFile only picks an unused path, so the folder has to be created before the
        // manifest is parsed against it.
        const auto folder = juce::File::createTempFile ("velatone-window-manifest");
        ASSERT_TRUE (folder.createDirectory());
        auto files = planSuite (window());
        files.resize (3);
        const Manifest written { "window", files, {} };
        const auto json = toJson (written).toStdString();
        const auto read = parseManifest (json, folder);
        ASSERT_EQ (read.files.size(), 3u);
        for (size_t i = 0; i < files.size(); ++i)
        {
            // The values compare exactly because the grids step by 0.5 or 1, which a double holds
            // without rounding.
            EXPECT_EQ (read.files[i].property, files[i].property);
            EXPECT_EQ (read.files[i].value, files[i].value);
            EXPECT_EQ (read.files[i].secondValue, files[i].secondValue);
        }
        const auto csv = juce::StringArray::fromLines (toCsv (written));
        EXPECT_TRUE (csv[0].endsWith (",options,second_value"));
        EXPECT_TRUE (csv[1].endsWith (",-5")) << csv[1];

        const auto refused = [&] (const std::string& text)
        { return manifestRefusal (text, folder); };
        // A window row without its second value, a q24 row with one, a grid's axis alone as a property.
        auto root = juce::JSON::parse (juce::String (json));
        // A juce::var shares its object by reference, so removing the property through this
        // temporary changes root itself. The message counts rows from 1, so index 0 is row 1.
        root["files"][0].getDynamicObject()->removeProperty (kSecondValueField);
        EXPECT_TRUE (refused (juce::JSON::toString (root).toStdString()).contains ("row 1 lacks the field \"second_value\""));
        // The q24 row is a planned one with nothing but the second value added, so that field
        // alone can be the reason for the refusal.
        auto q24 = planSuite (*findSuite ("q24"));
        q24.resize (1);
        q24[0].secondValue = 1.0;
        EXPECT_TRUE (refused (toJson ({ "q24", q24, {} }).toStdString()).contains ("row 1 has the unknown field \"second_value\" (only the window suite's rows have it)"));
        EXPECT_TRUE (refused (juce::String (json).replaceFirstOccurrenceOf (files[0].property, "offset-low").toStdString()).contains ("field \"property\": \"offset-low\" is not one of"));
        // The refusals above still parse against the folder, so it goes last.
        folder.deleteRecursively();
    }
} // namespace
} // namespace velatone::test
