#include "support/realtime_guard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace velatone::test
{
namespace
{
    // Keeps the optimiser from eliding an allocation whose result is unused.
    void escape (const void* p)
    {
        asm volatile(""
                     :
                     : "g"(p)
                     : "memory");
    }
} // namespace

// The guard is only worth having if it sees every way the audio path could allocate.
TEST (AllocationGuard, CountsEveryAllocationEntryPointOnThisThread)
{
    auto volatile size = std::size_t { 64 };

    AllocationGuard guard;
    EXPECT_EQ (guard.allocations(), 0u);

    auto owned = std::make_unique<int[]> (size);
    escape (owned.get());
    const auto afterNew = guard.allocations();

    void* p = std::malloc (size);
    escape (p);
    p = std::realloc (p, size * 4);
    escape (p);
    std::free (p);
    const auto afterMalloc = guard.allocations();

    EXPECT_EQ (afterNew, 1u);
    EXPECT_EQ (afterMalloc, 3u);

    juce::MidiBuffer grows;
    grows.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    const auto afterMidi = guard.allocations();

    juce::HeapBlock<float> block (size);
    escape (block.get());
    const auto afterHeapBlock = guard.allocations();

    EXPECT_GT (afterMidi, afterMalloc);
    EXPECT_GT (afterHeapBlock, afterMidi);
}

TEST (AllocationGuard, IgnoresAllocationsOutsideItsScope)
{
    std::size_t inside = 0;
    {
        AllocationGuard guard;
        inside = guard.allocations();
    }
    auto outside = std::make_unique<int> (1);
    EXPECT_EQ (inside, 0u);
}
} // namespace velatone::test
