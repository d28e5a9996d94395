#pragma once

#include "render_app.h"

#include <csignal>

namespace velatone::render
{
/** Raised by SIGINT or SIGTERM while a ScopedInterruptHandler lives; renders
    that watch it stop at their next block. */
const CancelFlag& interruption() noexcept;

/** Lets SIGINT and SIGTERM stop the renders instead of killing the process
    half way through a file: the handler only raises interruption(), which is
    all a signal handler may safely do, and the renders stop and clean up on
    their own threads. A second signal kills the process as usual, for a user
    who will not wait. The previous handlers come back on destruction. */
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
    }, previousTerminate {};
};
} // namespace velatone::render
