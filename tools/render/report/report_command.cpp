/*
 * Writes a report from one evaluation's records in memory, or from several results files read
 * back. Both ways end in writeReportPage and then print where the page is; only the first also
 * writes results.json.
 */
#include "report_command.h"

#include "files/pending_file.h"
#include "report_page.h"
#include "results_file.h"

namespace velatone::render::report
{
namespace
{
    void sayWhere (const juce::File& folder, std::ostream& out)
    {
        out << "report: " << folder.getChildFile (kPageName).getFullPathName() << "\n";
    }
} // namespace

void writeEvaluationReport (const juce::File& folder, const suite::EvaluationRecords& records, const std::array<juce::File, kChartLibrary.size()>& library,
                            const CancelFlag* cancel, std::ostream& out)
{
    // The records must name a suite that findSuite knows, as the result is dereferenced below.
    const auto suite = suite::findSuite (records.suite.toStdString());
    if (! folder.createDirectory())
        throw RenderError (exitOutput, "cannot create the folder " + folder.getFullPathName());
    {
        // Committed before the page is begun, so the evaluation's results stay on disk even if the
        // page then fails.
        PendingFile results (folder.getChildFile (kResultsJson), cancel);
        results.stream().writeText (toResultsJson (records), false, false, "\n");
        results.commit();
    }
    writeReportPage (folder, *suite, { records }, library, cancel);
    sayWhere (folder, out);
}

int compareResults (const juce::File& folder, const std::vector<juce::File>& files, const CancelFlag* cancel, std::ostream& out)
{
    // The library first: a missing one should not wait for every file to be read.
    const auto library = findChartLibrary();
    std::vector<suite::EvaluationRecords> receivers;
    for (const auto& file : files)
    {
        auto records = readResults (file);
        // Every file is held against the first, which is why the message names files.front() as
        // the other side.
        if (! receivers.empty() && records.suite != receivers.front().suite)
            throw RenderError (exitInput, file.getFullPathName() + " holds results of the suite " + records.suite + ", and " + files.front().getFullPathName()
                                              + " of " + receivers.front().suite + ": --compare draws the results of one suite");
        receivers.push_back (std::move (records));
    }
    // `files` must not be empty, since front() is used here. The receivers keep the order of
    // `files`, and so does the page.
    writeReportPage (folder, *suite::findSuite (receivers.front().suite.toStdString()), receivers, library, cancel);
    sayWhere (folder, out);
    return exitOk;
}
} // namespace velatone::render::report
