#include "interruption.h"

namespace velatone::render
{
namespace
{
    CancelFlag interrupted { false };
    static_assert (CancelFlag::is_always_lock_free, "a signal handler may only touch lock-free atomics");

    void raiseInterruption (int) { interrupted.store (true); }
} // namespace

const CancelFlag& interruption() noexcept { return interrupted; }

ScopedInterruptHandler::ScopedInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = raiseInterruption;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) (SA_RESETHAND | SA_RESTART);
    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);
}

ScopedInterruptHandler::~ScopedInterruptHandler()
{
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
}
} // namespace velatone::render
