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
    closed and for text after a closing quote. */
std::vector<CsvRecord> readCsv (std::string_view text);
} // namespace velatone::render
