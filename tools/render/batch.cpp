#include "batch.h"

#include "batch_report.h"
#include "csv_reader.h"
#include "files/output_path.h"
#include "state_reader.h"

#include <condition_variable>
#include <map>
#include <sstream>
#include <thread>

namespace velatone::render
{
namespace
{
    constexpr int kMaxJobs = 256;
    constexpr auto kProgressEvery = std::chrono::milliseconds (100);

    [[noreturn]] void usageError (const juce::String& message) { throw RenderError (exitUsage, message); }

    /** --batch FILE and --jobs N, and every other option as the rows' defaults. */
    struct BatchCommand
    {
        juce::String fileName; // as the user wrote it, for messages
        juce::File file;
        int jobs = 0;
        juce::StringArray defaults;
        bool showHelp = false;
    };

    BatchCommand readBatchCommand (const juce::StringArray& args)
    {
        BatchCommand command;
        command.jobs = (int) std::clamp (std::thread::hardware_concurrency(), 1u, (unsigned) kMaxJobs);
        std::optional<juce::String> fileName;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto name = args[i].upToFirstOccurrenceOf ("=", false, false);
            const auto value = [&]
            {
                if (args[i].containsChar ('='))
                    return args[i].fromFirstOccurrenceOf ("=", false, false);
                if (i + 1 >= args.size())
                    usageError (name + " needs a value (see --help)");
                return args[++i];
            };

            if (name == "--batch")
            {
                if (fileName)
                    usageError ("--batch is given twice");
                fileName = value();
            }
            else if (name == "--jobs")
            {
                const auto text = value().trim();
                if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 4 || text.getIntValue() < 1 || text.getIntValue() > kMaxJobs)
                    usageError ("--jobs needs a whole number from 1 to " + juce::String (kMaxJobs) + ", not \"" + text + "\"");
                command.jobs = text.getIntValue();
            }
            else if (args[i] == "-h" || args[i] == "--help")
                command.showHelp = true;
            else
                command.defaults.add (args[i]);
        }

        command.fileName = fileName.value_or (juce::String());
        command.file = fileArgument (command.fileName, juce::File::getCurrentWorkingDirectory());
        if (command.showHelp)
            return command;

        // Checked once, with a number and a check standing in for the rows' own,
        // so that a bad default is one message rather than one for every row.
        auto check = command.defaults;
        check.addArray ({ "--number", "1", "--verify" });
        parseCommandLine (check);
        return command;
    }

    /** A batch file's column: the option it gives to every row. */
    struct Column
    {
        juce::String name;
        const LongOption* option;
    };

    std::vector<Column> readHeader (const CsvRecord& header, const juce::String& where)
    {
        std::vector<Column> columns;
        for (const auto& cell : header.fields)
        {
            const auto name = cell.trim().toLowerCase();
            const auto* option = findLongOption (name);
            const auto place = where + " column " + juce::String ((int) columns.size() + 1);
            if (name.isEmpty())
                usageError (place + " has no name");
            if (option == nullptr)
                usageError (place + ", \"" + cell + "\", names no option: the columns are the long options without their dashes, such as number, output or tone-ms (see --help)");
            columns.push_back ({ name, option });
        }
        for (const auto* required : { "number", "output" })
            if (std::none_of (columns.begin(), columns.end(), [&] (const Column& c)
                              { return c.name == required; }))
                usageError (where + " the first line names the columns, and it has no " + required + " column");
        return columns;
    }

    bool isYes (const juce::String& s) { return s.equalsIgnoreCase ("1") || s.equalsIgnoreCase ("yes") || s.equalsIgnoreCase ("true"); }
    bool isNo (const juce::String& s) { return s.equalsIgnoreCase ("0") || s.equalsIgnoreCase ("no") || s.equalsIgnoreCase ("false"); }

    /** The command line of one row: the defaults, then the row's own cells. */
    juce::StringArray rowArguments (const std::vector<Column>& columns, const CsvRecord& row, const BatchCommand& command)
    {
        if (row.fields.size() > columns.size())
            usageError (juce::String ((int) row.fields.size()) + " cells, but the first line names " + juce::String ((int) columns.size()) + " columns");

        auto args = command.defaults;
        juce::StringArray own;
        for (size_t c = 0; c < row.fields.size(); ++c)
        {
            const auto& cell = row.fields[c];
            const auto& column = columns[c];
            const auto option = "--" + column.name;
            if (cell.isEmpty())
                continue;

            switch (column.option->value)
            {
                case OptionValue::none:
                    if (isNo (cell))
                        args.removeString (option); // off for this row, whatever the command line says
                    else if (isYes (cell))
                        own.add (option);
                    else
                        usageError (column.name + " takes 1, yes or true, or 0, no or false, not \"" + cell + "\"");
                    break;
                case OptionValue::text:
                    own.addArray ({ option, cell });
                    break;
                case OptionValue::file:
                    own.addArray ({ option, (column.name == "state" ? fileArgument (cell, command.file.getParentDirectory())
                                                                    : outputArgument (cell, command.file.getParentDirectory()))
                                                .getFullPathName() });
                    break;
            }
        }
        args.addArray (own);
        return args;
    }

    struct Row
    {
        int line = 0;
        RenderOptions options;
    };

    /** Leaves out the rows that write a file another row writes too (or the batch
        file), or read one that another row writes: the order in which the rows
        finish would decide what is in it. */
    std::vector<Row> withoutClashes (std::vector<Row> rows, const juce::File& batchFile, BatchReport& report)
    {
        struct Writer
        {
            int line; // 0 for the batch file
            juce::String path;
        };
        std::map<std::string, Writer> writers; // destination -> its first writer
        if (const auto key = destinationKey (batchFile))
            writers.emplace (*key, Writer { 0, batchFile.getFullPathName() });

        std::vector<Row> kept;
        for (auto& row : rows)
        {
            const auto& o = row.options;
            std::optional<juce::String> clash;
            for (const auto* file : { &o.audioFile, &o.midiFile, &o.saveStateFile })
            {
                if (*file == juce::File() || clash)
                    continue;
                if (*file == standardOutput())
                {
                    clash = "writes to standard output, where the batch's reports go";
                    continue;
                }
                const auto key = destinationKey (*file);
                if (! key)
                    continue; // the null device takes any number of files
                const auto [it, isNew] = writers.emplace (*key, Writer { row.line, file->getFullPathName() });
                const auto& first = it->second;
                if (! isNew)
                    clash = first.line == 0 ? "would overwrite the batch file " + first.path
                                            : (first.line == row.line ? "writes " + first.path + " twice"
                                                                      : "writes " + file->getFullPathName() + ", which line " + juce::String (first.line) + " writes too");
            }
            if (clash)
                report.badRow (row.line, *clash);
            else
                kept.push_back (std::move (row));
        }

        std::vector<Row> safe;
        for (auto& row : kept)
        {
            const auto& state = row.options.stateFile;
            const auto key = state == juce::File() ? std::nullopt : destinationKey (state);
            const auto writer = key ? writers.find (*key) : writers.end();
            if (writer != writers.end() && writer->second.line != 0 && writer->second.line != row.line)
                report.badRow (row.line, "reads " + state.getFullPathName() + ", which line " + juce::String (writer->second.line) + " writes");
            else
                safe.push_back (std::move (row));
        }
        return safe;
    }

    std::vector<CsvRecord> readBatchFile (const BatchCommand& command)
    {
        juce::MemoryBlock data;
        if (! command.file.existsAsFile() || ! command.file.loadFileAsData (data))
            usageError ("cannot read the batch file " + command.fileName);

        const auto text = std::string_view (static_cast<const char*> (data.getData()), data.getSize());
        if (! state::isValidUtf8 (text.data(), text.size()))
        {
            auto line = 1;
            for (size_t start = 0; start < text.size(); ++line)
            {
                const auto end = std::min (text.find ('\n', start), text.size());
                if (! state::isValidUtf8 (text.data() + start, end - start))
                    break;
                start = end + 1;
            }
            usageError (command.fileName + ":" + juce::String (line) + ": not valid UTF-8");
        }

        try
        {
            auto records = readCsv (text);
            if (records.empty())
                usageError (command.fileName + ": the file is empty; its first line names the columns (see --help)");
            if (records.size() == 1)
                usageError (command.fileName + ": no rows below the first line, which names the columns");
            return records;
        }
        catch (const CsvError& e)
        {
            usageError (command.fileName + ":" + juce::String (e.line) + ": " + e.what());
        }
    }

    /** The rows that may be rendered; the others are reported. */
    std::vector<Row> readRows (const BatchCommand& command, BatchReport& report, int& numRows)
    {
        const auto records = readBatchFile (command);
        const auto columns = readHeader (records.front(), command.fileName + ":" + juce::String (records.front().line) + ":");
        numRows = (int) records.size() - 1;

        std::vector<Row> rows;
        for (size_t r = 1; r < records.size(); ++r)
        {
            try
            {
                rows.push_back ({ records[r].line, parseCommandLine (rowArguments (columns, records[r], command)) });
            }
            catch (const RenderError& e)
            {
                report.badRow (records[r].line, e.what());
            }
        }
        return withoutClashes (std::move (rows), command.file, report);
    }

    /** The rows, shared out to the workers in order. */
    class RowQueue
    {
    public:
        RowQueue (const std::vector<Row>& r, int workers)
            : rows (r)
            , shares ((size_t) workers)
        {
        }

        /** Worker `w`: renders rows until none is left or `cancel` turns true. */
        void work (size_t w, BatchReport& report, const CancelFlag& cancel)
        {
            for (auto next = taken.fetch_add (1); next < rows.size() && ! cancel.load(); next = taken.fetch_add (1))
            {
                const auto& row = rows[next];
                std::ostringstream output, errors;
                const auto status = renderToFiles (row.options, output, errors, &cancel, [&share = shares[w]] (double fraction)
                                                   { share.store (fraction, std::memory_order_relaxed); });
                if (status != exitInterrupted)
                    report.rowDone (row.line, status, output.str(), errors.str());

                const std::scoped_lock hold (lock);
                shares[w].store (0.0, std::memory_order_relaxed);
                ++finished;
                changed.notify_all();
            }
        }

        struct Progress
        {
            double rowsDone; // with the share done of the rows in progress
            bool allStopped;
        };

        /** Waits until every worker has stopped or `timeout` has passed. */
        Progress waitForProgress (std::chrono::milliseconds timeout)
        {
            std::unique_lock hold (lock);
            changed.wait_for (hold, timeout, [&]
                              { return stopped == (int) shares.size(); });
            auto done = (double) finished;
            for (const auto& share : shares)
                done += share.load (std::memory_order_relaxed);
            return { done, stopped == (int) shares.size() };
        }

        void workerStopped()
        {
            const std::scoped_lock hold (lock);
            ++stopped;
            changed.notify_all();
        }

    private:
        const std::vector<Row>& rows;
        std::atomic<size_t> taken { 0 };
        std::vector<std::atomic<double>> shares; // each worker's current row, 0 to 1

        std::mutex lock;
        std::condition_variable changed;
        size_t finished = 0;
        int stopped = 0;
    };
} // namespace

bool isBatch (const juce::StringArray& args)
{
    return std::any_of (args.begin(), args.end(), [] (const juce::String& a)
                        { return a == "--batch" || a.startsWith ("--batch="); });
}

int runBatch (const juce::StringArray& args, std::ostream& out, std::ostream& err, const CancelFlag& cancel)
{
    const auto command = readBatchCommand (args);
    if (command.showHelp)
    {
        out << helpText();
        return exitOk;
    }

    BatchReport report (command.fileName, out, err);
    auto numRows = 0;
    const auto rows = readRows (command, report, numRows);

    const TimerThreadKeeper timerThread;
    const auto workers = std::min (command.jobs, std::max (1, (int) rows.size()));
    RowQueue queue (rows, workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&, w]
                              {
                                  queue.work ((size_t) w, report, cancel);
                                  queue.workerStopped(); });

    // This thread draws the bar; the rows that were left out count as done.
    const auto badRows = numRows - (int) rows.size();
    for (auto progress = queue.waitForProgress (kProgressEvery);; progress = queue.waitForProgress (kProgressEvery))
    {
        report.showProgress (badRows + progress.rowsDone, numRows);
        if (progress.allStopped)
            break;
    }
    for (auto& thread : threads)
        thread.join();

    if (cancel.load())
        return exitInterrupted;
    report.finish (numRows);
    return report.worstStatus();
}
} // namespace velatone::render
