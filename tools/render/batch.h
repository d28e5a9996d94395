#pragma once

#include "command_line/command_line.h"
#include "render_app.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace velatone::render
{
/** Renders every row of the CSV file that --batch names, on --jobs threads (all
    the cores by default). The other options on the command line apply to every
    row, under the row's own cells.

    Every row is read and checked before the first render: a bad row is reported
    as "velatone-render: FILE:LINE: message" and left out, and the others are
    rendered. A file that cannot be read, is not CSV or has a column that is no
    option is refused whole, before anything is rendered. Each row's reports are
    printed whole when it finishes, under a heading with its line, and its
    errors with its line; one progress bar covers the whole batch.

    Returns exitOk when every row succeeded, otherwise the highest status of
    the rows (exitUsage for a bad row), exitUsage for a batch refused whole, and
    exitInterrupted once `cancel` turns true (the rows finished so far keep
    their files). Call it on the main thread, with JUCE initialised. */
int runBatch (const CommandLine::Parsed& commandLine, std::ostream& out, std::ostream& err, const CancelFlag& cancel);
} // namespace velatone::render
