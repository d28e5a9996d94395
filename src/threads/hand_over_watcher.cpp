#include "hand_over_watcher.h"

namespace velatone
{
namespace
{
    // Every ring wakes the thread; this only bounds how long a request that
    // someone left without ringing could wait.
    constexpr int kLongestSleepMs = 500;
} // namespace

HandOverWatcher::HandOverWatcher (Doorbell& bell, std::function<bool()> isPendingFn, std::function<void()> deliverFn)
    : doorbell (bell)
    , isPending (std::move (isPendingFn))
    , deliver (std::move (deliverFn))
    , thread ([this]
              { run(); })
{
}

HandOverWatcher::~HandOverWatcher()
{
    stopping.store (true);
    doorbell.ring();
    thread.join();
    cancelPendingUpdate();
}

void HandOverWatcher::run()
{
    juce::Thread::setCurrentThreadName ("Hand-over");
    while (! stopping.load())
    {
        doorbell.waitForRing (kLongestSleepMs);

        if (! stopping.load() && isPending() && ! isUpdatePending())
            triggerAsyncUpdate();
    }
}

void HandOverWatcher::handleAsyncUpdate() { deliver(); }
} // namespace velatone
