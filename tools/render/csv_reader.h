#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace velatone::render
{
/** One record of a CSV file and the line it starts on (the first line is 1). */
struct CsvRecord
{
    int line = 0;
    std::vector<juce::String> fields;
};

/** A fault in a CSV file, on `line`. */
struct CsvError : std::runtime_error
{
    CsvError (int lineNumber, const char* message)
        : std::runtime_error (message)
        , line (lineNumber)
    {
    }
    int line;
};

/** Splits UTF-8 text into records as spreadsheets write CSV: fields separated by
    commas, records by line breaks (LF, CRLF or CR); a field in double quotes
    may hold commas, line breaks and doubled quotes. Fields out of quotes are
    trimmed of spaces. Records whose fields are all empty (blank lines) are left
    out, and so is a byte-order mark. Throws CsvError for a quote that is never
    closed, for text after a closing quote and for a NUL byte, which no text
    cell holds (and which would cut a cell short).

    It reads one record at a time, so that a large file is never held twice:
    offset() says where the next record starts, and a reader made at that
    offset (with its line) reads the same record again. */
class CsvReader
{
public:
    explicit CsvReader (std::string_view text, size_t offset = 0, int line = 1);

    /** The next record that is not blank; false at the end of the text. */
    bool next (CsvRecord& record);

    /** Passes the next record that is not blank without building its fields,
        as quick as a scan of the text can be; false at the end of the text. It
        finds the same records (and faults) as next(). */
    bool skip();

    size_t offset() const noexcept { return position; }
    int line() const noexcept { return lineNumber; }

    /** Where the record that next() or skip() passed last starts, and its line. */
    size_t recordOffset() const noexcept { return recordStart; }
    int recordLineNumber() const noexcept { return recordLine; }

private:
    template <typename Start, typename Field>
    bool nextRecord (Start&& onStart, Field&& onField);
    std::string field (bool& quoted);
    std::string plainField();
    std::string quotedField();

    std::string_view text;
    size_t position = 0;
    int lineNumber = 1;
    size_t recordStart = 0;
    int recordLine = 1;
};

} // namespace velatone::render
