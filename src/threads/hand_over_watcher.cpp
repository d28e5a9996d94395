#include "hand_over_watcher.h"

namespace velatone
{
namespace
{
    constexpr int kStopTimeoutMs = 1000;
}

HandOverWatcher::HandOverWatcher (std::function<bool()> isPendingFn, std::function<void()> deliverFn, int intervalMs)
    : juce::Thread ("Hand-over")
    , isPending (std::move (isPendingFn))
    , deliver (std::move (deliverFn))
    , interval (intervalMs)
{
    startThread();
}

HandOverWatcher::~HandOverWatcher()
{
    signalThreadShouldExit();
    notify();
    stopThread (kStopTimeoutMs);
    cancelPendingUpdate();
}

void HandOverWatcher::run()
{
    while (! threadShouldExit())
    {
        if (isPending() && ! isUpdatePending())
            triggerAsyncUpdate();
        wait (interval);
    }
}

void HandOverWatcher::handleAsyncUpdate() { deliver(); }
} // namespace velatone
