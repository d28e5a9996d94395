#include "csv_reader.h"

namespace velatone::render
{
namespace
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    bool endsRecord (char c) { return c == '\n' || c == '\r'; }
    bool isBlank (char c) { return c == ' ' || c == '\t'; }
} // namespace

CsvReader::CsvReader (std::string_view t, size_t offset, int line)
    : text (t)
    , position (offset)
    , lineNumber (line)
{
    if (position == 0 && text.substr (0, kByteOrderMark.size()) == kByteOrderMark)
        position = kByteOrderMark.size();
}

template <typename Start, typename Field>
bool CsvReader::nextRecord (Start&& onStart, Field&& onField)
{
    while (position < text.size())
    {
        recordStart = position;
        recordLine = lineNumber;
        onStart();
        auto blank = true;
        for (;;)
        {
            auto quoted = false;
            const auto value = field (quoted);
            blank = blank && ! quoted && value.empty();
            onField (value);
            if (position >= text.size() || text[position] != ',')
                break;
            ++position;
        }

        // The line break that ends the record.
        if (position < text.size() && text[position] == '\r')
            ++position;
        if (position < text.size() && text[position] == '\n')
            ++position;
        ++lineNumber;
        if (! blank)
            return true;
    }
    return false;
}

bool CsvReader::next (CsvRecord& record)
{
    const auto found = nextRecord ([&]
                                   { record.fields.clear(); },
                                   [&] (const std::string& value)
                                   { record.fields.push_back (juce::String::fromUTF8 (value.data(), (int) value.size())); });
    record.line = recordLine;
    return found;
}

bool CsvReader::skip()
{
    return nextRecord ([] {}, [] (const std::string&) {});
}

std::string CsvReader::field (bool& quoted)
{
    quoted = position < text.size() && text[position] == '"';
    return quoted ? quotedField() : plainField();
}

std::string CsvReader::plainField()
{
    const auto start = position;
    while (position < text.size() && text[position] != ',' && ! endsRecord (text[position]))
    {
        if (text[position] == '\0')
            throw CsvError (lineNumber, "a NUL byte, which no cell holds");
        ++position;
    }
    auto value = text.substr (start, position - start);
    while (! value.empty() && isBlank (value.front()))
        value.remove_prefix (1);
    while (! value.empty() && isBlank (value.back()))
        value.remove_suffix (1);
    return std::string (value);
}

std::string CsvReader::quotedField()
{
    const auto opened = lineNumber;
    std::string value;
    for (++position;; ++position)
    {
        if (position >= text.size())
            throw CsvError (opened, "a quoted field is never closed (a quote in a field is written twice: \"\")");
        const auto c = text[position];
        if (c == '\0')
            throw CsvError (lineNumber, "a NUL byte, which no cell holds");
        if (c == '"')
        {
            if (position + 1 < text.size() && text[position + 1] == '"')
            {
                value += '"';
                ++position;
                continue;
            }
            ++position;
            break;
        }
        // A line break in quotes belongs to the field, but still counts as a line.
        if (c == '\n' || (c == '\r' && (position + 1 >= text.size() || text[position + 1] != '\n')))
            ++lineNumber;
        value += c;
    }

    while (position < text.size() && isBlank (text[position]))
        ++position;
    if (position < text.size() && text[position] != ',' && ! endsRecord (text[position]))
        throw CsvError (lineNumber, "text after the closing quote of a field (a quote in a field is written twice: \"\")");
    return value;
}
} // namespace velatone::render
