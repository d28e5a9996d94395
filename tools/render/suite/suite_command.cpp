#include "suite_command.h"

#include "evaluate.h"
#include "files/input_file.h"
#include "files/json_input.h"
#include "files/shown_text.h"
#include "interruption.h"
#include "manifest.h"
#include "progress.h"
#include "render_app.h"
#include "render_options.h"
#include "render_output.h"

#include <sstream>
#include <thread>

namespace velatone::render::suite
{
namespace
{
    /** A folder named on the command line; "" would be the current folder, which no one means. */
    juce::File folderNamed (const juce::String& option, const juce::String& name)
    {
        if (name.isEmpty())
            usageError (option + " needs a folder's name, not an empty one");
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    }

    /** Whether `folder` is a folder with anything in it, hidden files included. */
    bool holdsAnything (const juce::File& folder)
    {
        return folder.isDirectory() && juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories) != juce::RangedDirectoryIterator();
    }

    SuiteLimits suiteNamed (const juce::String& name)
    {
        if (const auto suite = findSuite (name.toStdString()))
            return *suite;
        usageError ("--suite " + name + " is not one of " + suiteNames().joinIntoString (", "));
    }

    void stopIfInterrupted()
    {
        if (interruption().load())
            throw RenderError (exitInterrupted, "interrupted");
    }

    void writeText (const juce::File& file, const juce::String& text)
    {
        PendingFile pending (file, &interruption());
        pending.stream().writeText (text, false, false, "\n");
        pending.commit();
    }

    int writeSuite (const SuiteLimits& suite, const juce::File& folder, std::ostream& out, std::ostream& err)
    {
        Manifest manifest { juce::String (suite.name.data(), suite.name.size()), planSuite (suite) };
        ProgressBar progress;
        size_t done = 0;
        for (auto& f : manifest.files)
        {
            stopIfInterrupted();
            const auto target = folder.getChildFile (f.file);
            if (! target.getParentDirectory().createDirectory())
                throw RenderError (exitOutput, "cannot create the folder " + target.getParentDirectory().getFullPathName());

            auto args = f.options;
            args.addArray ({ "-o", target.getFullPathName() });
            std::ostringstream renderOut, renderErr;
            RenderReport report;
            if (const auto status = renderToFiles (parseCommandLine (args), renderOut, renderErr, &interruption(), {}, &report); status != exitOk)
            {
                err << renderErr.str();
                throw RenderError (status, "the suite's file " + f.file + " could not be rendered");
            }
            // A capture must be heard as its packets carry it, whatever the network took.
            if (suite.files == SuiteFiles::captures)
                f.heardIfAccepted = report.keysCarried;
            progress.update ((double) ++done / (double) manifest.files.size());
        }

        // The manifests come last: a suite cut short has none, so no evaluation takes it for whole.
        stopIfInterrupted();
        writeText (folder.getChildFile (kManifestCsv), toCsv (manifest));
        writeText (folder.getChildFile (kManifestJson), toJson (manifest));
        out << "suite " << manifest.suite << ": " << manifest.files.size() << " files and " << kManifestCsv << ", " << kManifestJson << " in "
            << folder.getFullPathName() << "\n";
        return exitOk;
    }
} // namespace

int runSuiteCommand (const CommandLineValues& values, std::ostream& out, std::ostream& err)
{
    const auto& request = values.suite;
    if (request.evaluate)
    {
        if (! request.receiver || request.receiver->isEmpty())
            usageError ("--evaluate needs --receiver own, spandsp or cmd:COMMAND");
        const ProgramLimits program { std::chrono::seconds (request.receiverTimeoutSeconds.value_or (kDefaultReceiverTimeoutSeconds)), &interruption() };
        const auto jobs = values.jobs.value_or ((int) std::clamp (std::thread::hardware_concurrency(), 1u, (unsigned) kMaxJobs));
        return evaluateSuite ({ folderNamed ("--evaluate", *request.evaluate), *request.receiver, jobs, program }, out, err);
    }

    const auto name = request.suite.value_or (juce::String());
    const auto suite = suiteNamed (name);
    if (request.describe)
    {
        out << describe (suite);
        return exitOk;
    }
    if (! values.outputName)
        usageError ("--suite " + name + " needs -o DIR, the folder to write it to, or --describe");
    const auto output = folderNamed ("-o", *values.outputName);
    if (! request.force && holdsAnything (output))
        usageError ("-o " + output.getFullPathName() + " is not empty: --force writes the suite into it, over any file of the same name");
    if (! output.createDirectory())
        throw RenderError (exitOutput, "cannot create the folder " + output.getFullPathName());
    return writeSuite (suite, output, out, err);
}
} // namespace velatone::render::suite
