#include "state/json_text.h"

#include "state_reader.h"

#include <limits>
#include <optional>
#include <utility>

namespace velatone::state
{
namespace
{
    /** The first thing in `text` that JUCE's parser must not be given, or nothing. */
    std::optional<juce::String> shapeProblem (std::string_view text)
    {
        int depth = 0, line = 1, digits = 0;
        bool inString = false, escaping = false, ended = false, inExponent = false;
        unsigned char before = 0, twoBefore = 0; // outside strings
        const auto at = [&line] (const juce::String& problem)
        { return "line " + juce::String (line) + " " + problem; };

        for (const auto byte : text)
        {
            const auto c = (unsigned char) byte;
            if (c == '\n')
                ++line;
            if (c < 0x20 && (inString || (c != '\n' && c != '\r' && c != '\t')))
                return at ("holds a control character (" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) + "), which JSON writes as an escape");

            if (inString)
            {
                if (escaping)
                    escaping = false;
                else if (c == '\\')
                    escaping = true;
                else if (c == '"')
                    inString = false;
                continue;
            }

            if (juce::CharacterFunctions::isDigit ((char) c))
            {
                if (digits++ == 0)
                    inExponent = before == 'e' || before == 'E' || ((before == '+' || before == '-') && (twoBefore == 'e' || twoBefore == 'E'));
                if (inExponent && digits > kMaxJsonExponentDigits)
                    return at ("has a number whose exponent has more than " + juce::String (kMaxJsonExponentDigits) + " digits");
                if (digits > kMaxJsonIntegerDigits)
                    return at ("has a number of more than " + juce::String (kMaxJsonIntegerDigits) + " digits");
            }
            else
            {
                digits = 0;
            }
            twoBefore = std::exchange (before, c);
            if (ended && c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return at ("goes on after the end of the JSON text");

            switch (c)
            {
                case '"': inString = true; break;
                case '\'': return at ("has a ' outside a string (JSON quotes its strings with \")");
                case '[':
                case '{':
                    if (++depth > kMaxJsonNesting)
                        return at ("nests arrays and objects deeper than the limit of " + juce::String (kMaxJsonNesting) + " levels");
                    break;
                case ']':
                case '}':
                    // A stray closing bracket is left to the parser to report.
                    ended = --depth == 0;
                    break;
                default: break;
            }
        }
        return std::nullopt;
    }
} // namespace

JsonReading parseJsonText (std::string_view text)
{
    using Fault = JsonReading::Fault;
    if (text.size() > (size_t) std::numeric_limits<int>::max())
        return { {}, Fault::tooLarge, {} };
    if (! isValidUtf8 (text.data(), text.size()))
        return { {}, Fault::notUtf8, {} };
    if (const auto problem = shapeProblem (text))
        return { {}, Fault::shape, *problem };

    juce::var root;
    if (const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), root); parsed.failed())
        return { {}, Fault::syntax, parsed.getErrorMessage() };
    return { root, Fault::none, {} };
}
} // namespace velatone::state
