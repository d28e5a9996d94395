// A suite's folder is whatever someone left there: --evaluate refuses a
// manifest that is not what the suite writes, naming the row and the field,
// without crashing, hanging or reading outside the folder; a receiver that
// prints too much, hangs or leaves processes behind fails its file and is
// ended with everything it started; a signal stops an evaluation or a suite
// being written at once.

#include "files/input_file.h"
#include "render_options.h"
#include "render_test_support.h"
#include "suite/manifest.h"
#include "suite/receiver_process.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velatone::test
{
namespace
{
    constexpr int kSuitePatienceMs = 60000;

    /** Whether the process `pid` has ended (a zombie waiting for its reaper counts). */
    bool hasEnded (pid_t pid)
    {
        if (::kill (pid, 0) != 0)
            return errno == ESRCH;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
    }

    /** Waits a while for `pid` to end, since a killed process takes a moment to go. */
    bool endsSoon (pid_t pid)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kSuitePatienceMs;
        while (! hasEnded (pid) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        return hasEnded (pid);
    }

    /** The process IDs a receiver script wrote, one a line. */
    std::vector<pid_t> pidsIn (const juce::File& file)
    {
        std::vector<pid_t> pids;
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.trim().isNotEmpty())
                pids.push_back ((pid_t) line.trim().getIntValue());
        return pids;
    }

    /** A folder with a one-key suite: a WAV file the renderer's own receiver
        hears as "1", and a manifest of one row for it that each case breaks. */
    class SuiteFolderTest : public RenderFolderTest
    {
    public:
        void SetUp() override
        {
            RenderFolderTest::SetUp();
            outside = folder.getSiblingFile (folder.getFileName() + "-outside");
            ASSERT_TRUE (outside.createDirectory());
            ASSERT_TRUE (folder.getChildFile ("none").createDirectory());
            const auto rendered = runRenderHere ({ "-n", "1", "--sample-rate", "8000", "--channels", "1", "-o", path ("none/reference.wav") });
            ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
            ASSERT_TRUE (folder.getChildFile ("none/reference.wav").copyFileTo (outside.getChildFile ("secret.wav")));
        }

        void TearDown() override
        {
            outside.deleteRecursively();
            RenderFolderTest::TearDown();
        }

        /** The manifest of the one row, after `change` to it. */
        static std::string manifestWith (const std::function<void (juce::DynamicObject& row)>& change = {})
        {
            render::suite::SuiteFile row;
            row.file = "none/reference.wav";
            row.property = "reference";
            row.codec = "none";
            row.digits = row.heardIfAccepted = "1";
            row.options = { "--number", "1" };
            const auto json = juce::JSON::parse (render::suite::toJson ({ "q24", { row }, {} }));
            if (change)
                change (*json["files"][0].getDynamicObject());
            return juce::JSON::toString (json).toStdString();
        }

        void writeManifest (const std::string& text) const
        {
            const auto file = folder.getChildFile (render::suite::kManifestJson);
            file.deleteFile();
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        }

        void link (const juce::File& target, const juce::String& name) const
        {
            ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), path (name).toRawUTF8()), 0) << name;
        }

        void fifo (const juce::String& name) const { ASSERT_EQ (::mkfifo (path (name).toRawUTF8(), 0600), 0) << name; }

        RenderRun evaluate() const { return runRenderHere ({ "--evaluate", folder.getFullPathName(), "--receiver", "own" }); }

        /** The manifest as it is now is refused, with a message that says `says`. */
        void expectRefused (const juce::String& what, const juce::String& says) const
        {
            const auto run = evaluate();
            EXPECT_EQ (run.exitCode, render::exitInput) << what << "\n"
                                                        << run.output;
            EXPECT_TRUE (run.output.contains (says)) << what << "\n"
                                                     << run.output;
            EXPECT_FALSE (run.output.containsChar ('\x1b')) << what << ": a value went to the terminal raw";
        }

        juce::File outside;
    };

    TEST_F (SuiteFolderTest, RefusesARowThatIsNotWhatTheSuiteWritesNamingTheRowAndField)
    {
        const auto noValue = juce::var(); // the field is left out
        const auto shownCodec = "\"\\x1b[2J" + juce::String::repeatedString ("x", 73) + juce::String::charToString (0x2026) + "\"";
        const struct
        {
            const char* field;
            juce::var value;
            juce::String says;
        } cases[] = {
            { "codec", 3, "row 1, field \"codec\": must be a string, not a number" },
            { "value", "12", "row 1, field \"value\": must be a number, not a string" },
            { "options", juce::Array<juce::var> { juce::var ("--number"), juce::var (1) }, "row 1, field \"options\": item 2 is a number, not a string" },
            { "colour", "red", "row 1 has the unknown field \"colour\"" },
            { "verdict", noValue, "row 1 lacks the field \"verdict\"" },
            { "codec", "opus", "row 1, field \"codec\": \"opus\" is not one of none, pcmu, pcma, gsm" },
            { "property", "colour", "row 1, field \"property\": \"colour\" is not one of reference, offset-low" },
            { "unit", "ms", "row 1, field \"unit\": \"ms\" is not the unit of reference (\"\")" },
            { "heard_if_accepted", "1E", "row 1, field \"heard_if_accepted\": \"1E\" holds something other than keys" },
            { "codec", "\x1b[2J" + juce::String::repeatedString ("x", 500), shownCodec },
            { "file", "none/../../secret.wav", "lies outside its folder (it goes up with ..)" },
            { "file", "/etc/passwd", "lies outside its folder (it is an absolute path)" },
        };
        for (const auto& c : cases)
        {
            writeManifest (manifestWith ([&c] (juce::DynamicObject& row)
                                         {
                                             // JUCE keeps a value it takes for equal: "1" for 1, say.
                                             row.removeProperty (c.field);
                                             if (! c.value.isVoid())
                                                 row.setProperty (c.field, c.value); }));
            expectRefused (c.field, c.says);
        }
    }

    TEST_F (SuiteFolderTest, RefusesAManifestThatIsNotJsonTheRendererReadsOrLeadsOutOfItsFolder)
    {
        const auto withFile = [] (const char* file)
        {
            return manifestWith ([file] (juce::DynamicObject& row)
                                 { row.setProperty ("file", file); });
        };
        const struct
        {
            const char* what;
            std::function<std::string (SuiteFolderTest&)> manifest;
            const char* says;
        } cases[] = {
            { "50,000 nested arrays, which once overflowed the parser's stack", [] (auto&)
              { return std::string (50000, '['); },
              "nests arrays and objects deeper than the limit of 64 levels" },
            { "a long integer, which JUCE's parser would overflow", [] (auto&)
              { return "[12345678901234567890]"; },
              "has a number of more than 18 digits" },
            { "a long exponent, which JUCE's parser would overflow", [] (auto&)
              { return "[00e09509551615]"; },
              "has a number whose exponent has more than 4 digits" },
            { "bytes that are not UTF-8", [] (auto&)
              { return "{\"suite\": \"q\xff\"}"; },
              "is not UTF-8 text" },
            { "something after the end", [] (auto&)
              { return manifestWith() + " {}"; },
              "goes on after the end of the JSON text" },
            { "one file in two rows", [] (auto&)
              {
                  auto json = juce::JSON::parse (manifestWith());
                  json["files"].getArray()->add (json["files"][0]);
                  return juce::JSON::toString (json).toStdString();
              },
              "row 2, field \"file\": \"none/reference.wav\" is also the file of row 1" },
            { "a link to a file outside the folder", [&] (SuiteFolderTest& t)
              {
                  t.link (t.outside.getChildFile ("secret.wav"), "none/linked.wav");
                  return withFile ("none/linked.wav");
              },
              "row 1, field \"file\": \"none/linked.wav\" lies outside its folder (through the symbolic link none/linked.wav)" },
            { "a link to a folder outside the folder", [&] (SuiteFolderTest& t)
              {
                  t.link (t.outside, "away");
                  return withFile ("away/secret.wav");
              },
              "lies outside its folder (through the symbolic link away)" },
            { "a FIFO for a file, which a receiver would wait on for ever", [&] (SuiteFolderTest& t)
              {
                  t.fifo ("none/fifo.wav");
                  return withFile ("none/fifo.wav");
              },
              "row 1, field \"file\": \"none/fifo.wav\" is a FIFO, not a regular file" },
        };
        for (const auto& c : cases)
        {
            writeManifest (c.manifest (*this));
            expectRefused (c.what, c.says);
        }
    }

    TEST_F (SuiteFolderTest, RefusesAManifestThatIsNoRegularFileOrTooLargeWithoutReadingIt)
    {
        const auto manifest = folder.getChildFile (render::suite::kManifestJson);
        fifo (render::suite::kManifestJson);
        auto run = evaluate();
        EXPECT_EQ (run.exitCode, render::exitInput) << run.output;
        EXPECT_TRUE (run.output.contains ("only a regular file is read")) << run.output;

        // Sparse: it takes no room on the disk.
        ASSERT_TRUE (manifest.deleteFile());
        ASSERT_TRUE (manifest.create());
        std::filesystem::resize_file (manifest.getFullPathName().toStdString(), render::kMaxManifestBytes + 1);
        run = evaluate();
        EXPECT_EQ (run.exitCode, render::exitInput) << run.output;
        EXPECT_TRUE (run.output.contains ("is larger than the limit of 256 MiB")) << run.output;
    }

    TEST_F (SuiteFolderTest, FollowsLinksThatStayInsideTheFolder)
    {
        link (folder.getChildFile ("none"), "also-none");
        writeManifest (manifestWith ([] (juce::DynamicObject& r)
                                     { r.setProperty ("file", "also-none/reference.wav"); }));
        const auto run = evaluate();
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\n0 of 1 files contradict")) << run.output;
    }

    /** A receiver script in the test's folder. */
    juce::File receiverScript (const juce::File& folder, const juce::String& name, const juce::String& body)
    {
        const auto script = folder.getChildFile (name);
        script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        ::chmod (script.getFullPathName().toRawUTF8(), 0755);
        return script;
    }

    TEST_F (SuiteFolderTest, AReceiverThatPrintsTooMuchFailsTheFileAtOnce)
    {
        writeManifest (manifestWith());
        // A megabyte once took the evaluation 45 seconds after the receiver had ended.
        const auto loud = receiverScript (folder, "loud.sh", "head -c 1048576 /dev/zero | tr '\\0' 1");
        const auto run = runRenderHere ({ "--evaluate", folder.getFullPathName(), "--receiver", "cmd:" + loud.getFullPathName() });
        EXPECT_EQ (run.exitCode, render::exitFailure) << run.output;
        EXPECT_TRUE (run.output.contains ("none/reference.wav: the receiver failed: the command printed more than 64 KiB (1048576 bytes)")) << run.output;
    }

    TEST_F (SuiteFolderTest, AReceiverAndEverythingItStartedEndAtItsTimeLimitOrWhenItEnds)
    {
        using namespace render::suite;
        const auto pids = folder.getChildFile ("pids");
        const struct
        {
            const char* what;
            const char* script; // writes the IDs of what it starts to $1
            std::chrono::milliseconds timeout;
            const char* error;
            const char* output;
        } cases[] = {
            { "a sleep in the foreground", "echo $$ > $1; sleep 1000 & echo $! >> $1; wait", std::chrono::seconds (1), "did not finish within 1 s", "" },
            { "processes that ignore SIGTERM", "trap '' TERM; echo $$ > $1; sleep 1000 & echo $! >> $1; wait", std::chrono::seconds (1),
              "did not finish within 1 s", "" },
            { "a sleep left behind, holding the output open", "echo $$ > $1; sleep 1000 & echo $! >> $1; echo 12", std::chrono::seconds (60), "", "12\n" },
            { "an output that never ends", "echo $$ > $1; yes 1", std::chrono::seconds (1), "did not finish within 1 s", nullptr },
        };
        for (const auto& c : cases)
        {
            pids.deleteFile();
            const auto run = runReceiverProgram ({ "/bin/sh", "-c", c.script, "receiver", pids.getFullPathName() }, { c.timeout, nullptr });
            EXPECT_TRUE (run.error.contains (c.error) && (*c.error != 0 || run.error.isEmpty())) << c.what << ": " << run.error;
            if (c.output != nullptr)
                EXPECT_EQ (run.output, c.output) << c.what;
            EXPECT_LE (run.output.size(), kMaxReceiverOutputBytes) << c.what;
            ASSERT_FALSE (pidsIn (pids).empty()) << c.what;
            for (auto pid : pidsIn (pids))
                EXPECT_TRUE (endsSoon (pid)) << c.what << ": process " << pid << " is still there";
        }
    }

    TEST_F (SuiteFolderTest, AReceiverEndsWhenTheEvaluationIsInterrupted)
    {
        using namespace render::suite;
        const auto pids = folder.getChildFile ("pids");
        render::CancelFlag cancel { false };
        std::thread interrupter ([&]
                                 {
                                     const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kSuitePatienceMs;
                                     while (! pids.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
                                         juce::Thread::sleep (1);
                                     cancel = true; });
        const auto run = runReceiverProgram ({ "/bin/sh", "-c", "sleep 1000 & echo $! > $1; wait", "receiver", pids.getFullPathName() }, { std::chrono::seconds (60), &cancel });
        interrupter.join();
        EXPECT_TRUE (run.interrupted);
        EXPECT_EQ (run.error, "interrupted");
        for (auto pid : pidsIn (pids))
            EXPECT_TRUE (endsSoon (pid)) << "process " << pid << " is still there";
    }

    TEST_F (SuiteFolderTest, ASignalStopsAnEvaluationAndItsReceiversAtOnce)
    {
        writeManifest (manifestWith());
        const auto pids = folder.getChildFile ("pids");
        // It ignores SIGTERM, so that only SIGKILL ends it: after the grace on
        // one signal, at once on a second, which ends the renderer too.
        const auto slow = receiverScript (folder, "slow.sh", "trap '' TERM; sleep 1000 & echo $! >> " + pids.getFullPathName() + "; wait");
        // Two signals end it at once, or (when the first has been answered before
        // the second comes, as on a busy machine) as one does: either way with
        // 130 and no receiver left, which is what is asserted of them.
        const struct
        {
            std::vector<int> signals;
            bool saysInterrupted;
        } cases[] = {
            { { SIGINT }, true },
            { { SIGTERM }, true },
            { { SIGINT, SIGTERM }, false },
        };
        for (const auto& c : cases)
        {
            pids.deleteFile();
            RenderProcess evaluation ({ "--evaluate", folder.getFullPathName(), "--receiver", "cmd:" + slow.getFullPathName() });
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kSuitePatienceMs;
            while (pidsIn (pids).empty() && evaluation.isRunning() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            ASSERT_FALSE (pidsIn (pids).empty()) << evaluation.output();

            for (auto signal : c.signals)
                evaluation.signal (signal);
            EXPECT_EQ (evaluation.waitForExit (kSuitePatienceMs), render::exitInterrupted) << evaluation.output();
            if (c.saysInterrupted)
            {
                EXPECT_TRUE (evaluation.output().endsWith ("velatone-render: interrupted\n")) << evaluation.output();
            }
            for (auto pid : pidsIn (pids))
                EXPECT_TRUE (endsSoon (pid)) << c.signals.size() << " signals: the receiver's sleep " << pid << " outlived the evaluation";
        }
    }

    TEST_F (SuiteFolderTest, ASignalStopsASuiteBeforeItsManifestWithNoFileHalfWritten)
    {
        const auto suite = folder.getChildFile ("q24");
        RenderProcess writing ({ "--suite", "q24", "-o", suite.getFullPathName() });
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kSuitePatienceMs;
        while (! suite.getChildFile ("none").isDirectory() && writing.isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        writing.signal (SIGINT);
        const auto status = writing.waitForExit (kSuitePatienceMs);
        if (status == 0)
            GTEST_SKIP() << "the suite was written before it could be interrupted";
        EXPECT_EQ (status, render::exitInterrupted) << writing.output();

        EXPECT_FALSE (suite.getChildFile (render::suite::kManifestJson).exists());
        for (const auto& f : suite.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            EXPECT_FALSE (f.getFileName().startsWithChar ('.')) << "a temporary file is left: " << f.getFullPathName();
            EXPECT_TRUE (readWav (f).has_value()) << f.getFullPathName();
        }

        const auto again = runRenderHere ({ "--suite", "q24", "-o", suite.getFullPathName() });
        EXPECT_EQ (again.exitCode, render::exitUsage) << again.output;
        EXPECT_TRUE (again.output.contains ("is not empty: --force writes the suite into it")) << again.output;
    }
} // namespace
} // namespace velatone::test
