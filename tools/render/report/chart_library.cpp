/*
 * Locates the chart library's files on disk for the report to copy. chartLibraryFolders gives the
 * candidate folders, and findChartLibrary takes the first one that holds the complete set, noting
 * for each folder it passes over what was wrong there, for the error it throws when none will do.
 */
#include "chart_library.h"

#include "render_error.h"

#include <cstdlib>

#ifndef VELATONE_REPORT_LIBRARY_DIR
    #error "CMake names the folder npm installs the chart library into"
#endif

namespace velatone::render::report
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    /** The library's file in `folder`, by its name or as npm lays it out, or nothing. */
    std::optional<juce::File> fileIn (const juce::File& folder, const LibraryFile& file)
    {
        // For the first entry this tries vega.min.js, then vega/build/vega.min.js. An empty file
        // counts as missing.
        for (const auto& candidate : { folder.getChildFile (text (file.name)), folder.getChildFile (text (file.inPackages)) })
            if (candidate.existsAsFile() && candidate.getSize() > 0)
                return candidate;
        return std::nullopt;
    }

    // All or nothing: a set is never put together from two folders, which could mix versions.
    // files[i] belongs to kChartLibrary[i], and writeReportPage relies on that order; `missing` is
    // set only on failure, to the first name not found.
    std::optional<std::array<juce::File, kChartLibrary.size()>> libraryIn (const juce::File& folder, juce::String& missing)
    {
        std::array<juce::File, kChartLibrary.size()> files;
        for (size_t i = 0; i < kChartLibrary.size(); ++i)
        {
            const auto found = fileIn (folder, kChartLibrary[i]);
            if (! found)
            {
                missing = text (kChartLibrary[i].name);
                return std::nullopt;
            }
            files[i] = *found;
        }
        return files;
    }
} // namespace

std::vector<juce::File> chartLibraryFolders()
{
    // A variable set to an empty string counts as unset. Otherwise its folder is the only one
    // returned, so a wrong path fails instead of falling back to another copy.
    if (const auto* named = std::getenv (kChartLibraryVariable); named != nullptr && *named != '\0')
        return { juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (named)) };
    return { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("report-library"),
             juce::File (VELATONE_REPORT_LIBRARY_DIR) };
}

std::array<juce::File, kChartLibrary.size()> findChartLibrary()
{
    juce::StringArray looked;
    for (const auto& folder : chartLibraryFolders())
    {
        juce::String missing;
        if (const auto files = libraryIn (folder, missing))
            return *files;
        looked.add (folder.getFullPathName() + (folder.isDirectory() ? " (no " + missing + ")" : " (no such folder)"));
    }
    throw RenderError (exitOutput, "--report needs the chart library, which is not installed: looked in " + looked.joinIntoString (", ")
                                       + ". scripts/install-deps.sh installs it with npm (see README.md, \"Reports\"); no page was written");
}
} // namespace velatone::render::report
