// velatone-render --batch: rows of a CSV file rendered on several threads, bad
// rows named by their line while the others are rendered, the command line's
// options under each row's own, and an interrupted batch leaving only whole
// files. Under ThreadSanitizer these run the instrumented renderer, whose
// workers each render through their own processor.

#include "render_test_support.h"

#include <csignal>
#include <regex>
#include <unistd.h>

namespace velatone::test
{
namespace
{
    // 130 is the shell's convention for a process ended by SIGINT, 128 plus signal number 2. 2 is
    // expected both when the whole batch is refused and when a single row is, even if the other
    // rows were rendered.
    constexpr int kRefused = 2, kInterrupted = 130;
    constexpr int kSamplesPerKey = 9600; // 100 ms tone and 100 ms gap at 48 kHz

    // Counts samples per channel, or gives -1 for a file that can't be read, so a missing file
    // fails a length comparison with a plain number instead of dereferencing an empty result.
    int lengthOf (const juce::File& file)
    {
        const auto wav = readWav (file);
        return wav ? wav->audio.getNumSamples() : -1;
    }

    TEST_F (RenderFolderTest, BatchNamesABadRowAndRendersTheOthers)
    {
        // CRLF line ends, a quoted cell with a comma, and a blank line before the bad row.
        ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithText ("number,output,tone-ms,verify\r\n"
                                                                        "12,a.wav,,\r\n"
                                                                        "\"4,5\",b.wav,50,yes\r\n"
                                                                        "\r\n"
                                                                        "7,c.wav,long,\r\n"
                                                                        "9,d.wav,,\r\n"));

        // Rows on several threads may finish in any order, so the checks below look for each piece
        // of text on its own and don't compare the output as a whole.
        const auto run = runRender ({ "--batch", path ("batch.csv"), "--jobs", "3" });

        EXPECT_EQ (run.exitCode, kRefused) << run.output;
        EXPECT_TRUE (run.output.contains ("velatone-render: " + path ("batch.csv") + ":5: --tone-ms needs a number, not \"long\"")) << run.output;
        EXPECT_TRUE (run.output.contains ("== " + path ("batch.csv") + ":3 ==\nverify:")) << run.output;
        // The list is exact, so c.wav must not be there even as an empty file, nor may anything
        // temporary remain from the rows that were rendered.
        EXPECT_EQ (fileNames(), juce::StringArray ({ "a.wav", "b.wav", "batch.csv", "d.wav" }));
        EXPECT_EQ (lengthOf (folder.getChildFile ("a.wav")), 2 * kSamplesPerKey);
        EXPECT_EQ (lengthOf (folder.getChildFile ("b.wav")), 2 * kSamplesPerKey * 3 / 4); // "4,5" is two keys of 50 ms and 100 ms of gap
        EXPECT_EQ (lengthOf (folder.getChildFile ("d.wav")), kSamplesPerKey);
    }

    // Rows of every signalling system at once, each heard by its own
    // receivers, spandsp's among them, on several threads together.
    TEST_F (RenderFolderTest, BatchRowsEachSpeakTheirSignallingSystem)
    {
        ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithText ("number,signalling,output,verify-with\n"
                                                                        "K1234S,mf-r1,a.wav,spandsp\n"
                                                                        "123BCDEF,r2-forward,b.wav,spandsp\n"
                                                                        "90C,r2-backward,c.wav,spandsp\n"
                                                                        "K12AS,ss5,d.wav,spandsp\n"
                                                                        "190,pulse,e.wav,\n"
                                                                        "19#,dtmf,f.wav,spandsp\n"));
        const auto run = runRender ({ "--batch", path ("batch.csv"), "--jobs", "4", "--mode", "spec", "--verify" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The receivers answer in the keypad's characters, whatever letters the number was written
        // with: K1234S in MF R1 comes back as *1234#, and the E and F that end the R2 forward row
        // as * and #.
        for (const auto* decoded : { "*1234#", "123BCD*#", "90C", "*12A#", "190", "19#" })
            EXPECT_TRUE (run.output.contains (juce::String ("decoded:  ") + decoded + "\n")) << decoded << "\n"
                                                                                             << run.output;
        auto spandspVerdicts = 0;
        // Each search starts one character past the last hit, so every verdict is counted once;
        // indexOf gives -1 when there are no more, which ends the loop.
        for (auto at = run.output.indexOf ("verify-with spandsp: ok"); at >= 0; at = run.output.indexOf (at + 1, "verify-with spandsp: ok"))
            ++spandspVerdicts;
        // Five verdicts from six rows: the pulse row leaves its verify-with cell empty and is
        // checked by --verify alone.
        EXPECT_EQ (spandspVerdicts, 5) << run.output;
        EXPECT_FALSE (run.output.contains ("FAILED")) << run.output;
    }

    // An empty cell leaves the command line's value in force and a filled one replaces it for that
    // row only. The outputs have bare names and are looked for in the folder of the CSV file,
    // which is a subfolder here so that it differs from the test's own.
    TEST_F (RenderFolderTest, BatchRowsOverrideTheCommandLineAndWriteBesideTheirFile)
    {
        const auto rows = folder.getChildFile ("rows");
        ASSERT_TRUE (rows.createDirectory());
        ASSERT_TRUE (rows.getChildFile ("batch.csv").replaceWithText ("output,number,tone-ms,channels,verify\n"
                                                                      "one.wav,1,,,\n"
                                                                      "two.wav,1,150,2,no\n"));

        const auto run = runRender ({ "--batch", rows.getChildFile ("batch.csv").getFullPathName(), "--jobs", "2",
                                      "--tone-ms", "50", "--gap-ms", "50", "--channels", "1", "--verify" });

        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto one = readWav (rows.getChildFile ("one.wav"));
        const auto two = readWav (rows.getChildFile ("two.wav"));
        // Both files must have been read before the lines below dereference them.
        ASSERT_TRUE (one && two) << run.output;
        // Row one takes 50 ms of tone and 50 ms of gap from the command line, 100 ms or 4800
        // samples at 48 kHz.
        EXPECT_EQ (one->audio.getNumSamples(), kSamplesPerKey / 2);
        EXPECT_EQ (one->numChannels, 1);
        // Row two sets its own 150 ms of tone but keeps the command line's 50 ms gap: 200 ms, or
        // 9600 samples.
        EXPECT_EQ (two->audio.getNumSamples(), kSamplesPerKey);
        EXPECT_EQ (two->numChannels, 2);
        // The command line's --verify for the first row, switched off by the second.
        EXPECT_TRUE (run.output.contains ("batch.csv:2 ==\nverify:")) << run.output;
        // With verify off the second row has nothing to report, so not even its heading may
        // appear.
        EXPECT_FALSE (run.output.contains ("batch.csv:3 ==")) << run.output;
    }

    struct RefusedBatch
    {
        const char* name;
        const char* csv; // nullptr: no file at all
        const char* message;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
    // without it the struct would be shown as raw bytes.
    void PrintTo (const RefusedBatch& c, std::ostream* os) { *os << c.name; }

    class RenderRefusedBatch : public RenderFolderTest
        , public ::testing::WithParamInterface<RefusedBatch>
    {
    };

    // These faults concern the file as a whole, so no row is rendered, not even a good one that
    // stands before the fault, as 1,a.wav does in quoteNeverClosed.
    TEST_P (RenderRefusedBatch, RendersNothing)
    {
        const auto& c = GetParam();
        if (c.csv != nullptr)
        {
            ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithText (c.csv));
        }

        const auto run = runRender ({ "--batch", path ("batch.csv") });

        EXPECT_EQ (run.exitCode, kRefused) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (fileNames(), c.csv != nullptr ? juce::StringArray { "batch.csv" } : juce::StringArray());
    }

    INSTANTIATE_TEST_SUITE_P (
        Refused, RenderRefusedBatch,
        ::testing::Values (RefusedBatch { "noFile", nullptr, "cannot read the batch file" },
                           RefusedBatch { "empty", "\n\n", "batch.csv: the file is empty" },
                           RefusedBatch { "unknownColumn", "number,output,tone\n1,a.wav,80\n", "batch.csv:1: column 3, \"tone\", names no option" },
                           RefusedBatch { "columnTwice", "number,output,tone-ms,Tone-Ms\n1,a.wav,80,90\n", "batch.csv:1: column 4, \"Tone-Ms\", names the option of column 3 again" },
                           RefusedBatch { "quoteNeverClosed", "number,output\n1,a.wav\n\"2,b.wav\n3,c.wav\n", "batch.csv:3: a quoted field is never closed" }),
        [] (const ::testing::TestParamInfo<RefusedBatch>& row)
        { return std::string (row.param.name); });

    struct ClashCase
    {
        const char* name;
        const char* csv;
        const char* message; // for line 3; lines 2 and 4 render
    };

    void PrintTo (const ClashCase& c, std::ostream* os) { *os << c.name; }

    class RenderBatchClash : public RenderFolderTest
        , public ::testing::WithParamInterface<ClashCase>
    {
    };

    TEST_P (RenderBatchClash, RefusesTheLaterRowAndRendersTheOthers)
    {
        const auto& c = GetParam();
        // The link is made for every case though only throughALink writes to it. Its target is
        // relative and doesn't exist yet, so the clash has to be found while the link still points
        // at nothing.
        ASSERT_EQ (::symlink ("a.wav", path ("link.wav").toRawUTF8()), 0);
        ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithText (c.csv));

        const auto run = runRender ({ "--batch", path ("batch.csv"), "--jobs", "2" });

        EXPECT_EQ (run.exitCode, kRefused) << run.output;
        // The table is built before the test's folder is known, so "@" stands in it for the
        // folder's full path and is filled in here.
        EXPECT_TRUE (run.output.contains (path ("batch.csv") + ":3: " + juce::String (c.message).replace ("@", folder.getFullPathName())))
            << run.output;
        EXPECT_EQ (lengthOf (folder.getChildFile ("a.wav")), kSamplesPerKey);
        EXPECT_EQ (lengthOf (folder.getChildFile ("d.wav")), kSamplesPerKey);
    }

    INSTANTIATE_TEST_SUITE_P (
        Clashes, RenderBatchClash,
        ::testing::Values (ClashCase { "sameFile", "number,output\n1,a.wav\n2,./a.wav\n3,d.wav\n", "writes @/a.wav, which line 2 writes too" },
                           ClashCase { "throughALink", "number,output\n1,a.wav\n2,link.wav\n3,d.wav\n", "writes @/link.wav, which line 2 writes too" },
                           ClashCase { "theBatchFile", "number,output,format\n1,a.wav,\n2,batch.csv,wav\n3,d.wav,\n", "would overwrite the batch file @/batch.csv" },
                           ClashCase { "aStateAnotherRowWrites", "number,output,save-state,state\n1,a.wav,s.state,\n2,b.wav,,s.state\n3,d.wav,,\n",
                                       "reads @/s.state, which line 2 writes" },
                           ClashCase { "tooFewCells", "number,output,tone-ms\n1,a.wav,\n2,b.wav\n3,d.wav,\n", "2 cells, but the first line names 3 columns" },
                           ClashCase { "aFormatNotWritten", "number,output\n1,a.wav\n2,b.mp3\n3,d.wav\n", "-o b.mp3: the renderer writes WAV" },
                           ClashCase { "aSwitchNeitherOnNorOff", "number,output,verify\n1,a.wav,on\n2,b.wav,maybe\n3,d.wav,off\n", "verify takes 1, yes, true or on" }),
        [] (const ::testing::TestParamInfo<ClashCase>& row)
        { return std::string (row.param.name); });

    TEST_F (RenderFolderTest, AnInterruptedBatchLeavesOnlyWholeFiles)
    {
        // Far more rows than a machine renders before the signal comes.
        constexpr int kRows = 400;
        juce::String csv = "number,output\n";
        for (int i = 0; i < kRows; ++i)
            csv << "0123456789,row" << i << ".wav\n";
        ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithText (csv));

        // Matched against the entire name, so a file with anything before row or after .wav
        // doesn't count as finished.
        const std::regex finished ("row[0-9]+\\.wav");
        // Lists the folder afresh at each call, since the renderer is adding files while the test
        // watches.
        const auto finishedFiles = [&]
        {
            juce::StringArray names;
            for (const auto& name : fileNames())
                if (std::regex_match (name.toStdString(), finished))
                    names.add (name);
            return names;
        };

        RenderProcess render ({ "--batch", path ("batch.csv"), "--program", "Lo-Fi", "--jobs", "2" });

        // A finished file shows that the handler is in place: it comes before the batch is read.
        constexpr int kPatienceMs = 120000;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kPatienceMs;
        // The wait ends at the first finished file, when the process exits by itself, or after two
        // minutes; the checks below tell these three apart.
        while (finishedFiles().isEmpty() && render.isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        // Only a successful exit skips the test. A renderer that stopped early with an error falls
        // through to the next assertion and fails there with its output.
        if (! render.isRunning() && render.waitForExit (0) == 0)
            GTEST_SKIP() << "the whole batch was done before it could be interrupted";
        ASSERT_TRUE (render.isRunning()) << render.output();
        // Fails when the deadline passed with the renderer still running but no file finished.
        ASSERT_FALSE (finishedFiles().isEmpty()) << render.output();

        render.signal (SIGINT);
        const auto status = render.waitForExit (kPatienceMs);

        EXPECT_EQ (status, kInterrupted) << render.output();
        EXPECT_TRUE (render.output().contains ("velatone-render: interrupted")) << render.output();
        for (const auto& name : fileNames())
        {
            if (name == "batch.csv")
                continue;
            // Whatever is neither the batch file nor a finished row's name counts as a remnant of
            // a row that was cut off.
            EXPECT_TRUE (std::regex_match (name.toStdString(), finished)) << name << " is left over";
            // Ten keys at 9600 samples each make 96000; a file cut short by the signal would hold
            // fewer, or give -1 if it can't be read.
            EXPECT_EQ (lengthOf (folder.getChildFile (name)), 10 * kSamplesPerKey) << name;
        }
    }
} // namespace
} // namespace velatone::test
