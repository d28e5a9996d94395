#pragma once

#include "batch_report.h"
#include "command_line/command_line.h"
#include "csv_reader.h"
#include "render_app.h"
#include "render_options.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace velatone::render
{
/** A batch file's rows, read and checked before the first render.

    The file's text is held once; a row is kept as the place where its record
    starts, and read again when it is rendered, so that a batch of millions of
    rows takes little more memory than its file. */
class BatchRows
{
public:
    struct Source
    {
        juce::String fileName; // as the user wrote it, for messages
        juce::File file;
        std::vector<GivenOption> defaults; // the command line's options, under each row's own cells
    };

    /** Where a row's record starts in the text. */
    struct Row
    {
        int line = 0;
        size_t offset = 0;
    };

    /** Reads the file and its first line, which names the columns. Throws
        RenderError for a batch refused whole (exitUsage, or exitInput for a file
        past its size limit or no regular file) and exitInterrupted when
        `cancel` rises meanwhile. */
    BatchRows (Source source, const CancelFlag& cancel);

    /** Reads every row and checks it as the command line is checked, then
        refuses the rows that write a file another row writes (or the batch
        file), or read a state that another row writes: the order in which the
        rows finish would decide what is in it. Each refused row is reported;
        the others are returned in the file's order. The rows are checked on
        `jobs` threads; throws RenderError (exitInterrupted) when `cancel` rises. */
    std::vector<Row> check (BatchReport& report, int jobs, const CancelFlag& cancel) const;

    /** How many rows the file has, refused or not (after check()). */
    int numRows() const noexcept { return rowCount; }

    /** A row's options, read again; throws RenderError as parseCommandLine does. */
    RenderOptions optionsOf (const Row& row) const;

    /** One cell: its column's option and the cell's text, as written. */
    struct Cell
    {
        GivenOption option;
        juce::String text;
    };

    /** The command line of a row: the defaults, and over them the cells (whose
        file names are already whole paths). A cell replaces its option's
        default, or adds to it for an option that repeats; a switch's cell
        turns it on or off. Throws RenderError (exitUsage) for a switch's
        cell that is neither yes nor no. */
    static juce::StringArray argumentsOf (std::vector<GivenOption> defaults, const std::vector<Cell>& cells);

private:
    juce::StringArray argumentsOf (const CsvRecord& record) const;
    CsvRecord recordAt (const Row& row) const;

    Source source;
    std::string text;
    std::vector<GivenOption> columns;
    size_t firstRowOffset = 0;
    int firstRowLine = 0;
    mutable int rowCount = 0;
};
} // namespace velatone::render
