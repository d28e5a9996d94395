/*
 * Escapes text for printing by testing one character at a time, with no state kept between calls.
 * A single value is cut at its end while it is built, whereas a whole message is escaped first and
 * cut in the middle afterwards. Escaped values hold nothing the message pass would escape again,
 * so they can be embedded in a message unchanged.
 */
#include "shown_text.h"

namespace velatone::render
{
namespace
{
    constexpr juce::juce_wchar kEllipsis = 0x2026;

    juce::String escaped (juce::juce_wchar c)
    {
        switch (c)
        {
            case '\\': return "\\\\";
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\t': return "\\t";
            default: break;
        }
        if (! needsEscape (c))
            return juce::String::charToString (c);
        // Padding to two digits keeps the escape's end clear: 0x07 followed by "a" gives \x07a.
        if (c <= 0xff)
            return "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        return "\\u{" + juce::String::toHexString ((int) c) + "}";
    }
} // namespace

bool needsEscape (juce::juce_wchar c)
{
    // What a terminal could take as something other than a character to show.
    const auto control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
    const auto lineOrParagraphSeparator = c == 0x2028 || c == 0x2029;
    const auto directionOverride = (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    return control || lineOrParagraphSeparator || directionOverride;
}

juce::String shownText (const juce::String& text)
{
    juce::String shown;
    int length = 0;
    for (auto c : text)
    {
        const auto piece = escaped (c);
        // Checked before appending, so no escape is split: after 79 characters a newline's two
        // would make 81, so the result is those 79 plus the ellipsis, which the limit doesn't
        // count.
        if (length + piece.length() > kShownTextChars)
            return shown + juce::String::charToString (kEllipsis);
        shown << piece;
        length += piece.length();
    }
    return shown;
}
juce::String shownMessage (const juce::String& message)
{
    juce::String shown;
    for (auto c : message)
        shown << (c != '\\' && needsEscape (c) ? escaped (c) : juce::String::charToString (c));
    if (shown.length() <= kShownMessageChars)
        return shown;
    // 250 characters: a cut message keeps its first 750 and last 250, and the spaced ellipsis
    // brings it to 1003.
    constexpr int kEndChars = kShownMessageChars / 4;
    return shown.substring (0, kShownMessageChars - kEndChars) + " " + juce::String::charToString (kEllipsis) + " "
           + shown.substring (shown.length() - kEndChars);
}
} // namespace velatone::render
