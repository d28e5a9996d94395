#pragma once

// The chart library a report's page draws with (Vega, Vega-Lite and
// vega-embed), installed by scripts/install-deps.sh with npm and copied
// beside every report, so that the page opens with no network.

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>
#include <vector>

namespace velatone::render::report
{
/** One file of the library: its name beside the report, and where npm puts it in node_modules. */
struct LibraryFile
{
    std::string_view name;
    std::string_view inPackages;
};

/** The scripts in the order the page loads them, then their licences. */
inline constexpr std::array<LibraryFile, 6> kChartLibrary { {
    { "vega.min.js", "vega/build/vega.min.js" },
    { "vega-lite.min.js", "vega-lite/build/vega-lite.min.js" },
    { "vega-embed.min.js", "vega-embed/build/vega-embed.min.js" },
    { "vega-LICENSE.txt", "vega/LICENSE" },
    { "vega-lite-LICENSE.txt", "vega-lite/LICENSE" },
    { "vega-embed-LICENSE.txt", "vega-embed/LICENSE" },
} };

/** The environment variable that names the library's folder instead. */
inline constexpr const char* kChartLibraryVariable = "VELATONE_REPORT_LIBRARY";

/** Where the library is looked for, in order: the folder $VELATONE_REPORT_LIBRARY
    names (when set, it alone), report-library/ beside the executable, and
    the node_modules folder that CMake was configured with. */
std::vector<juce::File> chartLibraryFolders();

/** The library's files, found in the first of: the folder $VELATONE_REPORT_LIBRARY
    names (when set, it alone), report-library/ beside the executable, and
    the node_modules folder that CMake was configured with; each either holds
    the files by their names or as npm lays them out. Throws RenderError
    (exitOutput) naming where it looked when a file is missing or empty. */
std::array<juce::File, kChartLibrary.size()> findChartLibrary();
} // namespace velatone::render::report
