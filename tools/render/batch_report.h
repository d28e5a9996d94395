#pragma once

#include "progress.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <ostream>
#include <string>

namespace velatone::render
{
/** What a batch prints: each row's reports and errors, whole and under its
    line, and one progress bar for the whole batch. Every method may be called
    from any thread: one lock keeps the lines of two rows and the bar apart. */
class BatchReport
{
public:
    /** `file` names the batch file in every message, as the user wrote it. */
    BatchReport (const juce::String& file, std::ostream& out, std::ostream& err);

    /** A row that will not be rendered, and why. */
    void badRow (int line, const juce::String& message);

    /** A row rendered with `status`: its standard output and error, as one
        render of the renderer would have printed them. */
    void rowDone (int line, int status, const std::string& output, const std::string& errors);

    /** Draws the bar at `rowsDone` (fractions of rows included) of `rows`. */
    void showProgress (double rowsDone, int rows);

    /** The highest status so far (exitOk when every row succeeded). */
    int worstStatus() const;

    /** Closes the batch: a line naming how many of `rows` failed, if any did. */
    void finish (int rows);

private:
    void record (int status);
    juce::String location (int line) const;

    const juce::String file;
    std::ostream& out;
    std::ostream& err;
    mutable std::mutex lock;
    ProgressBar bar;
    int worst = 0;
    int failed = 0;
};
} // namespace velatone::render
