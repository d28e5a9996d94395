#include "batch_rows.h"

#include "command_line/option_values.h"
#include "files/input_file.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "programs/preset_folder.h"
#include "state_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <thread>

namespace velatone::render
{
namespace
{
    // How many rows are checked between two looks at the cancel flag.
    constexpr int kRowsPerCancelCheck = 1024;

    void stopIfCancelled (const CancelFlag& cancel)
    {
        if (cancel.load())
            throw RenderError (exitInterrupted, "interrupted");
    }

    /** The line of the first byte that is not UTF-8. */
    int lineOfBadUtf8 (std::string_view text)
    {
        auto line = 1;
        for (size_t start = 0; start < text.size(); ++line)
        {
            const auto end = std::min (text.find ('\n', start), text.size());
            if (! state::isValidUtf8 (text.data() + start, end - start))
                break;
            start = end + 1;
        }
        return line;
    }

    /** A file a row writes or reads, by a hash of the key of where it lands:
        16 bytes however long its path. Two uses with one hash are told apart
        by their keys, worked out again. */
    struct FileUse
    {
        size_t hash;
        uint32_t row;   // index into the rows, or kBatchFile
        uint32_t which; // index into filesOf()
    };
    constexpr uint32_t kBatchFile = 0; // rows are counted from 1, so the batch file sorts first in its group

    bool byHashThenRow (const FileUse& a, const FileUse& b) { return std::tie (a.hash, a.row) < std::tie (b.hash, b.row); }

    /** The files a render writes, then the one it reads. */
    std::array<const juce::File*, 4> filesOf (const RenderOptions& o) { return { &o.audioFile, &o.midiFile, &o.saveStateFile, &o.stateFile }; }
    constexpr uint32_t kStateRead = 3;
} // namespace

BatchRows::BatchRows (Source s, const CancelFlag& cancel)
    : source (std::move (s))
{
    if (! source.file.exists())
        usageError ("cannot read the batch file " + source.fileName + ": there is no such file");
    text = readInputFile (source.file, { "the batch file", kMaxBatchFileBytes, exitUsage }, &cancel);

    if (text.find ('\0') == std::string::npos && ! state::isValidUtf8 (text.data(), text.size()))
        usageError (source.fileName + ":" + juce::String (lineOfBadUtf8 (text)) + ": not valid UTF-8");

    try
    {
        CsvReader reader (text);
        CsvRecord header;
        if (! reader.next (header))
            usageError (source.fileName + ": the file is empty; its first line names the columns (see --help)");
        firstRowOffset = reader.offset();
        firstRowLine = reader.line();

        const auto where = source.fileName + ":" + juce::String (header.line) + ":";
        const auto& commandLine = CommandLine::forThisThread();
        for (const auto& cell : header.fields)
        {
            const auto name = cell.trim().toLowerCase();
            const auto option = commandLine.renderOption (name);
            const auto place = where + " column " + juce::String ((int) columns.size() + 1);
            if (name.isEmpty())
                usageError (place + " has no name");
            if (! option)
                usageError (place + ", \"" + shownText (cell) + "\", names no option: the columns are the long options without their dashes, such as number, output or tone-ms (see --help)");
            for (size_t earlier = 0; earlier < columns.size(); ++earlier)
                if (columns[earlier].name == name)
                    usageError (place + ", \"" + shownText (cell) + "\", names the option of column " + juce::String ((int) earlier + 1) + " again: give each option one column");
            columns.push_back (*option);
        }
        for (const auto* required : { "number", "output" })
            if (std::none_of (columns.begin(), columns.end(), [&] (const GivenOption& c)
                              { return c.name == required; }))
                usageError (where + " the first line names the columns, and it has no " + required + " column");

        CsvRecord row;
        if (! CsvReader (text, firstRowOffset, firstRowLine).next (row))
            usageError (source.fileName + ": no rows below the first line, which names the columns");
    }
    catch (const CsvError& e)
    {
        usageError (source.fileName + ":" + juce::String (e.line) + ": " + e.what());
    }
}

juce::StringArray BatchRows::argumentsOf (std::vector<GivenOption> options, const std::vector<Cell>& cells)
{
    for (const auto& [option, text] : cells)
    {
        const auto given = std::find_if (options.begin(), options.end(), [&] (const GivenOption& o)
                                         { return o.name == option.name; });
        if (option.takes == OptionTakes::nothing)
        {
            const auto on = readSwitch (text);
            if (! on)
                usageError (option.name + " takes 1, yes, true or on, or 0, no, false or off, not \"" + shownText (text) + "\"");
            if (! *on && given != options.end())
                options.erase (given); // off for this row, whatever the command line says
            else if (*on && given == options.end())
                options.push_back (option);
        }
        else if (given == options.end())
            options.push_back ({ option.name, option.takes, option.repeats, { text } });
        else if (option.repeats)
            given->values.push_back (text);
        else
            given->values = { text };
    }
    return render::argumentsOf (options);
}

juce::StringArray BatchRows::argumentsOf (const CsvRecord& record) const
{
    if (record.fields.size() != columns.size())
        usageError (juce::String ((int) record.fields.size()) + (record.fields.size() == 1 ? " cell" : " cells") + ", but the first line names "
                    + juce::String ((int) columns.size()) + " columns");

    std::vector<Cell> cells;
    const auto folder = source.file.getParentDirectory();
    for (size_t c = 0; c < record.fields.size(); ++c)
    {
        const auto& cell = record.fields[c];
        const auto& column = columns[c];
        if (cell.isEmpty())
            continue;
        if (column.takes == OptionTakes::file || (column.takes == OptionTakes::preset && presets::isPresetPath (cell)))
            cells.push_back ({ column, fileArgument (cell, folder).getFullPathName() });
        else if (column.takes == OptionTakes::output)
            cells.push_back ({ column, outputArgument (cell, folder).getFullPathName() });
        else
            cells.push_back ({ column, cell });
    }
    return argumentsOf (source.defaults, cells);
}

CsvRecord BatchRows::recordAt (const Row& row) const
{
    CsvRecord record;
    CsvReader (text, row.offset, row.line).next (record);
    return record;
}

RenderOptions BatchRows::optionsOf (const Row& row) const { return parseCommandLine (argumentsOf (recordAt (row))); }

std::vector<BatchRows::Row> BatchRows::check (BatchReport& report, int jobs, const CancelFlag& cancel) const
{
    // Where every record starts, found by one quick pass; rows are counted from
    // 1 in `rows`, so that index 0 stands for the batch file.
    std::vector<Row> rows (1);
    try
    {
        CsvReader reader (text, firstRowOffset, firstRowLine);
        for (auto passed = 0; reader.skip(); ++passed)
        {
            if (passed % kRowsPerCancelCheck == 0)
                stopIfCancelled (cancel);
            rows.push_back ({ reader.recordLineNumber(), reader.recordOffset() });
        }
    }
    catch (const CsvError& e)
    {
        usageError (source.fileName + ":" + juce::String (e.line) + ": " + e.what());
    }
    rowCount = (int) rows.size() - 1;

    // Each row checked as its command line would be, on every core: a row is
    // one function of its own cells, and the syscalls that look for its files
    // are most of the time.
    struct Findings
    {
        std::vector<FileUse> writes, reads;
        std::map<uint32_t, juce::String> refusals; // by row
    };
    std::vector<Findings> findings ((size_t) std::max (1, jobs));
    std::atomic<size_t> nextChunk { 0 };
    const auto checkRows = [&] (Findings& found)
    {
        const std::hash<std::string> hashOf;
        for (auto chunk = nextChunk.fetch_add (1); chunk * kRowsPerCancelCheck + 1 < rows.size() && ! cancel.load(); chunk = nextChunk.fetch_add (1))
        {
            const auto end = std::min (rows.size(), (chunk + 1) * kRowsPerCancelCheck + 1);
            for (auto index = (uint32_t) (chunk * kRowsPerCancelCheck + 1); index < end; ++index)
            {
                try
                {
                    const auto options = optionsOf (rows[index]);
                    const auto files = filesOf (options);
                    for (uint32_t which = 0; which < files.size(); ++which)
                    {
                        if (*files[which] == juce::File())
                            continue;
                        if (*files[which] == standardOutput() && which != kStateRead)
                            found.refusals.emplace (index, "writes to standard output, where the batch's reports go");
                        else if (const auto key = destinationKey (*files[which]))
                            (which == kStateRead ? found.reads : found.writes).push_back ({ hashOf (*key), index, which });
                    }
                }
                catch (const RenderError& e)
                {
                    found.refusals.emplace (index, e.what());
                }
            }
        }
    };
    {
        std::vector<std::thread> helpers;
        for (size_t j = 1; j < findings.size(); ++j)
            helpers.emplace_back (checkRows, std::ref (findings[j]));
        checkRows (findings[0]);
        for (auto& helper : helpers)
            helper.join();
    }
    stopIfCancelled (cancel);

    std::vector<FileUse> writes, reads;
    std::map<uint32_t, juce::String> refusals;
    for (auto& found : findings)
    {
        writes.insert (writes.end(), found.writes.begin(), found.writes.end());
        reads.insert (reads.end(), found.reads.begin(), found.reads.end());
        refusals.merge (found.refusals);
        found = {};
    }
    const auto refuse = [&] (uint32_t index, const juce::String& why)
    { refusals.emplace (index, why); };
    const std::hash<std::string> hashOf;

    const auto batchFileKey = destinationKey (source.file);
    const auto fileOf = [&] (const FileUse& use) -> juce::File
    { return use.row == kBatchFile ? source.file : *filesOf (optionsOf (rows[use.row]))[use.which]; };
    const auto keyOf = [&] (const FileUse& use)
    { return use.row == kBatchFile ? batchFileKey : destinationKey (fileOf (use)); };
    if (batchFileKey)
        writes.push_back ({ hashOf (*batchFileKey), kBatchFile, 0 });

    // The first writer of each file keeps it; a later one is refused. Uses of
    // one hash are compared by their keys, which only a clash (or a rare
    // collision of hashes) works out again.
    std::sort (writes.begin(), writes.end(), byHashThenRow);
    for (size_t groupStart = 0, groupEnd = 0; groupStart < writes.size(); groupStart = groupEnd)
    {
        groupEnd = groupStart + 1;
        while (groupEnd < writes.size() && writes[groupEnd].hash == writes[groupStart].hash)
            ++groupEnd;
        if (groupEnd - groupStart == 1)
            continue;

        std::map<std::optional<std::string>, uint32_t> firstWriter; // in the group, by key
        for (auto i = groupStart; i < groupEnd; ++i)
        {
            const auto [first, isFirst] = firstWriter.emplace (keyOf (writes[i]), writes[i].row);
            const auto firstRow = first->second;
            if (isFirst || firstRow == writes[i].row)
                continue;
            refuse (writes[i].row, firstRow == kBatchFile ? "would overwrite the batch file " + source.file.getFullPathName()
                                                          : "writes " + fileOf (writes[i]).getFullPathName() + ", which line "
                                                                + juce::String (rows[firstRow].line) + " writes too");
        }
    }
    for (const auto& read : reads)
    {
        std::optional<std::optional<std::string>> readKey; // worked out once there is a writer to compare
        for (auto writer = std::lower_bound (writes.begin(), writes.end(), FileUse { read.hash, 0, 0 }, byHashThenRow);
             writer != writes.end() && writer->hash == read.hash; ++writer)
        {
            if (writer->row == kBatchFile || writer->row == read.row)
                continue;
            if (! readKey)
                readKey = keyOf (read);
            if (keyOf (*writer) != *readKey)
                continue;
            refuse (read.row, "reads " + fileOf (read).getFullPathName() + ", which line " + juce::String (rows[writer->row].line) + " writes");
            break;
        }
    }

    std::vector<Row> kept;
    for (uint32_t i = 1; i < rows.size(); ++i)
    {
        if (const auto refused = refusals.find (i); refused != refusals.end())
            report.badRow (rows[i].line, refused->second);
        else
            kept.push_back (rows[i]);
    }
    return kept;
}
} // namespace velatone::render
