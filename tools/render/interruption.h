#pragma once

#include "render_app.h"

#include <csignal>
#include <sys/types.h>

namespace velatone::render
{
/** Raised by SIGINT or SIGTERM while a ScopedInterruptHandler lives; renders
    that watch it stop at their next block. */
const CancelFlag& interruption() noexcept;

/** Lets SIGINT and SIGTERM stop the renders instead of killing the process
    half way through a file: the first signal only raises interruption(), which
    is all a signal handler may safely do, and the renders stop and clean up on
    their own threads. A second signal ends the process at once, for a user who
    will not wait, but first removes every temporary file that is registered
    (unlink() is safe in a signal handler), so that none outlives the process.
    It also sends SIGKILL to every child process group that is registered, so
    that no program the renderer started outlives it either.
    SIGPIPE is ignored meanwhile: a closed pipe becomes a write error that the
    renderer reports and cleans up after, not a death with files half written.
    The previous handlers come back on destruction. */
class ScopedInterruptHandler
{
public:
    ScopedInterruptHandler();
    ~ScopedInterruptHandler();

    ScopedInterruptHandler (const ScopedInterruptHandler&) = delete;
    ScopedInterruptHandler& operator= (const ScopedInterruptHandler&) = delete;

private:
    struct sigaction previousInterrupt
    {
    }, previousTerminate {}, previousPipe {};
};

/** A temporary file that a second signal removes before the process ends. It
    is registered for the registration's lifetime; the owner removes the file
    itself in every other case. Registering never allocates or blocks, so any
    thread may do it; when every slot is taken (more files open at once than
    any batch opens) the file is simply not covered. */
class TemporaryFileRegistration
{
public:
    explicit TemporaryFileRegistration (const char* path) noexcept;
    ~TemporaryFileRegistration();

    TemporaryFileRegistration (const TemporaryFileRegistration&) = delete;
    TemporaryFileRegistration& operator= (const TemporaryFileRegistration&) = delete;

private:
    int slot = -1;
};

/** A child's process group that a second signal ends (SIGKILL) before the
    process ends. The owner keeps the group's leader unreaped while the
    registration lives, so that its ID cannot pass to another group; like a
    temporary file's, registering never allocates or blocks, and a group
    beyond the last free slot is simply not covered. */
class ProcessGroupRegistration
{
public:
    explicit ProcessGroupRegistration (pid_t group) noexcept;
    ~ProcessGroupRegistration();

    ProcessGroupRegistration (const ProcessGroupRegistration&) = delete;
    ProcessGroupRegistration& operator= (const ProcessGroupRegistration&) = delete;

private:
    int slot = -1;
};

/** Held while a child process is started and its group registered, the one
    moment when a group exists that a second signal would not find. It keeps
    SIGINT and SIGTERM off this thread meanwhile, so that the handler runs on
    another, which waits (a little, never for long) until no thread holds one
    before it ends the registered groups. */
class ChildStartGuard
{
public:
    ChildStartGuard() noexcept;
    ~ChildStartGuard();

    ChildStartGuard (const ChildStartGuard&) = delete;
    ChildStartGuard& operator= (const ChildStartGuard&) = delete;

private:
    sigset_t previousMask {};
};
} // namespace velatone::render
