#include "hand_overs.h"

namespace velatone
{
void Doorbell::ring() noexcept
{
    if (! rung.exchange (true))
        bell.release();
}

bool Doorbell::waitForRing (int timeoutMs)
{
    if (! bell.try_acquire_for (std::chrono::milliseconds (timeoutMs)))
        return false;

    // Only after the wake-up was taken: the semaphore never counts above one.
    rung.store (false);
    return true;
}
} // namespace velatone
