#pragma once

#include "hand_overs.h"

#include <juce_events/juce_events.h>

#include <functional>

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
*/
class HandOverWatcher : private juce::Thread
    , private juce::AsyncUpdater
{
public:
    HandOverWatcher (Doorbell& bell, std::function<bool()> isPendingFn, std::function<void()> deliverFn);
    ~HandOverWatcher() override;

private:
    void run() override;
    void handleAsyncUpdate() override;

    Doorbell& doorbell;
    std::function<bool()> isPending;
    std::function<void()> deliver;
};
} // namespace velatone
