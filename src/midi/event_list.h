#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace velatone
{
/** A fixed-capacity list whose elements are constructed once with the owner, so
    that filling it on the audio thread is assignment only. A push beyond the
    capacity is dropped.
*/
template <typename T, size_t N>
class StaticVector
{
public:
    void clear() noexcept { count = 0; }

    void push_back (const T& value)
    {
        if (count < N)
            items[count++] = value;
    }

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    static constexpr size_t capacity() noexcept { return N; }

    T& operator[] (size_t i) noexcept { return items[i]; }
    const T& operator[] (size_t i) const noexcept { return items[i]; }

    T* begin() noexcept { return items.data(); }
    T* end() noexcept { return items.data() + count; }
    const T* begin() const noexcept { return items.data(); }
    const T* end() const noexcept { return items.data() + count; }

private:
    std::array<T, N> items {};
    size_t count = 0;
};

namespace midi
{
    inline constexpr int kMaxEvents = 2048;

    /** One MIDI event of the current block: from the keypad, the host or the sequencer. */
    struct TimedEvent
    {
        int sampleOffset = 0;
        juce::MidiMessage message;
        bool fromArp = false;
        int gateSamples = -1; // a sequencer note's length; on a sequencer note-off, a tie's
    };

    using EventList = StaticVector<TimedEvent, kMaxEvents>;

    /** Puts a block's events in time order without allocating. Events at one sample
        keep the order in which they were gathered: a press and its release in one
        block, or a step's note-off and the next step's note-on, must not swap places.
    */
    class TimeOrder
    {
    public:
        /** The events of `in` sorted by offset, stably; valid until the next call. */
        const EventList& sort (const EventList& in)
        {
            const auto count = in.size();
            for (size_t i = 0; i < count; ++i)
                order[i] = (uint16_t) i;

            // Sorting indices by (offset, index) keeps the gathered order in place.
            std::sort (order.begin(), order.begin() + (std::ptrdiff_t) count,
                       [&in] (uint16_t a, uint16_t b)
                       {
                           const auto offsetA = in[a].sampleOffset;
                           const auto offsetB = in[b].sampleOffset;
                           return offsetA != offsetB ? offsetA < offsetB : a < b;
                       });

            sorted.clear();
            for (size_t i = 0; i < count; ++i)
                sorted.push_back (in[order[i]]);
            return sorted;
        }

    private:
        std::array<uint16_t, kMaxEvents> order {};
        EventList sorted;
    };
} // namespace midi
} // namespace velatone
