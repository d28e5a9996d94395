#include "realtime_process.h"

#include "realtime_guard.h"

#include <gtest/gtest.h>

namespace velatone::test
{
namespace
{
#if VELATONE_RTSAN
    // The host's call into the plug-in is not annotated; checking it is the point.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfunction-effects")
    void processNonBlocking (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) [[clang::nonblocking]]
    {
        processor.processBlock (buffer, midi);
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#else
    void processNonBlocking (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
    }
#endif
} // namespace

void processRealtime (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    std::size_t allocations = 0;
    {
        AllocationGuard guard;
        processNonBlocking (processor, buffer, midi);
        allocations = guard.allocations();
    }
    EXPECT_EQ (allocations, 0u) << "processBlock allocated on the audio thread";
}

void processUnchecked (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor.processBlock (buffer, midi);
}

bool realtimeSanitizerActive() noexcept
{
#if VELATONE_RTSAN
    return true;
#else
    return false;
#endif
}
} // namespace velatone::test
