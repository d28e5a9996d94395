#pragma once

// What a report's charts draw, worked out from the receivers' records with
// the suite's own tables and the evaluation's own sums: the page only draws.

#include "suite/evaluate.h"

#include <vector>

namespace velatone::render::report
{
/** A receiver's name in a legend: "own", "spandsp", or a cmd: program's file
    name; a name that two receivers share gets its number. */
std::vector<juce::String> receiverLabels (const std::vector<suite::EvaluationRecords>& receivers);

/** The page's data, as the page's script reads it (see tools/report/page/report.js):
    the suite's limits, and for each receiver, in order, the points of each
    sweep (the share of keys heard per property, codec and value), the cells
    of each grid, the talk-off conditions, and its contradictions. All the
    receivers evaluated `suite`. */
juce::var reportData (const suite::SuiteLimits& suite, const std::vector<suite::EvaluationRecords>& receivers);
} // namespace velatone::render::report
