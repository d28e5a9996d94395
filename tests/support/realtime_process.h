#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velatone::test
{
/** Runs one steady-state block the way a real-time host would, and fails the
    current test if the block allocated. Under RealtimeSanitizer the call also
    runs inside a [[clang::nonblocking]] function, so any lock, allocation or
    system call beneath it aborts the run with a report.
*/
void processRealtime (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

/** The same call without any check: for first blocks and deliberate set-up. */
void processUnchecked (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

/** True when this build checks blocks with RealtimeSanitizer as well. */
bool realtimeSanitizerActive() noexcept;
} // namespace velatone::test
