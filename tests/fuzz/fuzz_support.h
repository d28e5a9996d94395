#pragma once

#include "processor.h"

// What the fuzzers and the seed-corpus program share: a processor driven the way
// a host drives it, on one thread that is both the message and the audio thread.

namespace velatone::fuzz
{
inline constexpr double kSampleRate = 48000.0;
inline constexpr int kMaxBlockSize = 1024;

/** Starts JUCE's message manager once per process; the processor's timers and
    updaters need it. */
void initialiseJuce();

/** Lets the message loop deliver what the processor's timers and updaters posted,
    without waiting when nothing is pending. */
void deliverMessages();

void prepare (Processor& p, double sampleRate = kSampleRate, int maxBlockSize = kMaxBlockSize);

/** One block of `numSamples` stereo samples; aborts on any sample that is not finite. */
void renderChecked (Processor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);

juce::MemoryBlock save (Processor& p);
void restore (Processor& p, const juce::MemoryBlock& block);

/** Bytes or a tree compressed as a saved state is: zlib, the library's default level. */
juce::MemoryBlock compress (const void* data, size_t size);
juce::MemoryBlock compress (const juce::ValueTree& tree);

/** A tree in JUCE's binary form, uncompressed. */
juce::MemoryBlock treeBytes (const juce::ValueTree& tree);

/** A "STATE" tree without parameters: all eight slots with varied texts,
    lengths and velocities, and several controller and note mappings. */
juce::ValueTree filledPatternsAndMappings();

/** Prints `what` and aborts, so that libFuzzer keeps the input as a finding. */
[[noreturn]] void fail (const char* what);
} // namespace velatone::fuzz
