#pragma once

#include <juce_core/juce_core.h>

namespace velatone::render
{
/** The most characters of an input's value that a message shows. */
inline constexpr int kShownTextChars = 80;

/** A value from an input file as a message may show it: control characters,
    and the Unicode marks that reorder or break a line, written as escapes
    (\n, \t, \x1b, \u{202e}), a backslash doubled so that the escapes stay
    unambiguous, and the whole cut to kShownTextChars characters with "…".
    Anyone can write an input, and a message that printed it raw could move
    the terminal's cursor, rewrite what came before, or bury the error under
    megabytes of text. */
juce::String shownText (const juce::String& text);

/** The most characters of a whole message, its values already cut. */
inline constexpr int kShownMessageChars = 1000;

/** A message as the renderer prints it, the last guard for a value that went
    in without shownText(): control characters written as escapes (a backslash
    stays as it is), and a message past kShownMessageChars cut in the middle,
    keeping its start and its end, where the reason usually is. */
juce::String shownMessage (const juce::String& message);

/** Whether shownText writes `c` as an escape (a backslash aside): for a value
    that is printed whole, such as a file's name in a report, which must
    therefore hold none of them. */
bool needsEscape (juce::juce_wchar c);
} // namespace velatone::render
