#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace velatone::state
{
/** How deep JSON text may nest arrays and objects: far above what Velatone
    writes (a preset nests 2 levels, a suite's manifest 3), far below the depth
    at which JUCE's parser, which recurses once per level, runs out of stack. */
inline constexpr int kMaxJsonNesting = 64;

/** The longest run of digits a JSON number may start with: JUCE's parser adds
    the digits before a point up in a 64-bit integer, which 19 can overflow. */
inline constexpr int kMaxJsonIntegerDigits = 18;

/** The most digits a JSON number's exponent may have: JUCE's parser adds them
    up in an int, which 10 can overflow, and a double's exponent has 3. */
inline constexpr int kMaxJsonExponentDigits = 4;

/** JSON text from a file that anyone can edit, parsed, or why it was not. */
struct JsonReading
{
    enum class Fault
    {
        none,
        tooLarge, // past the 2 GiB that JUCE's strings hold
        notUtf8,
        shape,  // what JUCE's parser would trip over or take too kindly
        syntax, // what JUCE's parser refused
    };

    juce::var value;
    Fault fault = Fault::none;
    juce::String detail; // for shape and syntax: what and where, "line 3 ..."

    bool ok() const noexcept { return fault == Fault::none; }
};

/** Parses `text`. One pass checks what JUCE's parser would trip over or take
    too kindly first: UTF-8, control characters, the nesting, the digits of
    numbers, single-quoted strings and anything after the end. */
JsonReading parseJsonText (std::string_view text);
} // namespace velatone::state
