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
    constexpr auto kProgressEvery = std::chrono::milliseconds (100);

    /** --batch FILE and --jobs N, and every other option as the rows' defaults. */
    struct BatchCommand
    {
        juce::String fileName; // as the user wrote it, for messages
        juce::File file;
        int jobs = 0;
        std::vector<GivenOption> defaults;
    };

    BatchCommand readBatchCommand (const CommandLine::Parsed& commandLine)
    {
        const auto& values = commandLine.values;
        BatchCommand command;
        command.fileName = values.batchFile.value_or (juce::String());
        command.file = fileArgument (command.fileName, juce::File::getCurrentWorkingDirectory());
        command.jobs = values.jobs.value_or ((int) std::clamp (std::thread::hardware_concurrency(), 1u, (unsigned) kMaxJobs));
        command.defaults = commandLine.renderOptions;

        // Checked once, with a number and a check standing in for the rows' own,
        // so that a bad default is one message rather than one for every row.
        const auto& standIn = CommandLine::forThisThread();
        parseCommandLine (BatchRows::argumentsOf (command.defaults, { { *standIn.renderOption ("number"), "1" }, { *standIn.renderOption ("verify"), "yes" } }));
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

int runBatch (const CommandLine::Parsed& commandLine, std::ostream& out, std::ostream& err, const CancelFlag& cancel)
{
    const auto command = readBatchCommand (commandLine);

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
