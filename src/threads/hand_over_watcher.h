#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velatone
{
/** Carries requests that the audio thread leaves behind to the message thread.

    The audio thread must never post to the message queue (that locks, may
    allocate and makes a system call), so it only leaves its requests in atomics
    and lock-free queues. A background thread looks at them every few
    milliseconds through `isPending`, which must only read atomics; when
    something waits it posts one update, and the message thread calls `deliver`.
    While nothing waits, nothing is posted and the message thread sleeps.
*/
class HandOverWatcher : private juce::Thread
    , private juce::AsyncUpdater
{
public:
    HandOverWatcher (std::function<bool()> isPendingFn, std::function<void()> deliverFn, int intervalMs);
    ~HandOverWatcher() override;

private:
    void run() override;
    void handleAsyncUpdate() override;

    std::function<bool()> isPending;
    std::function<void()> deliver;
    const int interval;
};
} // namespace velatone
