#include "option_values.h"

#include "files/shown_text.h"
#include "render_error.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velatone::render
{
namespace
{
    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    /** How many digits start `p`; moves past them. */
    int skipDigits (juce::String::CharPointerType& p)
    {
        auto n = 0;
        for (; isDigit (*p); ++p)
            ++n;
        return n;
    }

    void skipSign (juce::String::CharPointerType& p)
    {
        if (*p == '+' || *p == '-')
            ++p;
    }

    /** [+-] digits [. digits] [e [+-] digits], with a digit somewhere before the exponent. */
    bool isDecimal (const juce::String& s)
    {
        auto p = s.getCharPointer();
        skipSign (p);
        auto digits = skipDigits (p);
        if (*p == '.')
            digits += skipDigits (++p);
        if (digits == 0)
            return false;
        if (*p == 'e' || *p == 'E')
        {
            skipSign (++p);
            if (skipDigits (p) == 0)
                return false;
        }
        return p.isEmpty();
    }

    bool isWhole (const juce::String& s)
    {
        auto p = s.getCharPointer();
        skipSign (p);
        return skipDigits (p) > 0 && p.isEmpty();
    }

    [[noreturn]] void outsideRange (const juce::String& option, const juce::String& text, const ValueRange& range)
    {
        usageError (option + " " + shownText (text) + " is outside its range " + describe (range));
    }
} // namespace

juce::String describe (const ValueRange& range) { return juce::String (range.min) + " to " + juce::String (range.max) + range.unit; }

double readDecimal (const juce::String& option, const juce::String& text)
{
    const auto s = text.trim();
    const auto value = isDecimal (s) ? std::strtod (s.toRawUTF8(), nullptr) : NAN;
    if (! std::isfinite (value))
        usageError (option + " needs a number, not \"" + shownText (text) + "\"");
    return value;
}

double readDecimal (const juce::String& option, const juce::String& text, const ValueRange& range)
{
    const auto value = readDecimal (option, text);
    if (value < range.min || value > range.max)
        outsideRange (option, text.trim(), range);
    return value;
}

int readWhole (const juce::String& option, const juce::String& text, const ValueRange& range)
{
    // 44100.0 is a whole number written as a decimal; 8000.9 is no rate at all, and is not rounded to one.
    const auto s = text.trim();
    const auto decimal = isDecimal (s) ? std::strtod (s.toRawUTF8(), nullptr) : NAN;
    if (! std::isfinite (decimal) || ! juce::exactlyEqual (std::trunc (decimal), decimal))
        usageError (option + " needs a whole number from " + describe (range) + ", not \"" + shownText (text) + "\"");
    if (decimal < range.min || decimal > range.max)
        outsideRange (option, s, range);
    return (int) decimal;
}

juce::int64 readSeed (const juce::String& option, const juce::String& text)
{
    const auto s = text.trim();
    auto p = s.getCharPointer();
    skipSign (p);
    const auto hex = *p == '0' && (p[1] == 'x' || p[1] == 'X');
    const auto digits = hex ? s.fromFirstOccurrenceOf ("x", false, true) : juce::String (p);
    const auto wellFormed = hex ? digits.isNotEmpty() && digits.containsOnly ("0123456789abcdefABCDEF") : isWhole (digits);
    errno = 0;
    const auto value = wellFormed ? std::strtoll (s.toRawUTF8(), nullptr, hex ? 16 : 10) : 0;
    if (! wellFormed || errno == ERANGE)
        usageError (option + " needs a whole number of 64 bits, decimal or hexadecimal after 0x, not \"" + shownText (text) + "\"");
    return value;
}

std::optional<bool> readSwitch (const juce::String& text)
{
    for (const auto* yes : { "1", "yes", "true", "on" })
        if (text.trim().equalsIgnoreCase (yes))
            return true;
    for (const auto* no : { "0", "no", "false", "off" })
        if (text.trim().equalsIgnoreCase (no))
            return false;
    return std::nullopt;
}

juce::String simplified (const juce::String& name) { return name.toLowerCase().removeCharacters (" -_"); }

juce::String commandLineName (std::string_view label)
{
    const auto text = juce::String::fromUTF8 (label.data(), (int) label.size());
    if (text == text.toUpperCase())
        return text;
    juce::String name;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == ' ')
            name << '-';
        else if (juce::CharacterFunctions::isUpperCase (c) && name.isNotEmpty() && juce::CharacterFunctions::isLowerCase (name.getLastCharacter()))
            name << '-' << juce::CharacterFunctions::toLowerCase (c);
        else
            name << juce::CharacterFunctions::toLowerCase (c);
    }
    return name;
}

juce::String listOf (std::span<const char* const> labels)
{
    juce::StringArray names;
    for (const auto* label : labels)
        names.add (commandLineName (label));
    return names.joinIntoString (", ");
}

int readChoice (const juce::String& option, const juce::String& text, std::span<const char* const> labels)
{
    const auto wanted = simplified (text.trim());
    for (size_t i = 0; i < labels.size(); ++i)
        if (wanted.isNotEmpty() && simplified (juce::String::fromUTF8 (labels[i])) == wanted)
            return (int) i;
    if (isWhole (text.trim()))
    {
        const auto index = text.trim().getLargeIntValue();
        if (index >= 0 && index < (juce::int64) labels.size() && text.trim().length() <= 3)
            return (int) index;
    }
    const auto accepted = listOf (labels) + " (or 0 to " + juce::String ((int) labels.size() - 1) + ")";
    if (text.trim().isEmpty())
        usageError (option + " needs one of " + accepted + ", not \"" + shownText (text) + "\"");
    usageError (option + " " + shownText (text) + " is not one of " + accepted);
}
} // namespace velatone::render
