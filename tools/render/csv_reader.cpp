#include "csv_reader.h"

namespace velatone::render
{
namespace
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    bool endsRecord (char c) { return c == '\n' || c == '\r'; }
    bool isBlank (char c) { return c == ' ' || c == '\t'; }

    /** Walks CSV text field by field, counting lines as it goes. */
    class CsvScanner
    {
    public:
        explicit CsvScanner (std::string_view t)
            : text (t)
        {
            if (text.substr (0, kByteOrderMark.size()) == kByteOrderMark)
                i = kByteOrderMark.size();
        }

        bool atEnd() const noexcept { return i >= text.size(); }
        int currentLine() const noexcept { return line; }

        /** One field; `quoted` says whether it was in quotes. */
        std::string field (bool& quoted)
        {
            quoted = ! atEnd() && text[i] == '"';
            return quoted ? quotedField() : plainField();
        }

        /** After a field: true when a comma follows (and is passed). */
        bool nextField()
        {
            if (atEnd() || text[i] != ',')
                return false;
            ++i;
            return true;
        }

        /** Passes the line break that ends a record. */
        void endRecord()
        {
            if (! atEnd() && text[i] == '\r')
                ++i;
            if (! atEnd() && text[i] == '\n')
                ++i;
            ++line;
        }

    private:
        std::string plainField()
        {
            const auto start = i;
            while (! atEnd() && text[i] != ',' && ! endsRecord (text[i]))
                ++i;
            auto value = text.substr (start, i - start);
            while (! value.empty() && isBlank (value.front()))
                value.remove_prefix (1);
            while (! value.empty() && isBlank (value.back()))
                value.remove_suffix (1);
            return std::string (value);
        }

        std::string quotedField()
        {
            const auto opened = line;
            std::string value;
            for (++i;; ++i)
            {
                if (atEnd())
                    throw CsvError (opened, "a quoted field is never closed (a quote in a field is written twice: \"\")");
                const auto c = text[i];
                if (c == '"')
                {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                    {
                        value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A line break in quotes belongs to the field, but still counts as a line.
                if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                    ++line;
                value += c;
            }

            while (! atEnd() && isBlank (text[i]))
                ++i;
            if (! atEnd() && text[i] != ',' && ! endsRecord (text[i]))
                throw CsvError (line, "text after the closing quote of a field (a quote in a field is written twice: \"\")");
            return value;
        }

        std::string_view text;
        size_t i = 0;
        int line = 1;
    };
} // namespace

std::vector<CsvRecord> readCsv (std::string_view text)
{
    std::vector<CsvRecord> records;
    CsvScanner scanner (text);
    while (! scanner.atEnd())
    {
        CsvRecord record { scanner.currentLine(), {} };
        auto blank = true;
        do
        {
            auto quoted = false;
            const auto value = scanner.field (quoted);
            blank = blank && ! quoted && value.empty();
            record.fields.push_back (juce::String::fromUTF8 (value.data(), (int) value.size()));
        } while (scanner.nextField());

        scanner.endRecord();
        if (! blank)
            records.push_back (std::move (record));
    }
    return records;
}
} // namespace velatone::render
