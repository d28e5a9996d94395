#include "batch.h"

#include "batch_report.h"
#include "batch_rows.h"
#include "files/output_path.h"

#include <condition_variable>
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

    /** The rows, shared out to the workers in order. */
    class RowQueue
    {
    public:
        RowQueue (const BatchRows& b, const std::vector<BatchRows::Row>& r, int workers)
            : batch (b)
            , rows (r)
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
                int status = exitOk;
                try
                {
                    status = renderToFiles (batch.optionsOf (row), output, errors, &cancel, [&share = shares[w]] (double fraction)
                                            { share.store (fraction, std::memory_order_relaxed); });
                }
                catch (const RenderError& e)
                {
                    // Checked before the batch began; only a change to the files since can make it fail now.
                    status = e.exitCode;
                    errors << "velatone-render: " << e.what() << "\n";
                }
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
        const BatchRows& batch;
        const std::vector<BatchRows::Row>& rows;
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
    const BatchRows batch ({ command.fileName, command.file, command.defaults }, cancel);
    const auto rows = batch.check (report, command.jobs, cancel);
    const auto numRows = batch.numRows();

    const TimerThreadKeeper timerThread;
    const auto workers = std::min (command.jobs, std::max (1, (int) rows.size()));
    RowQueue queue (batch, rows, workers);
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
