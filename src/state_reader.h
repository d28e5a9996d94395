#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velatone::state
{
/** Limits for reading a saved state, far above any real one (a few kilobytes),
    so that a corrupt or hostile block can neither exhaust memory nor the stack. */
struct Limits
{
    static constexpr size_t maxDecompressedBytes = 1 << 20;
    static constexpr int maxDepth = 16;
    static constexpr int maxNodes = 4096;
    static constexpr int maxPropertiesPerNode = 256;
    static constexpr int maxStringBytes = 64 * 1024;
    static constexpr int maxArrayItems = 4096;
};

/** Decompresses a zlib block and checks that it holds one well-formed value tree
    in JUCE's binary form within the limits, before JUCE builds it. Returns an
    invalid tree for anything else. */
juce::ValueTree readCompressedTree (const void* data, size_t sizeInBytes);

/** True when the bytes, up to the first zero or `length`, are well-formed
    UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or
    code points past U+10FFFF. JUCE's string functions assume this of any text
    they are given, and can read past the end of one that breaks it. */
bool isValidUtf8 (const void* data, size_t length);

/** The check alone, on uncompressed bytes: true when they hold one tree within the limits. */
bool isWellFormedTree (const void* data, size_t sizeInBytes);

/** A whole-number property of a restored tree, or `fallback` when it holds no
    number an int can: a saved state may hold anything, and converting a
    double past int's range (or a NaN) is undefined behaviour. */
int intProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback);
} // namespace velatone::state
