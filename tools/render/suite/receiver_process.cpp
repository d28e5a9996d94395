#include "receiver_process.h"

#include "argument_vector.h"
#include "files/input_file.h"
#include "interruption.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velatone::render::suite
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Between two looks at the cancel flag and at whether the program has
    // exited while something it started still holds its output open.
    constexpr int kPollSliceMs = 20;
    // How long a program may take to end on SIGTERM before its group gets SIGKILL.
    constexpr auto kTerminationGrace = std::chrono::milliseconds (300);
    // What one read takes of the output.
    constexpr size_t kReadPieceBytes = 16u << 10;

    struct Descriptor
    {
        Descriptor() = default;
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
        ~Descriptor() { reset(); }
        void reset()
        {
            if (fd >= 0)
                ::close (fd);
            fd = -1;
        }
        int fd = -1;
    };

    /** How the program ended, once it has: looked at without reaping it, so
        that its process ID, which is its group's, stays taken while the
        group is signalled. */
    std::optional<siginfo_t> endedWithoutReaping (pid_t pid)
    {
        siginfo_t info {};
        if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return info;
        return std::nullopt;
    }

    /** The renderer's environment with each of `settings` ("NAME=VALUE") in place of any of the same name. */
    juce::StringArray environmentWith (const juce::StringArray& settings)
    {
        juce::StringArray variables;
        for (auto** v = environ; *v != nullptr; ++v)
        {
            const auto variable = juce::String::fromUTF8 (*v);
            const auto name = variable.upToFirstOccurrenceOf ("=", true, false);
            if (! std::any_of (settings.begin(), settings.end(), [&] (const juce::String& s)
                               { return s.startsWith (name); }))
                variables.add (variable);
        }
        variables.addArray (settings);
        return variables;
    }

    std::optional<pid_t> spawnInItsOwnGroup (const juce::StringArray& args, const juce::StringArray& environment, int outputEnd, juce::String& error)
    {
        const ArgumentVector argv (args);
        const ArgumentVector envp (environmentWith (environment));

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, outputEnd, STDOUT_FILENO);

        // The renderer ignores SIGPIPE, which a program would inherit: a
        // receiver that is a shell pipeline needs it back to end as usual.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults, none;
        sigemptyset (&defaults);
        for (auto s : { SIGPIPE, SIGINT, SIGTERM })
            sigaddset (&defaults, s);
        sigemptyset (&none);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        pid_t pid = 0;
        const auto spawned = posix_spawnp (&pid, argv.program(), &actions, &attributes, argv.argv(), envp.argv());
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        if (spawned != 0)
        {
            error = "the command could not be started: " + juce::String (std::strerror (spawned));
            return std::nullopt;
        }
        return pid;
    }

    /** The standard output of a program, of which the first
        kMaxReceiverOutputBytes are kept and the rest counted. */
    class CaughtOutput
    {
    public:
        explicit CaughtOutput (int readEnd)
            : fd (readEnd)
        {
        }

        bool isOpen() const noexcept { return open; }
        size_t printedBytes() const noexcept { return printed; }
        std::string& kept() noexcept { return output; }

        /** Waits up to `timeoutMs` for output and takes what is there. */
        void take (int timeoutMs)
        {
            pollfd readable { fd, POLLIN, 0 };
            if (::poll (&readable, 1, timeoutMs) <= 0)
                return;
            const auto n = ::read (fd, piece.data(), piece.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                return;
            if (n <= 0)
            {
                open = false;
                return;
            }
            printed += (size_t) n;
            if (output.size() < kMaxReceiverOutputBytes)
                output.append (piece.data(), std::min ((size_t) n, kMaxReceiverOutputBytes - output.size()));
        }

    private:
        int fd;
        bool open = true;
        size_t printed = 0;
        std::string output;
        std::array<char, kReadPieceBytes> piece {};
    };

    /** Ends the program's group: SIGTERM first while the program itself
        still runs, SIGKILL for whatever is left. The program is not reaped. */
    void endGroup (pid_t pid, bool programEnded)
    {
        if (! programEnded)
        {
            ::kill (-pid, SIGTERM);
            const auto graceEnds = Clock::now() + kTerminationGrace;
            while (! endedWithoutReaping (pid) && Clock::now() < graceEnds)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        ::kill (-pid, SIGKILL);
    }
} // namespace

ProgramRun runReceiverProgram (const juce::StringArray& args, const ProgramLimits& limits, const juce::StringArray& environment)
{
    ProgramRun run;
    Descriptor readEnd, writeEnd;
    if (int ends[2]; ::pipe2 (ends, O_CLOEXEC) == 0)
    {
        readEnd.fd = ends[0];
        writeEnd.fd = ends[1];
    }
    else
    {
        run.error = "no pipe for the command: " + juce::String (std::strerror (errno));
        return run;
    }

    const auto started = Clock::now();
    std::optional<pid_t> pid;
    std::optional<ProcessGroupRegistration> registration;
    {
        // A second signal ends the renderer at once; it takes the group with
        // it, once the group is registered, which the guard waits for.
        const ChildStartGuard starting;
        if (limits.cancel == nullptr || ! limits.cancel->load())
            pid = spawnInItsOwnGroup (args, environment, writeEnd.fd, run.error);
        if (pid)
            registration.emplace (*pid);
    }
    writeEnd.reset();
    if (! pid)
    {
        if (run.error.isEmpty())
            run.error = "interrupted";
        run.interrupted = run.error == "interrupted";
        return run;
    }

    CaughtOutput output (readEnd.fd);
    std::optional<siginfo_t> ended;
    auto timedOut = false;
    {
        const auto deadline = started + limits.timeout;
        for (;;)
        {
            if (limits.cancel != nullptr && limits.cancel->load())
            {
                run.interrupted = true;
                break;
            }
            if (! ended)
                ended = endedWithoutReaping (*pid);
            // Ended with its output read to the end, or with something it
            // started holding the output open, which the group's end closes.
            if (ended)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            if (left <= 0)
            {
                timedOut = true;
                break;
            }
            const auto slice = (int) std::min<long long> (left, kPollSliceMs);
            if (output.isOpen())
                output.take (slice);
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (std::min (slice, 1)));
        }

        endGroup (*pid, ended.has_value());

        // What the program printed before it ended is still in the pipe;
        // with its group gone, the pipe ends soon after.
        const auto drainEnds = Clock::now() + kTerminationGrace;
        while (output.isOpen() && Clock::now() < drainEnds)
            output.take (kPollSliceMs);
        registration.reset();
    }

    int status = 0;
    while (::waitpid (*pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (limits.timeout).count();
    if (run.interrupted)
        run.error = "interrupted";
    else if (timedOut)
        run.error = "the command did not finish within " + juce::String (seconds) + " s";
    else if (output.printedBytes() > kMaxReceiverOutputBytes)
        run.error = "the command printed more than " + describeBytes (kMaxReceiverOutputBytes) + " (" + juce::String (output.printedBytes()) + " bytes)";
    else if (WIFSIGNALED (status))
        run.error = "the command was ended by signal " + juce::String (WTERMSIG (status));
    else if (WEXITSTATUS (status) != 0)
        run.error = "the command ended with status " + juce::String (WEXITSTATUS (status));
    run.output = std::move (output.kept());
    return run;
}
} // namespace velatone::render::suite
