#pragma once

// results.json: a receiver's evaluation of a suite, one record per file, as
// --evaluate --report writes it and --compare reads it back. Its schema is
// named and versioned (see README.md, "results.json"): a reader refuses a
// version it does not know rather than guess at it.

#include "suite/evaluate.h"

#include <string_view>

namespace velatone::render::report
{
inline constexpr const char* kResultsJson = "results.json";
inline constexpr const char* kResultsSchema = "velatone-results";
inline constexpr int kResultsSchemaVersion = 1;

/** Far above a suite's results (the window suite's are a few MiB), low
    enough that a hostile file cannot exhaust memory. */
inline constexpr size_t kMaxResultsBytes = 256u << 20;

juce::String toResultsJson (const suite::EvaluationRecords& records);

/** results.json's text, read as `file` (for messages), checked whole: JSON
    (see parseJsonInput), the schema's name and a version this renderer
    reads, exactly the header's fields and each record's, each of its type,
    with a suite the renderer knows and rows as its manifest has them (see
    RowReader), and each record's result, contradiction and counts as the
    keys it heard make them. Throws RenderError (exitInput) naming the file,
    the record and the field. */
suite::EvaluationRecords parseResults (std::string_view json, const juce::File& file);

/** Reads `file` through readInputFile (a regular file of at most
    kMaxResultsBytes) and parseResults. */
suite::EvaluationRecords readResults (const juce::File& file);
} // namespace velatone::render::report
