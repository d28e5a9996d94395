#pragma once

#include "dtmf_keys.h"
#include "parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <semaphore>

namespace velatone
{
/** A queue with one writing thread and one reading thread, neither of which
    ever waits or allocates. A push into a full queue is dropped and reported. */
template <typename T, int capacity>
class HandOverQueue
{
public:
    bool push (const T& item) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        slots[(size_t) scope.startIndex1] = item;
        return true;
    }

    /** Calls `take` for each waiting item, oldest first, and empties the queue. */
    template <typename Fn>
    void drain (Fn&& take) noexcept (noexcept (take (std::declval<const T&>())))
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            take (slots[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            take (slots[(size_t) (scope.startIndex2 + i)]);
    }

    /** The waiting items, oldest first, left in the queue; for the reading thread. */
    template <typename Fn>
    void peek (Fn&& look) const
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            look (slots[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            look (slots[(size_t) (start2 + i)]);
    }

    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<T, (size_t) capacity> slots {};
};

/** A request that any number of callers may raise and one taker carries out:
    however often it is raised before it is taken, it is carried out once. */
class HandOverFlag
{
public:
    /** True for the caller that raised it first since it was last taken. */
    bool raise() noexcept
    {
        auto expected = false;
        return raised.compare_exchange_strong (expected, true, std::memory_order_acq_rel);
    }
    /** True if it was raised; lowers it. */
    bool take() noexcept { return raised.exchange (false, std::memory_order_acq_rel); }
    bool isRaised() const noexcept { return raised.load (std::memory_order_acquire); }

private:
    std::atomic<bool> raised { false };
};

/** One value that waits to be taken; a newer one replaces it. `emptyValue`
    (NaN for a float) means that nothing waits. */
template <typename T>
class HandOverSlot
{
public:
    static_assert (std::atomic<T>::is_always_lock_free);

    explicit HandOverSlot (T emptyValue) noexcept
        : empty (emptyValue)
        , value (emptyValue)
    {
    }

    HandOverSlot() noexcept
        requires std::is_floating_point_v<T>
        : HandOverSlot (std::numeric_limits<T>::quiet_NaN())
    {
    }

    void put (T newValue) noexcept { value.store (newValue, std::memory_order_release); }
    std::optional<T> take() noexcept
    {
        const auto taken = value.exchange (empty, std::memory_order_acq_rel);
        return isEmptyValue (taken) ? std::nullopt : std::optional<T> (taken);
    }
    void clear() noexcept { value.store (empty, std::memory_order_release); }
    bool isWaiting() const noexcept { return ! isEmptyValue (value.load (std::memory_order_acquire)); }

private:
    bool isEmptyValue (T v) const noexcept
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isnan (v);
        else
            return v == empty;
    }

    const T empty;
    std::atomic<T> value;
};

/** Wakes a thread that sleeps until there is work, from any thread and without
    ever waiting: however often it is rung before the sleeper wakes, the ringer
    makes at most one system call (a futex wake) per wake-up. */
class Doorbell
{
public:
    void ring() noexcept;

    /** True when the bell rang (and quiets it), false after `timeoutMs`. */
    bool waitForRing (int timeoutMs);

private:
    std::atomic<bool> rung { false };
    std::binary_semaphore bell { 0 };
};

//==============================================================================
/** Every crossing between the threads of the processor: the message thread (the
    editor, the host's calls, the hand-over watcher) and the audio thread (the
    block). Who writes, who reads and what is lost is said here, once.

    The stages that own a crossing of their own keep it beside their state, each
    with its contract in its header: the scope's sample ring (the block writes,
    the editor copies; the editor may see a trace one block old), the pattern
    store (the editor edits a copy under a spin lock that the block only tries;
    the block plays its own copy), MIDI learn's mapping list (the same try-lock
    rule) and the arpeggiator's published step.

    The audio thread never posts to the message queue: what it asks of the
    message thread waits here, the block rings the doorbell once at its end, and
    the hand-over watcher wakes and posts one update for all of it.

    Nor does the audio thread ever tell the host of a value: it sets what the
    sound needs at once quietly and leaves the telling here, for the message
    thread: parameterChanges and hostSync, which HostNotifier carries out, and
    dialToneOff, which the processor's dial-tone switch does.
*/
struct HandOvers
{
    static constexpr int kKeyQueueSize = 256;
    static constexpr int kParameterQueueSize = 128;

    /** One parameter change that the audio thread asks the message thread to make
        and tell the host about. */
    struct ParameterChange
    {
        int index = -1; // in the parameter table
        float value = 0.0f;
    };

    // Editor -> block: the on-screen keys' presses and releases. One writer (the
    // message thread), one reader (the block). Full: the press is dropped; the
    // editor's key queue holds far more than a hand can play between two blocks.
    HandOverQueue<juce::MidiMessage, kKeyQueueSize> keys;

    // Block -> editor: which keys sound, written at the end of every block.
    std::array<std::atomic<bool>, dtmf::kNumKeys> keyActive {};

    // Block -> message thread: parameter changes that the host must hear of
    // (learned controllers, controllers 71 and 74). Full: the change is dropped;
    // a moving controller sends the next value soon after.
    HandOverQueue<ParameterChange, kParameterQueueSize> parameterChanges;

    // Block -> block or message thread: a MIDI program change, taken by whichever
    // of the next block and the watcher comes first. A newer one replaces it.
    HandOverSlot<int> program { -1 };

    // Block -> message thread: a played key asked for the dial tone to go off;
    // raised once however many keys ask.
    HandOverFlag dialToneOff;

    // Block -> message thread: the block set parameter values on its own (a
    // program, a pattern slot's length); the host and the editor must be told.
    HandOverFlag hostSync;

    // Block -> message thread: the line's codec changed, and with it the delay
    // that the host must make up for.
    HandOverFlag latencyChanged;

    // Message thread -> block: a new value for a parameter's smoothed copy, by
    // the parameter's index, to jump to at the start of the next block (the
    // copies belong to the block). A newer value replaces one that waits. Only
    // the slots of parameters that glide are ever used.
    std::array<HandOverSlot<float>, params::count> snaps;

    // Message thread -> block: a fresh instance, neither prepared nor restored,
    // takes its program's values in its first block.
    std::atomic<bool> applyProgramInFirstBlock { true };
    std::atomic<bool> programsInitialised { false };

    // Shared values that either thread reads: the program last applied, the
    // pattern slot that plays, and the editor's keep-the-dial-tone option.
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> activeSlot { 0 };
    std::atomic<bool> keepDialToneOn { false };

    // Block -> hand-over watcher: something above waits for the message thread.
    Doorbell doorbell;

    /** What the watcher looks at: only atomics. */
    bool anyForMessageThread() const noexcept
    {
        return program.isWaiting() || dialToneOff.isRaised() || ! parameterChanges.isEmpty() || hostSync.isRaised() || latencyChanged.isRaised();
    }
};
} // namespace velatone
