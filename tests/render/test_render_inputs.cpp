// What velatone-render reads: regular files only and within their limits, so
// that /dev/zero, a FIFO or a huge file is refused at once, and a signal stops
// it while it reads and checks a large batch.

#include "files/input_file.h"
#include "render_options.h"
#include "render_test_support.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::test
{
namespace
{

    enum class Input
    {
        zeroDevice,   // /dev/zero: endless
        fifo,         // nobody writes it: a read would wait for ever
        pastTheLimit, // a sparse file one byte past the limit
        nulInACell,
    };

    struct InputCase
    {
        const char* name;
        bool batch; // the batch file, or the state file
        Input input;
        int exitCode;
        const char* message;
    };

    void PrintTo (const InputCase& c, std::ostream* os) { *os << c.name; }

    class RenderInputs : public RenderFolderTest
        , public ::testing::WithParamInterface<InputCase>
    {
    };

    TEST_P (RenderInputs, AreRefusedAtOnceWithTheirReason)
    {
        const auto& c = GetParam();
        auto file = folder.getChildFile ("input");
        switch (c.input)
        {
            case Input::zeroDevice:
                file = juce::File ("/dev/zero");
                break;
            case Input::fifo:
                ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
                break;
            case Input::pastTheLimit:
                ASSERT_TRUE (file.create());
                ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (c.batch ? render::kMaxBatchFileBytes : render::kMaxStateFileBytes) + 1), 0);
                break;
            case Input::nulInACell:
                ASSERT_TRUE (file.replaceWithData ("number,output\n1,a\0b.wav\n", 24));
                break;
        }

        const auto run = c.batch ? runRender ({ "--batch", file.getFullPathName() })
                                 : runRender ({ "-n", "1", "--state", file.getFullPathName(), "-o", path ("a.wav") });

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (folder.getChildFile ("a.wav").exists());
    }

    INSTANTIATE_TEST_SUITE_P (
        Hostile,
        RenderInputs,
        ::testing::Values (InputCase { "batchFromDevZero", true, Input::zeroDevice, render::exitInput, "only a regular file is read" },
                           InputCase { "stateFromDevZero", false, Input::zeroDevice, render::exitInput, "only a regular file is read" },
                           InputCase { "batchFromAFifo", true, Input::fifo, render::exitInput, "only a regular file is read" },
                           InputCase { "stateFromAFifo", false, Input::fifo, render::exitInput, "only a regular file is read" },
                           InputCase { "batchPastItsLimit", true, Input::pastTheLimit, render::exitInput, "is larger than the limit of 256 MiB" },
                           InputCase { "statePastItsLimit", false, Input::pastTheLimit, render::exitInput, "is larger than the limit of 4 MiB" },
                           InputCase { "nulInABatchCell", true, Input::nulInACell, render::exitUsage, "input:2: a NUL byte" }),
        [] (const auto& row)
        { return std::string (row.param.name); });

    TEST_F (RenderFolderTest, ASignalStopsTheCheckOfALargeBatch)
    {
        // Rows enough that checking them takes a while on any machine; if the
        // check is done first the signal stops the renders instead, as well.
        constexpr int kRows = 300000;
        std::string csv = "number,output,tone-ms\n";
        for (int i = 0; i < kRows; ++i)
            csv += std::to_string (i) + ",row" + std::to_string (i) + ".wav,60\n";
        ASSERT_TRUE (folder.getChildFile ("batch.csv").replaceWithData (csv.data(), csv.size()));

        RenderProcess render ({ "--batch", path ("batch.csv"), "--jobs", "2" });
        juce::Thread::sleep (300);
        ASSERT_TRUE (render.isRunning()) << render.output();
        render.signal (SIGINT);

        // Within a second of the signal, however busy the machine: the check
        // looks at the flag every thousand rows.
        constexpr int kPatienceMs = 60000;
        const auto signalled = juce::Time::getMillisecondCounter();
        EXPECT_EQ (render.waitForExit (kPatienceMs), render::exitInterrupted) << render.output();
        const auto tookMs = juce::Time::getMillisecondCounter() - signalled;
        RecordProperty ("stoppedAfterMs", (int) tookMs);
        EXPECT_TRUE (render.output().contains ("velatone-render: interrupted")) << render.output();

        // Finished rows may keep their files; nothing half written is left.
        for (const auto& name : fileNames())
            EXPECT_FALSE (name.startsWithChar ('.')) << name << " is left over";
    }
    TEST_F (RenderFolderTest, MessagesShowAValueEscapedAndCut)
    {
        const auto run = runRender ({ "-n", "1", "--mode", "\x1b[2J" + juce::String::repeatedString ("x", 100000), "-o", path ("a.wav") });

        EXPECT_EQ (run.exitCode, render::exitUsage);
        EXPECT_TRUE (run.output.contains ("--mode \\x1b[2Jxxx")) << run.output;
        EXPECT_FALSE (run.output.containsChar ('\x1b'));
        EXPECT_LT (run.output.length(), 400) << "the value is cut";
    }
} // namespace
} // namespace velatone::test
