#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace velatone::render
{
/** How deep a JSON input may nest arrays and objects: far above what the
    renderer writes (a suite's manifest nests 3 levels), far below the depth
    at which JUCE's parser, which recurses once per level, runs out of stack. */
inline constexpr int kMaxJsonNesting = 64;

/** The longest run of digits a JSON number may start with: JUCE's parser adds
    the digits before a point up in a 64-bit integer, which 19 can overflow. */
inline constexpr int kMaxJsonIntegerDigits = 18;

/** The most digits a JSON number's exponent may have: JUCE's parser adds them
    up in an int, which 10 can overflow, and a double's exponent has 3. */
inline constexpr int kMaxJsonExponentDigits = 4;

/** Parses JSON text read from a file that anyone can edit. One pass checks
    what JUCE's parser would trip over or take too kindly first: UTF-8, control
    characters, the nesting, the digits of numbers, single-quoted strings and
    anything after the end. Throws RenderError (exitInput) with `what` and the
    problem, naming the line. */
juce::var parseJsonInput (std::string_view text, const juce::String& what);
} // namespace velatone::render
