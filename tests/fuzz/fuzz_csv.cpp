// Hands arbitrary bytes to the batch file's CSV reader. Whatever the bytes, the
// reader must end (with records or with a CsvError naming a line within the
// text), its quick pass must find the very records that the full read finds,
// and reading again from a record's offset must give that record back: the
// batch checks its rows by the quick pass and renders them by the re-read.

#include "csv_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using velatone::render::CsvError;
using velatone::render::CsvReader;
using velatone::render::CsvRecord;

struct Found
{
    int line;
    size_t offset;
    std::vector<juce::String> fields;
};

/** Every record, and the line of the fault that ended the read, if any. */
std::vector<Found> readAll (std::string_view text, bool quick, std::optional<int>& faultLine)
{
    std::vector<Found> found;
    CsvReader reader (text);
    try
    {
        for (CsvRecord record; quick ? reader.skip() : reader.next (record);)
            found.push_back ({ reader.recordLineNumber(), reader.recordOffset(), quick ? std::vector<juce::String>() : record.fields });
    }
    catch (const CsvError& e)
    {
        faultLine = e.line;
    }
    return found;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    std::optional<int> fullFault, quickFault;
    const auto full = readAll (text, false, fullFault);
    const auto quick = readAll (text, true, quickFault);

    check (fullFault == quickFault);
    check (full.size() == quick.size());
    const auto lines = 1 + (int) std::count (text.begin(), text.end(), '\n') + (int) std::count (text.begin(), text.end(), '\r');
    if (fullFault)
        check (*fullFault >= 1 && *fullFault <= lines);

    for (size_t i = 0; i < full.size(); ++i)
    {
        check (full[i].line == quick[i].line && full[i].offset == quick[i].offset);
        check (full[i].offset < text.size() && full[i].line <= lines);

        CsvRecord again;
        CsvReader reader (text, full[i].offset, full[i].line);
        check (reader.next (again));
        check (again.line == full[i].line && again.fields == full[i].fields);
    }
    return 0;
}
