#include "interruption.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace velatone::render
{
namespace
{
    CancelFlag interrupted { false };
    static_assert (CancelFlag::is_always_lock_free, "a signal handler may only touch lock-free atomics");

    /** Room for every file a batch of the most jobs has open at once (an audio
        file, a MIDI file and a state per row), with some to spare. */
    constexpr int kTemporaryFileSlots = 1024;

    enum SlotState : int
    {
        freeSlot,
        filling, // the owner is writing its path: the handler keeps out
        holding, // a path the handler may remove
    };

    struct Slot
    {
        std::atomic<int> state { freeSlot };
        std::array<char, PATH_MAX> path {};
    };
    static_assert (std::atomic<int>::is_always_lock_free);

    std::array<Slot, kTemporaryFileSlots> temporaryFiles;

    /** Room for a process group per job of the most jobs, with some to spare. */
    constexpr int kProcessGroupSlots = 512;
    constexpr pid_t kNoGroup = 0;
    std::array<std::atomic<pid_t>, kProcessGroupSlots> childGroups {};
    static_assert (std::atomic<pid_t>::is_always_lock_free);

    std::atomic<int> childrenStarting { 0 };
    static_assert (std::atomic<int>::is_always_lock_free);

    // How long a second signal waits for a child being started to be registered.
    constexpr int kChildStartWaits = 200;
    constexpr long kChildStartWaitNanoseconds = 1'000'000;

    void endChildGroups() noexcept
    {
        for (int i = 0; i < kChildStartWaits && childrenStarting.load (std::memory_order_acquire) > 0; ++i)
        {
            const timespec step { 0, kChildStartWaitNanoseconds };
            ::nanosleep (&step, nullptr); // safe in a signal handler, unlike a lock
        }
        for (auto& group : childGroups)
            if (const auto g = group.load (std::memory_order_acquire); g != kNoGroup)
                ::kill (-g, SIGKILL);
    }

    void removeTemporaryFiles() noexcept
    {
        for (auto& slot : temporaryFiles)
            if (slot.state.load (std::memory_order_acquire) == holding)
                ::unlink (slot.path.data());
    }

    void onSignal (int)
    {
        if (interrupted.exchange (true))
        {
            endChildGroups();
            removeTemporaryFiles();
            ::_exit (exitInterrupted);
        }
    }
} // namespace

const CancelFlag& interruption() noexcept { return interrupted; }

ScopedInterruptHandler::ScopedInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // Calls that wait on a FIFO or a pipe do it in steps (poll with a timeout)
    // that look at interruption(), so the rest may simply be restarted.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);

    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigaction (SIGPIPE, &ignore, &previousPipe);
}

ScopedInterruptHandler::~ScopedInterruptHandler()
{
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
    sigaction (SIGPIPE, &previousPipe, nullptr);
}

TemporaryFileRegistration::TemporaryFileRegistration (const char* path) noexcept
{
    const auto length = std::strlen (path);
    if (length >= PATH_MAX)
        return;
    for (int i = 0; i < kTemporaryFileSlots; ++i)
    {
        auto expected = (int) freeSlot;
        auto& candidate = temporaryFiles[(size_t) i];
        if (candidate.state.compare_exchange_strong (expected, filling, std::memory_order_acquire))
        {
            std::memcpy (candidate.path.data(), path, length + 1);
            candidate.state.store (holding, std::memory_order_release);
            slot = i;
            return;
        }
    }
}

TemporaryFileRegistration::~TemporaryFileRegistration()
{
    if (slot >= 0)
        temporaryFiles[(size_t) slot].state.store (freeSlot, std::memory_order_release);
}

ProcessGroupRegistration::ProcessGroupRegistration (pid_t group) noexcept
{
    for (int i = 0; i < kProcessGroupSlots; ++i)
    {
        auto expected = kNoGroup;
        if (childGroups[(size_t) i].compare_exchange_strong (expected, group, std::memory_order_acq_rel))
        {
            slot = i;
            return;
        }
    }
}

ProcessGroupRegistration::~ProcessGroupRegistration()
{
    if (slot >= 0)
        childGroups[(size_t) slot].store (kNoGroup, std::memory_order_release);
}

ChildStartGuard::ChildStartGuard() noexcept
{
    sigset_t stopping;
    sigemptyset (&stopping);
    sigaddset (&stopping, SIGINT);
    sigaddset (&stopping, SIGTERM);
    ::pthread_sigmask (SIG_BLOCK, &stopping, &previousMask);
    childrenStarting.fetch_add (1, std::memory_order_acq_rel);
}

ChildStartGuard::~ChildStartGuard()
{
    childrenStarting.fetch_sub (1, std::memory_order_acq_rel);
    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
}
} // namespace velatone::render
