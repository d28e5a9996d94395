#include "hand_over_watcher.h"

namespace velatone
{
namespace
{
    constexpr int kStopTimeoutMs = 1000;
    // Every ring wakes the thread; this only bounds how long a request that
    // someone left without ringing could wait.
    constexpr int kLongestSleepMs = 500;
} // namespace

HandOverWatcher::HandOverWatcher (Doorbell& bell, std::function<bool()> isPendingFn, std::function<void()> deliverFn)
    : juce::Thread ("Hand-over")
    , doorbell (bell)
    , isPending (std::move (isPendingFn))
    , deliver (std::move (deliverFn))
{
    startThread();
}

HandOverWatcher::~HandOverWatcher()
{
    signalThreadShouldExit();
    doorbell.ring();
    stopThread (kStopTimeoutMs);
    cancelPendingUpdate();
}

void HandOverWatcher::run()
{
    while (! threadShouldExit())
    {
        doorbell.waitForRing (kLongestSleepMs);

        if (! threadShouldExit() && isPending() && ! isUpdatePending())
            triggerAsyncUpdate();
    }
}

void HandOverWatcher::handleAsyncUpdate() { deliver(); }
} // namespace velatone
