// Reports: results.json holds the evaluation the renderer printed, row for
// row, and reads back as written; a results.json that anyone may have edited
// is refused, naming the file and the field; --compare draws receivers of one
// suite only, and no page is written without the chart library (nor, when
// its charts are asked for as images, without the browser that draws them).

#include "report/chart_images.h"
#include "report/chart_library.h"
#include "report/report_data.h"
#include "report/results_file.h"
#include "written_suite.h"

#include <cstdlib>
#include <map>

namespace velatone::test
{
namespace
{
    using namespace render::suite;
    namespace report = render::report;

    /** The word a printed table's cell holds for a record. */
    juce::String cellOf (const Outcome& o)
    {
        // A result that is not in the map makes at() throw, so a new Result value needs its word
        // here. A contradiction adds an exclamation mark, as in "accept!".
        const std::map<Result, juce::String> words { { Result::accepted, "accept" }, { Result::rejected, "reject" }, { Result::other, "other" }, { Result::failed, "failed" } };
        return words.at (o.result) + (o.contradicts ? "!" : "");
    }

    /** Every cell of the printed per-property tables, by property, codec and value as printed. */
    std::map<juce::String, juce::String> printedCells (const juce::String& printed, const SuiteLimits& suite, std::map<juce::String, juce::String>& verdicts)
    {
        // Walks the output line by line, remembering the current property and its codec columns.
        // Cells are keyed "property codec value" and verdicts "property value", with the value
        // kept as printed text. Both keys must be built the same way by whoever looks them up.
        std::map<juce::String, juce::String> cells;
        juce::String property;
        juce::StringArray codecs;
        for (const auto& line : juce::StringArray::fromLines (printed))
        {
            // A heading is an unindented line whose text before the first ": " is exactly the name
            // of one of the suite's properties. The codecs are cleared with it, so a new table
            // cannot be read with the columns of the one before.
            const auto name = line.upToFirstOccurrenceOf (": ", false, false);
            if (! line.startsWithChar (' ') && std::any_of (suite.properties.begin(), suite.properties.end(), [&] (const auto& p)
                                                            { return name == juce::String (p.property.data(), p.property.size()); }))
            {
                property = name;
                codecs.clear();
                continue;
            }
            // Columns are padded with spaces, and a run of them splits into empty words; dropping
            // these makes the word positions match the columns. Until the first heading has been
            // met, property is empty and lines are passed over.
            auto words = juce::StringArray::fromTokens (line, " ", "");
            words.removeEmptyStrings();
            if (property.isEmpty() || words.isEmpty())
                continue;
            if (words[0] == "value")
            {
                // The first two words head the value and verdict columns. Removing them leaves the
                // codecs in column order, so codecs[c] belongs to words[c + 2] of a row.
                codecs = words;
                codecs.removeRange (0, 2);
                continue;
            }
            // A row: the value, the clean line's verdict, then a cell for each codec.
            if (words.size() != codecs.size() + 2 || ! words[0].containsOnly ("-0123456789."))
                continue;
            // Only a line with a numeric first word and exactly one cell for each codec gets here:
            // with two codecs, four words. Other text between the tables is dropped by that check.
            verdicts[property + " " + words[0]] = words[1];
            for (int c = 0; c < codecs.size(); ++c)
                cells[property + " " + codecs[c] + " " + words[0]] = words[c + 2];
        }
        return cells;
    }

    class ReportTest : public WrittenSuiteTest
    {
    protected:
        // Runs once before the first test of this fixture, and the tests share the written suite.
        // They put their own output in sibling folders, so that the suite stays as written.
        static void SetUpTestSuite() { writeSuite ("q24"); }

        /** A few rows of the suite, heard as `keys` say (an empty one for each row means: as its verdict asks). */
        static EvaluationRecords someRecords()
        {
            EvaluationRecords records;
            records.suite = "q24";
            // The quotes, the space in the path and the option are there on purpose: this must
            // survive the trip through JSON, and the label made from it later is just "my
            // receiver".
            records.receiver = "cmd:'/opt/receivers/my receiver' --strict";
            records.receiverDescription = "a receiver of the user's";
            records.folder = folder->getFullPathName();
            records.started = juce::Time (2026, 10, 1, 12, 30, 5);
            records.seconds = 1.25;
            const auto m = manifest();
            // The four rows cover the cases that the tests count on: the reference with all 16
            // keys, a twist file that lost its 5 and so contradicts its verdict, a file in the
            // open band with 4 keys heard, and a receiver that failed. The tests address them by
            // position, so a new row belongs at the end, and the expected counts change with it.
            const struct
            {
                const char* file;
                const char* heard;
                const char* error;
            } rows[] = {
                { "none/reference.wav", "123A456B789C*0#D", "" },
                { "none/twist_-8dB.wav", "123A46B789C*0#D", "" },
                { "none/offset-low_-2.5pct.wav", "1238", "" },
                { "pcma/pause-ms_10ms.wav", "", "ended with status 1" },
            };
            for (const auto& r : rows)
            {
                Hearing h;
                h.digits = r.heard;
                h.error = r.error;
                // The outcome comes from judge() rather than being written by hand, so the result
                // and contradiction flags agree with the keys. Reading the records back checks
                // that agreement.
                records.files.push_back ({ row (m, r.file), judge (row (m, r.file), h) });
            }
            return records;
        }
    };

    TEST_F (ReportTest, TheResultsHoldThePrintedEvaluationRowForRow)
    {
        const auto out = folder->getSiblingFile (folder->getFileName() + "-report");
        const auto run = runRender ({ "--evaluate", folder->getFullPathName(), "--receiver", "own", "--report", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The records are read from the file that this run wrote, then held against the tables
        // that the same run printed.
        const auto results = report::readResults (out.getChildFile (report::kResultsJson));
        const auto suite = *findSuite ("q24");

        std::map<juce::String, juce::String> verdicts;
        const auto cells = printedCells (run.output, suite, verdicts);
        size_t swept = 0;
        for (const auto& [f, o] : results.files)
        {
            // The reference belongs to no swept property, so it has no cell in the printed tables.
            if (f.property == "reference")
                continue;
            ++swept;
            const auto key = f.property + " " + f.codec + " " + valueText (f.value);
            // This has to be an ASSERT, as at() on the next line throws for a key that is not
            // there.
            ASSERT_EQ (cells.count (key), 1u) << key << " is not in the printed tables";
            EXPECT_EQ (cells.at (key), cellOf (o)) << key;
            // A printed row has one verdict, that of the clean line, so it is compared for the
            // "none" record alone.
            if (f.codec == "none")
                EXPECT_EQ (verdicts[f.property + " " + valueText (f.value)], juce::String (nameOf (f.verdict).data())) << key;
        }
        // The loop shows that each swept record has a cell. Equal counts then show the other
        // direction: the tables hold no cell beyond the records.
        EXPECT_EQ (swept, cells.size()) << "every printed cell is a record";
        EXPECT_EQ (results.files.size(), manifest().files.size());
        EXPECT_EQ (results.contradictions(), 0);
        EXPECT_TRUE (run.output.contains ("receiver: " + results.receiverDescription)) << run.output;
        EXPECT_EQ (results.receiver, "own");
        EXPECT_GT (results.seconds, 0.0);

        // The page and the library beside it, the library byte for byte as installed.
        EXPECT_TRUE (run.output.contains ("report: " + out.getChildFile ("index.html").getFullPathName())) << run.output;
        const auto page = out.getChildFile ("index.html").loadFileAsString();
        EXPECT_TRUE (page.contains ("<script src=\"vega-embed.min.js\"></script>"));
        EXPECT_TRUE (page.contains ("<script id=\"report-data\" type=\"application/json\">{"));
        const auto library = report::findChartLibrary();
        // findChartLibrary() and kChartLibrary are matched by index: entry i of the table gives
        // the file name under which library[i] was copied.
        for (size_t i = 0; i < library.size(); ++i)
        {
            const auto copy = out.getChildFile (juce::String (report::kChartLibrary[i].name.data(), report::kChartLibrary[i].name.size()));
            EXPECT_TRUE (copy.hasIdenticalContentTo (library[i])) << copy.getFullPathName();
        }
        out.deleteRecursively();
    }

    TEST_F (ReportTest, ResultsReadBackAsWrittenAndTheirPointsAreWhatWasHeard)
    {
        const auto records = someRecords();
        // The text is handed over directly, and nothing is written at this path.
        const juce::File file ("/reports/results.json");
        const auto read = report::parseResults (report::toResultsJson (records).toStdString(), file);
        EXPECT_EQ (read.receiver, records.receiver);
        EXPECT_EQ (read.receiverDescription, records.receiverDescription);
        EXPECT_EQ (read.started, records.started);
        // Exact equality is fair here, since 1.25 has an exact binary form.
        EXPECT_EQ (read.seconds, records.seconds);
        ASSERT_EQ (read.files.size(), records.files.size());
        for (size_t i = 0; i < read.files.size(); ++i)
        {
            // Records are paired by index, so this also checks that reading keeps their order.
            const auto& [f, o] = read.files[i];
            const auto& [wantFile, want] = records.files[i];
            EXPECT_EQ (f.file, wantFile.file);
            EXPECT_EQ (f.value, wantFile.value);
            EXPECT_EQ (f.verdict, wantFile.verdict);
            EXPECT_EQ (o.hearing.digits, want.hearing.digits);
            EXPECT_EQ (o.hearing.error, want.hearing.error);
            EXPECT_EQ (o.result, want.result) << f.file;
            EXPECT_EQ (o.contradicts, want.contradicts) << f.file;
        }
        EXPECT_EQ (read.contradictions(), 1) << "the twist file lost its 5 against an accept verdict";
        EXPECT_EQ (read.failures(), 1);

        // Two receivers of one name are told apart; a point is the share of the keys its file carries that were heard.
        const auto data = report::reportData (*findSuite ("q24"), { read, read });
        // The same results twice give the same name twice, so a number is added by position. The
        // label keeps only the last part of the quoted path, without its folder or the --strict
        // option.
        EXPECT_EQ (report::receiverLabels ({ read, read }), (std::vector<juce::String> { "my receiver (1)", "my receiver (2)" }));
        const auto& points = *data["receivers"][0]["points"].getArray();
        ASSERT_EQ (points.size(), 3) << "the reference is no sweep's point";
        EXPECT_EQ (points[0]["file"], juce::var ("none/twist_-8dB.wav"));
        // 16 keys were sent and only the 5 was lost, which makes 15/16 = 0.9375. Shares in
        // sixteenths are exact in binary, so they can be compared without a tolerance.
        EXPECT_EQ ((double) points[0]["share"], 15.0 / 16.0);
        EXPECT_TRUE ((bool) points[0]["contradicts"]);
        EXPECT_EQ (points[0]["heard_text"], juce::var ("\"123A46B789C*0#D\""));
        EXPECT_EQ ((double) points[1]["share"], 4.0 / 16.0);
        EXPECT_FALSE ((bool) points[1]["contradicts"]) << "-2.5 % is in the open band";
        // The receiver failed on this file and no keys were heard: 0 of 16. It still gets a point
        // instead of being left out.
        EXPECT_EQ ((double) points[2]["share"], 0.0);
    }

    TEST_F (ReportTest, ResultsThatAreNotWhatTheRendererWritesAreRefusedByFileAndField)
    {
        const auto written = report::toResultsJson (someRecords());
        const juce::File file ("/reports/edited/results.json");
        // The valid text is parsed afresh for each edit, because the objects in a juce::var are
        // shared by reference: changes made to one common tree would pile up from case to case.
        const auto edited = [&] (const std::function<void (juce::var & root)>& change)
        {
            auto root = juce::JSON::parse (written);
            change (root);
            return juce::JSON::toString (root).toStdString();
        };
        // setProperty replaces a field or adds it when there is none, so the same helper makes
        // both wrong values and unknown fields such as "colour".
        const auto header = [&] (const char* name, juce::var value)
        { return edited ([=] (juce::var& root)
                         { root.getDynamicObject()->setProperty (name, value); }); };
        // The index counts from 0 while the messages count rows from 1, so record (1, ...) is
        // expected to be reported as "row 2". The object fetched by index is shared with root, so
        // the change lands in the text that is written.
        const auto record = [&] (int index, const char* name, juce::var value)
        { return edited ([=] (juce::var& root)
                         { root["results"][index].getDynamicObject()->setProperty (name, value); }); };
        const auto without = [&] (const char* name)
        { return edited ([=] (juce::var& root)
                         { root.getDynamicObject()->removeProperty (name); }); };

        // Nearly all of these start from valid results and change one thing, so the refusal can be
        // traced to that field. Several change a value that follows from others, such as a count
        // of 5 over 4 records, or "accepted" for keys that make it "other"; the reader is expected
        // to work these out again instead of believing them.
        const struct
        {
            const char* what;
            std::string json;
            // Part of the message expected. For the control character it is the escaped form, with
            // the backslash as visible text, so the raw character must not be what the message
            // prints there.
            const char* says;
        } cases[] = {
            { "not JSON", "{\"schema\": ", "is not JSON" },
            { "an array", "[]", "it is an array, not an object" },
            { "another schema", header ("schema", "velatone-manifest"), "the field \"schema\" must be \"velatone-results\"" },
            { "a newer version", header ("schema_version", 2), "\"schema_version\" is 2, and this renderer reads version 1 (a newer renderer wrote it)" },
            { "a version in words", header ("schema_version", "1"), "\"schema_version\" must be a whole number, not a string" },
            { "an unknown suite", header ("suite", "q25"), "names \"q25\", which this renderer does not know" },
            { "an unknown field", header ("colour", "red"), "it has the unknown field \"colour\"" },
            { "a missing field", without ("receiver_description"), "it lacks the field \"receiver_description\"" },
            { "channel time outside talk-off", header ("channel_time", juce::Array<juce::var>()), "it has the unknown field \"channel_time\"" },
            { "no time", header ("started", "yesterday"), "\"started\" is \"yesterday\", not a time as ISO 8601 writes it" },
            { "a count that lies", header ("files", 5), "\"files\" is 5, but \"results\" holds 4" },
            { "contradictions that lie", header ("contradictions", 0), "\"contradictions\" is 0, but the records hold 1" },
            { "a record's unknown field", record (0, "options", juce::Array<juce::var>()), "row 1 has the unknown field \"options\"" },
            { "a record's result that lies", record (1, "result", "accepted"), "row 2, field \"result\": \"accepted\" is not what the keys heard make it, \"other\"" },
            { "a contradiction hidden", record (1, "contradicts", false), "row 2, field \"contradicts\": goes against the verdict and the result" },
            { "keys that are none", record (0, "keys_heard", "12X"), "row 1, field \"keys_heard\": \"12X\" holds something other than keys" },
            { "an expectation that lies", record (2, "keys_expected", "1234"), "row 3, field \"keys_expected\": must be null for the verdict either" },
            { "a grid's value outside the window suite", record (0, "second_value", 1.5), "row 1 has the unknown field \"second_value\" (only the window suite's rows have it)" },
            { "a file twice", record (1, "file", "none/reference.wav"), "row 2, field \"file\": \"none/reference.wav\" is also the file of row 1" },
            { "a control character", record (0, "file", "none/\x1b[2J.wav"), "row 1, field \"file\": \"none/\\x1b[2J.wav\" holds a control character" },
        };
        for (const auto& c : cases)
        {
            // The failure is added straight after the call, so a text that is read without an
            // exception fails its case. RenderError is the only exception caught here.
            try
            {
                report::parseResults (c.json, file);
                ADD_FAILURE() << c.what << ": read";
            }
            catch (const render::RenderError& e)
            {
                EXPECT_EQ (e.exitCode, render::exitInput) << c.what;
                // Whichever way the message is worded, the path of the file must appear in it.
                EXPECT_TRUE (juce::String (e.what()).startsWith ("/reports/edited/results.json is not a receiver's results: ")
                             || juce::String (e.what()).contains ("/reports/edited/results.json"))
                    << c.what << ": " << e.what();
                EXPECT_TRUE (juce::String (e.what()).contains (c.says)) << c.what << ": " << e.what();
            }
        }
    }

    TEST_F (ReportTest, CompareDrawsResultsOfOneSuiteOnlyAndNeverAPageWithoutItsLibrary)
    {
        const auto base = folder->getSiblingFile (folder->getFileName() + "-compare");
        // Cleared first, so that files left by an interrupted run cannot affect the checks for
        // what exists.
        base.deleteRecursively();
        ASSERT_TRUE (base.createDirectory());
        // Both files hold the same receiver's results, which is what makes the last comparison
        // number its labels.
        const auto q24 = base.getChildFile ("q24.json"), again = base.getChildFile ("again.json");
        ASSERT_TRUE (q24.replaceWithText (report::toResultsJson (someRecords())));
        ASSERT_TRUE (again.replaceWithText (report::toResultsJson (someRecords())));
        // Results without a single record, but of another suite. That is enough for the mixed
        // comparison below to be refused because of the suites.
        EvaluationRecords empty;
        empty.suite = "window";
        empty.receiver = "spandsp";
        empty.started = juce::Time::getCurrentTime();
        const auto window = base.getChildFile ("window.json");
        ASSERT_TRUE (window.replaceWithText (report::toResultsJson (empty)));
        const auto newer = base.getChildFile ("newer.json");
        // The edit works on text and depends on how the writer spaces this field. If that changes,
        // the replacement does nothing and the "newer.json" case fails for want of its message.
        ASSERT_TRUE (newer.replaceWithText (report::toResultsJson (someRecords()).replace ("\"schema_version\": 1", "\"schema_version\": 3")));

        // Only the path is made here, not the folder. The later checks that it does not exist
        // depend on this.
        const auto out = base.getChildFile ("page");
        const auto outPath = out.getFullPathName();
        // Wrong combinations of options end with exitUsage, while files that cannot be read or
        // compared end with exitInput. The two groups must stay distinct for scripts that look at
        // the status.
        const struct
        {
            juce::StringArray args;
            int exitCode;
            const char* says;
        } cases[] = {
            { { "--compare", q24.getFullPathName() }, render::exitUsage, "--compare needs --report OUT" },
            { { "--report", outPath, "--compare", q24.getFullPathName(), "--evaluate", folder->getFullPathName() }, render::exitUsage, "not with --evaluate" },
            { { "--report", outPath, "--suite", "q24" }, render::exitUsage, "--report does not go with --suite" },
            { { "--report", outPath, "-n", "1" }, render::exitUsage, "--report goes with --evaluate or --compare" },
            { { "--report", outPath, "--compare", q24.getFullPathName(), window.getFullPathName() }, render::exitInput, "--compare draws the results of one suite" },
            { { "--report", outPath, "--compare", q24.getFullPathName(), newer.getFullPathName() }, render::exitInput, "newer.json is not a receiver's results: the field \"schema_version\" is 3" },
            { { "--report", outPath, "--compare", base.getChildFile ("none.json").getFullPathName() }, render::exitInput, "no such file" },
            { { "--report", outPath, "--compare", q24.getFullPathName(), "--report-images", "gif" }, render::exitUsage, "--report-images takes svg or png, not \"gif\"" },
            { { "--evaluate", folder->getFullPathName(), "--receiver", "own", "--report-images", "svg" }, render::exitUsage, "give it with --report OUT" },
        };
        // The cases share one output folder, so the page must be absent after each of them, not
        // just at the end.
        for (const auto& c : cases)
        {
            const auto run = runRender (c.args);
            EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n"
                                                 << run.output;
            EXPECT_TRUE (run.output.contains (c.says)) << c.args.joinIntoString (" ") << "\n"
                                                       << run.output;
            EXPECT_FALSE (out.getChildFile ("index.html").exists()) << c.args.joinIntoString (" ");
        }

        // Without the library, nothing is heard and nothing written.
        ::setenv (report::kChartLibraryVariable, base.getChildFile ("no-library").getFullPathName().toRawUTF8(), 1);
        // The variable points at a folder that was not created. It is set around these two runs
        // only, so the ones after them look for the library in the usual place again.
        const auto missing = runRender ({ "--evaluate", folder->getFullPathName(), "--receiver", "own", "--report", outPath });
        const auto missingCompare = runRender ({ "--report", outPath, "--compare", q24.getFullPathName() });
        ::unsetenv (report::kChartLibraryVariable);
        // Both ways to a report must be refused alike: the one that would evaluate a receiver and
        // the one that would only draw stored results.
        for (const auto& run : { missing, missingCompare })
        {
            EXPECT_EQ (run.exitCode, render::exitOutput) << run.output;
            EXPECT_TRUE (run.output.contains ("--report needs the chart library, which is not installed: looked in " + base.getChildFile ("no-library").getFullPathName()))
                << run.output;
            EXPECT_FALSE (run.output.contains (" files contradict")) << "refused before any file is heard";
            // The folder itself must be absent, so the library has to be looked for before the
            // output folder is created.
            EXPECT_FALSE (out.exists());
        }

        // Without a browser to draw the images in, the same.
        const auto noBrowser = base.getChildFile ("no-chromium").getFullPathName();
        ::setenv (report::kBrowserVariable, noBrowser.toRawUTF8(), 1);
        // The library can be found again here, so the browser is the one thing this run lacks.
        const auto noImages = runRender ({ "--evaluate", folder->getFullPathName(), "--receiver", "own", "--report", outPath, "--report-images", "png" });
        ::unsetenv (report::kBrowserVariable);
        EXPECT_EQ (noImages.exitCode, render::exitOutput) << noImages.output;
        EXPECT_TRUE (noImages.output.contains ("--report-images needs Chromium, looked for at " + noBrowser)) << noImages.output;
        EXPECT_FALSE (noImages.output.contains (" files contradict")) << "refused before any file is heard";
        EXPECT_FALSE (out.exists());

        // The refused runs above left no folder behind, so the page read next can only come from
        // this one.
        const auto drawn = runRender ({ "--report", outPath, "--compare", q24.getFullPathName(), again.getFullPathName() });
        EXPECT_EQ (drawn.exitCode, 0) << drawn.output;
        const auto page = out.getChildFile ("index.html").loadFileAsString();
        EXPECT_TRUE (page.contains ("my receiver (1)") && page.contains ("my receiver (2)"));
        // The twist file was heard as 123A46B789C*0#D, and the page names the key that was lost
        // instead of leaving the reader to compare the two strings.
        EXPECT_TRUE (page.contains ("missing 5"));
        EXPECT_FALSE (out.getChildFile (report::kResultsJson).exists()) << "--compare draws results; it writes none";
        // The page folder lies inside base, so this removes it together with the results files.
        base.deleteRecursively();
    }
} // namespace
} // namespace velatone::test
