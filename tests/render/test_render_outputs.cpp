// Where velatone-render's outputs land: a device, a FIFO or standard output is
// written as a stream and left what it is, a link is followed, an existing
// file keeps its permissions, a read-only file is left alone, two outputs on
// one file are refused, and no temporary file outlives the process however
// many signals arrive.

#include "render_output.h"
#include "render_test_support.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace velatone::test
{
namespace
{
    // The exit statuses the tests expect. 130 follows the shell's convention of 128 plus the
    // signal number, here SIGINT's 2.
    constexpr int kRefused = 2, kCannotWrite = 4, kInterrupted = 130;
    // 200 ms at 8000 Hz are 1600 samples of 2 bytes, so the three keys make 9600 bytes. A raw
    // render has no header, so a stream must carry exactly this many.
    constexpr juce::int64 kRawBytesOf123 = 3 * 1600 * 2; // three keys of 200 ms at 8000 Hz, 16-bit
    constexpr int kPatienceMs = 60000;

    // Uses lstat, so a symbolic link is reported as a link and not as the file behind it. A
    // failure gives 0, which matches none of the S_IF types, so a target that has vanished fails
    // the type check.
    mode_t modeOf (const juce::File& f)
    {
        struct stat info
        {
        };
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
    }

    /** Reads a FIFO to its end on a thread of its own, as a player on the other
        end would, giving up after a while rather than hanging the test. */
    class FifoReader
    {
    public:
        // O_NONBLOCK lets the open return before there is a writer. The read end is therefore open
        // once the constructor returns, and a render started afterwards finds a reader. A failed
        // open leaves -1, which the thread takes as nothing to read.
        explicit FifoReader (const juce::File& fifo)
            : descriptor (::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK))
            , thread ([this]
                      { readToTheEnd(); })
        {
        }
        ~FifoReader()
        {
            if (thread.joinable())
                thread.join();
        }

        // Joining first makes `bytes` final and readable without a lock. Call it once only, since
        // a joined thread cannot be joined again; the destructor checks for that.
        juce::int64 bytesRead()
        {
            thread.join();
            return bytes;
        }

    private:
        void readToTheEnd()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kPatienceMs;
            char buffer[4096];
            // On a non-blocking FIFO, read gives 0 both before a writer has come and after the
            // last one has gone. EAGAIN means that a writer is there but the pipe is empty. Only a
            // 0 that follows data or EAGAIN is therefore the end of the stream.
            auto seenWriter = false;
            while (descriptor >= 0 && juce::Time::getMillisecondCounter() < deadline)
            {
                const auto n = ::read (descriptor, buffer, sizeof (buffer));
                if (n > 0)
                    bytes += n;
                if (n > 0 || (n < 0 && errno == EAGAIN))
                    seenWriter = true;
                if (n == 0 && seenWriter)
                    break; // the writer has closed its end
                if (n <= 0)
                    juce::Thread::sleep (1);
            }
            // Also reached when the deadline passes. Closing the read end makes a writer that is
            // still blocked fail instead of waiting for ever.
            if (descriptor >= 0)
                ::close (descriptor);
        }

        // The members are initialised in this order, and the thread uses the other two as soon as
        // it starts, so it must stay last.
        int descriptor;
        juce::int64 bytes = 0;
        std::thread thread;
    };

    // What stands at the output path before the render starts.
    enum class Made
    {
        nullDevice,
        fifo,
        link,
        privateFile,
        readOnlyFile,
    };

    // One kind of target and what must be true of it afterwards. Each row expects the type it
    // started with: an output that was renamed over a FIFO or a link would show up as S_IFREG.
    struct OutputCase
    {
        const char* name;
        Made made;
        juce::StringArray extraArgs;
        int exitCode;
        mode_t typeAfter;        // S_IFCHR, S_IFIFO, S_IFLNK or S_IFREG
        mode_t permissionsAfter; // 0: not checked
        bool holdsTheRender;     // the target (or the link's file) is the new WAV file
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // bytes of the struct.
    void PrintTo (const OutputCase& c, std::ostream* os) { *os << c.name; }

    class RenderOutputs : public RenderFolderTest
        , public ::testing::WithParamInterface<OutputCase>
    {
    };

    TEST_P (RenderOutputs, LandWhereTheUserMeantAndLeaveTheRestAlone)
    {
        const auto& c = GetParam();
        const auto target = folder.getChildFile ("out");
        const auto linked = folder.getChildFile ("linked.wav");
        const auto path = target.getFullPathName().toStdString();
        switch (c.made)
        {
            case Made::nullDevice:
                // The node is made in the test's own folder, so a render that replaced its target
                // would not harm the system's /dev/null. Device 1, 3 is the null device on Linux.
                if (::geteuid() != 0)
                    GTEST_SKIP() << "making a device node needs root";
                ASSERT_EQ (::mknod (path.c_str(), S_IFCHR | 0666, makedev (1, 3)), 0);
                break;
            case Made::fifo:
                ASSERT_EQ (::mkfifo (path.c_str(), 0644), 0);
                break;
            case Made::link:
                ASSERT_TRUE (linked.replaceWithText ("old"));
                // The link's text is relative, so it resolves against the folder that holds the
                // link, whatever the current folder is.
                ASSERT_EQ (::symlink ("linked.wav", path.c_str()), 0);
                break;
            case Made::privateFile:
            case Made::readOnlyFile:
                ASSERT_TRUE (target.replaceWithText ("old"));
                // chmod sets the exact mode, where a mode given at creation would be cut by the
                // umask. The 0444 case needs the program to heed the file's own mode: renaming a
                // new file over it asks for write permission on the folder only.
                ASSERT_EQ (::chmod (path.c_str(), c.made == Made::privateFile ? 0600 : 0444), 0);
                break;
        }

        // Built in place because its thread holds `this`, and before the render because opening a
        // FIFO for writing normally waits for a reader. It is left out of the refused case, where
        // no writer ever comes and the reader would run to its 60 s deadline.
        std::optional<FifoReader> reader;
        if (c.made == Made::fifo && c.exitCode == 0)
            reader.emplace (target);

        juce::StringArray args { "-n", "123", "-o", target.getFullPathName() };
        args.addArray (c.extraArgs);
        const auto run = runRender (args);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ (modeOf (target) & S_IFMT, c.typeAfter);
        if (c.permissionsAfter != 0)
            EXPECT_EQ (modeOf (target) & 07777, c.permissionsAfter);
        // The render has exited by now, so its end of the FIFO is closed and the join ends as soon
        // as the rest has been read.
        if (reader)
            EXPECT_EQ (reader->bytesRead(), kRawBytesOf123);

        const auto written = c.made == Made::link ? linked : target;
        // A target that was refused must still hold the "old" it was given. FIFOs and devices are
        // left out, as they hold no contents to compare, and opening a FIFO again would wait for a
        // writer.
        if (c.holdsTheRender)
            EXPECT_TRUE (readWav (written).has_value());
        else if (c.made != Made::fifo && c.made != Made::nullDevice)
            EXPECT_EQ (written.loadFileAsString(), "old");

        // Nothing else in the folder: no temporary file left beside the target.
        auto names = fileNames();
        names.removeString ("out");
        names.removeString ("linked.wav");
        EXPECT_TRUE (names.isEmpty()) << names.joinIntoString (", ");
    }

    INSTANTIATE_TEST_SUITE_P (
        Targets,
        RenderOutputs,
        ::testing::Values (OutputCase { "nullDevice", Made::nullDevice, { "--verify" }, 0, S_IFCHR, 0, false },
                           OutputCase { "fifoRaw", Made::fifo, { "--format", "raw" }, 0, S_IFIFO, 0644, false },
                           // Refused before the FIFO is opened, so no reader is needed to end it.
                           OutputCase { "fifoWav", Made::fifo, {}, kCannotWrite, S_IFIFO, 0644, false },
                           OutputCase { "link", Made::link, {}, 0, S_IFLNK, 0, true },
                           OutputCase { "privateFileKeepsItsMode", Made::privateFile, {}, 0, S_IFREG, 0600, true },
                           OutputCase { "readOnlyFileIsLeft", Made::readOnlyFile, {}, kCannotWrite, S_IFREG, 0444, false }),
        [] (const auto& row)
        { return std::string (row.param.name); });

    struct SameFileCase
    {
        const char* name;
        juce::StringArray args; // "@" stands for the test's folder
    };

    void PrintTo (const SameFileCase& c, std::ostream* os) { *os << c.name; }

    class RenderSameFile : public RenderFolderTest
        , public ::testing::WithParamInterface<SameFileCase>
    {
    };

    TEST_P (RenderSameFile, IsRefusedBeforeAnythingIsWritten)
    {
        // The link dangles, because a.wav does not exist yet. Outputs must be recognised as the
        // same file from their paths alone, before either has been created.
        ASSERT_EQ (::symlink ("a.wav", path ("link.wav").toRawUTF8()), 0);
        juce::StringArray args { "-n", "123" };
        // The cases are built before any test has its folder, so the path can only be filled in
        // here.
        for (const auto& a : GetParam().args)
            args.add (a.replace ("@", folder.getFullPathName()));

        const auto run = runRender (args);

        EXPECT_EQ (run.exitCode, kRefused) << run.output;
        EXPECT_TRUE (run.output.contains ("name the same file")) << run.output;
        // Only the link is left, so neither output was created, not even for a moment that left a
        // file behind.
        EXPECT_EQ (fileNames(), juce::StringArray ({ "link.wav" }));
    }

    INSTANTIATE_TEST_SUITE_P (
        Paths,
        RenderSameFile,
        ::testing::Values (SameFileCase { "audioAndMidi", { "-o", "@/a.wav", "--midi-out", "@/./a.wav" } },
                           SameFileCase { "audioAndSavedState", { "--save-state", "@/a.wav", "-o", "@/a.wav" } },
                           SameFileCase { "throughALink", { "-o", "@/link.wav", "--midi-out", "@/a.wav" } }),
        [] (const auto& row)
        { return std::string (row.param.name); });

    // The first run makes a real state file, so the second is refused for the clash of paths and
    // not for a state it cannot read. Comparing the text shows that the refusal came before any
    // write.
    TEST_F (RenderFolderTest, AStateIsNotOverwrittenByTheRenderThatReadsIt)
    {
        ASSERT_EQ (runRender ({ "-n", "1", "--save-state", path ("s.state") }).exitCode, 0);
        const auto before = folder.getChildFile ("s.state").loadFileAsString();

        const auto run = runRender ({ "-n", "123", "--state", path ("s.state"), "-o", path ("s.state") });

        EXPECT_EQ (run.exitCode, kRefused) << run.output;
        EXPECT_EQ (folder.getChildFile ("s.state").loadFileAsString(), before);
    }

    /** Runs the test with the current folder set to `folder`, for relative paths. */
    struct InFolder
    {
        // `previous` has its default initialiser, which runs before this body, so it already holds
        // the old folder when the current one changes.
        explicit InFolder (const juce::File& f) { f.setAsCurrentWorkingDirectory(); }
        // The current folder belongs to the whole process, so without this later tests would run
        // in a folder that is not theirs.
        ~InFolder() { previous.setAsCurrentWorkingDirectory(); }
        juce::File previous = juce::File::getCurrentWorkingDirectory();
    };

    TEST_F (RenderFolderTest, ATildeIsANameNotTheHomeFolder)
    {
        // It needs a name: an unnamed temporary would be destroyed at the end of this line and put
        // the old folder back.
        const InFolder here (folder);
        // juce::File takes a leading "~" for the home folder too, so the test spells the path out.
        const juce::File tilde (folder.getFullPathName() + "/~");
        ASSERT_TRUE (tilde.createDirectory());

        const auto run = runRender ({ "-n", "1", "-o", "~/t.wav" });

        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (readWav (tilde.getChildFile ("t.wav")).has_value());
    }

    // Runs `command` in bash, since pipefail is not in every sh. Without pipefail, `render | cat`
    // would report cat's 0 and hide the render's 4. Each ' becomes '\'' to survive the outer
    // quotes, so 'out' is passed as '\''out'\''. A shell that did not exit normally gives -1,
    // which no test expects.
    int shellStatus (const juce::String& command)
    {
        const auto raw = std::system (("bash -c 'set -o pipefail; " + command.replace ("'", "'\\''") + "'").toRawUTF8());
        return WIFEXITED (raw) ? WEXITSTATUS (raw) : -1;
    }

    TEST_F (RenderFolderTest, StandardOutputTakesARawRenderAndTheReportGoesToStandardError)
    {
        const auto render = "'" + juce::String (VELATONE_RENDER_EXECUTABLE) + "'";

        // Any report text on standard output would pass through the pipe into `out` and make it
        // longer than the 9600 bytes checked below.
        ASSERT_EQ (shellStatus (render + " -n 123 -o - --format raw --verify 2>'" + path ("err") + "' | cat > '" + path ("out") + "'"), 0);

        EXPECT_EQ (folder.getChildFile ("out").getSize(), kRawBytesOf123);
        EXPECT_TRUE (folder.getChildFile ("err").loadFileAsString().contains ("verify: ok"));
    }

    TEST_F (RenderFolderTest, AWavFileOnStandardOutputAfterOtherOutputIsFinishedInItsOwnPlace)
    {
        const auto render = "'" + juce::String (VELATONE_RENDER_EXECUTABLE) + "'";
        // The reference for the comparison below, which relies on two renders with the same
        // arguments giving the same bytes.
        ASSERT_EQ (shellStatus (render + " -n 123 -o '" + path ("alone.wav") + "'"), 0);

        // The header is finished where this output starts, not at the file's start.
        ASSERT_EQ (shellStatus ("(printf HEAD; " + render + " -n 123 -o -) > '" + path ("after.out") + "'"), 0);
        juce::MemoryBlock after, alone;
        ASSERT_TRUE (folder.getChildFile ("after.out").loadFileAsData (after));
        ASSERT_TRUE (folder.getChildFile ("alone.wav").loadFileAsData (alone));
        // printf and the render share one open file and its position, so the render starts at byte
        // 4. A header patched at byte 0 would overwrite HEAD and leave its own sizes unfinished.
        ASSERT_EQ (after.getSize(), alone.getSize() + 4);
        EXPECT_EQ (std::memcmp (after.begin(), "HEAD", 4), 0);
        EXPECT_EQ (std::memcmp (after.begin() + 4, alone.begin(), alone.getSize()), 0);

        // Appended, every write lands at the end: a WAV header cannot be finished.
        EXPECT_EQ (shellStatus (render + " -n 123 -o - >> '" + path ("after.out") + "' 2>/dev/null"), kCannotWrite);
    }

    TEST_F (RenderFolderTest, AWavFileIsRefusedOnAPipeAndAFailedReportIsAFailure)
    {
        const auto render = "'" + juce::String (VELATONE_RENDER_EXECUTABLE) + "'";

        // A pipe cannot seek, so the sizes in a WAV header could not be filled in at the end.
        EXPECT_EQ (shellStatus (render + " -n 123 -o - 2>/dev/null | cat > /dev/null"), kCannotWrite);
        // Every write to /dev/full fails with "no space left", so the digits may verify but the
        // report cannot be delivered.
        EXPECT_EQ (shellStatus (render + " -n 123 --verify > /dev/full 2>/dev/null"), kCannotWrite);
    }

    // 2000 keys of 200 ms are 400 s of sound, about 154 MB as 48 kHz stereo float, which gives the
    // signals time to arrive during the write.
    TEST_F (RenderFolderTest, TwoQuickSignalsLeaveNoTemporaryFile)
    {
        // Long enough to be caught while its file is being written.
        RenderProcess render ({ "-n", juce::String::repeatedString ("1234567890", 200), "--encoding", "float", "-o", path ("long.wav") });

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kPatienceMs;
        // The folder starts empty, so the first name to appear shows that the output has been
        // opened. The loop also ends if the process exits or the deadline passes, and the checks
        // below tell these apart.
        while (fileNames().isEmpty() && render.isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        if (! render.isRunning() && render.waitForExit (0) == 0)
            GTEST_SKIP() << "the render was done before it could be interrupted";
        ASSERT_FALSE (fileNames().isEmpty()) << render.output();

        render.signal (SIGINT);
        // A short pause, so that the second signal tends to arrive while the first is still being
        // handled.
        juce::Thread::sleep (2);
        render.signal (SIGTERM);

        // The status stays that of SIGINT, the first signal; SIGTERM's would be 143.
        EXPECT_EQ (render.waitForExit (kPatienceMs), kInterrupted) << render.output();
        EXPECT_TRUE (fileNames().isEmpty()) << fileNames().joinIntoString (", ");
    }

    /** The first four bytes of a file. */
    std::string chunkIdOf (const juce::File& f)
    {
        // Zeroed, so a file shorter than four bytes gives NULs that match neither "RF64" nor
        // "RIFF".
        char id[4] = {};
        juce::FileInputStream in (f);
        in.read (id, sizeof (id));
        return std::string (id, sizeof (id));
    }

    TEST_F (RenderFolderTest, AWavFileThatWouldPassFourGigabytesIsRf64AndASmallerOneIsNot)
    {
        // 24-bit stereo: 6 bytes a frame, so 716 million frames pass 4 GiB. Only
        // the header counts the frames ahead; the test writes one block.
        constexpr juce::int64 kFramesOverTheLimit = 716'000'000, kFramesUnder = 715'000'000;
        const render::OutputFormat pcm24 { render::Container::wav, render::Encoding::pcm24 };
        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        block.setSample (0, 0, 0.5f);

        for (const auto frames : { kFramesOverTheLimit, kFramesUnder })
        {
            const auto file = folder.getChildFile (juce::String (frames) + ".wav");
            render::AudioFileOutput out (file, pcm24, 48000.0, 2, frames);
            out.write (block, block.getNumSamples());
            // `out` is still alive when the file is read back below, so commit itself must have
            // finished the header and put the file in place.
            out.commit();

            EXPECT_EQ (out.isRf64(), frames == kFramesOverTheLimit);
            EXPECT_EQ (chunkIdOf (file), frames == kFramesOverTheLimit ? "RF64" : "RIFF");
            SF_INFO info {};
            auto* reread = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
            ASSERT_NE (reread, nullptr) << sf_strerror (nullptr);
            // The announced count only picks the container. The finished header must give the 480
            // frames really written, not the 716 million announced.
            EXPECT_EQ (info.frames, block.getNumSamples());
            sf_close (reread);
        }
    }
} // namespace
} // namespace velatone::test
