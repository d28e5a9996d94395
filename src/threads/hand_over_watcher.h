#pragma once

#include "hand_overs.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

namespace velatone
{
/** Carries requests that the audio thread leaves behind to the message thread.

    The audio thread must never post to the message queue (that locks, may
    allocate and makes a system call), so it only leaves its requests in atomics
    and lock-free queues and rings the doorbell. A background thread sleeps
    until the bell rings, looks at the requests through `isPending`, which must
    only read atomics, and posts one update; the message thread then calls
    `deliver`. While nothing happens, nothing wakes: neither this thread nor the
    message thread.

    Its destruction joins the thread as soon as it ends (a juce::Thread polls
    for its end, 2 ms at a time): hosts and tests that make and drop instances
    one after another wait no longer than they must.
*/
class HandOverWatcher : private juce::AsyncUpdater
{
public:
    HandOverWatcher (Doorbell& bell, std::function<bool()> isPendingFn, std::function<void()> deliverFn);
    ~HandOverWatcher() override;

private:
    void run();
    void handleAsyncUpdate() override;

    Doorbell& doorbell;
    std::function<bool()> isPending;
    std::function<void()> deliver;
    std::atomic<bool> stopping { false }; // written by the destructor, read by the thread
    std::thread thread;                   // last: it starts once everything it reads exists
};
} // namespace velatone
