// What a message shows of a value from an input: nothing a terminal would act
// on, and not more than a line of it.

#include "files/shown_text.h"

#include <gtest/gtest.h>

namespace velatone::test
{
namespace
{
    TEST (ShownText, EscapesWhatATerminalWouldActOnAndCutsTheRest)
    {
        const auto ellipsis = juce::String::charToString (0x2026);
        const auto eighty = juce::String::repeatedString ("x", render::kShownTextChars);
        const struct
        {
            juce::String value, shown;
        } cases[] = {
            { "none/reference.wav", "none/reference.wav" },
            { juce::String::fromUTF8 ("é and ✓ stay"), juce::String::fromUTF8 ("é and ✓ stay") },
            { "a\nb\tc\rd", "a\\nb\\tc\\rd" },
            { "\x1b[2J\x7f", "\\x1b[2J\\x7f" },
            { juce::String::charToString (0x9b) + juce::String::charToString (0x202e) + "txt", "\\x9b\\u{202e}txt" },
            { "C:\\x1b", "C:\\\\x1b" },
            { eighty, eighty },
            { eighty + "y", eighty + ellipsis },
            // An escape is not cut in two.
            { juce::String::repeatedString ("x", render::kShownTextChars - 2) + "\n", juce::String::repeatedString ("x", render::kShownTextChars - 2) + "\\n" },
            { juce::String::repeatedString ("x", render::kShownTextChars - 1) + "\n", juce::String::repeatedString ("x", render::kShownTextChars - 1) + ellipsis },
        };
        for (const auto& c : cases)
            EXPECT_EQ (render::shownText (c.value), c.shown) << c.value;
    }
} // namespace
} // namespace velatone::test
