#pragma once

// A report: index.html, which draws its receivers' records with the chart
// library copied beside it, and opens from the disc in any current browser
// with no network.

#include "chart_library.h"
#include "suite/evaluate.h"

#include <vector>

namespace velatone::render::report
{
/** The page's own files beside index.html, built into the renderer. */
inline constexpr const char* kPageName = "index.html";
inline constexpr const char* kPageScript = "report.js";
inline constexpr const char* kPageStyle = "report.css";

/** Writes the report of `receivers` (one, or several side by side, all of
    `suite`) into `folder`, which it creates: the library, the page's script
    and style, and index.html last, each file whole or not at all. Throws
    RenderError (exitOutput) for what it cannot write. */
void writeReportPage (const juce::File& folder, const suite::SuiteLimits& suite, const std::vector<suite::EvaluationRecords>& receivers,
                      const std::array<juce::File, kChartLibrary.size()>& library, const CancelFlag* cancel);

/** `text` as HTML shows it: &, <, >, " and ' as entities. */
juce::String escapeHtml (const juce::String& text);
} // namespace velatone::render::report
