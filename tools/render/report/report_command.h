#pragma once

// The two ways a report is written: after an evaluation, with its records,
// or from results.json files that evaluations wrote, side by side.

#include "report/chart_library.h"
#include "suite/evaluate.h"

#include <ostream>

namespace velatone::render::report
{
/** Writes results.json and the page of one evaluation into `folder`, and
    says where on `out`. Throws RenderError (exitOutput) for what it cannot write. */
void writeEvaluationReport (const juce::File& folder, const suite::EvaluationRecords& records, const std::array<juce::File, kChartLibrary.size()>& library,
                            const CancelFlag* cancel, std::ostream& out);

/** Reads every results.json of `files` (see readResults) and draws them in
    one page in `folder`. Throws RenderError: exitInput for results it cannot
    read or of another suite than the first's, exitOutput for the library
    missing or a file it cannot write. */
int compareResults (const juce::File& folder, const std::vector<juce::File>& files, const CancelFlag* cancel, std::ostream& out);
} // namespace velatone::render::report
