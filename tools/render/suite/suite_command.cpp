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
#include "report/chart_images.h"
#include "report/report_command.h"
#include "shared_work.h"

#include <atomic>
#include <map>
#include <mutex>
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

    int jobsFor (const CommandLineValues& values)
    {
        return values.jobs.value_or ((int) std::clamp (std::thread::hardware_concurrency(), 1u, (unsigned) kMaxJobs));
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

    /** Renders every file of `manifest` into `folder` on `jobs` threads, the
        calling one drawing the progress between its own files. The first
        render that fails stops the rest, and its status is thrown. */
    void renderFiles (Manifest& manifest, const SuiteLimits& suite, const juce::File& folder, int jobs, std::ostream& err)
    {
        for (const auto& f : manifest.files)
        {
            const auto target = folder.getChildFile (f.file);
            if (! target.getParentDirectory().createDirectory())
                throw RenderError (exitOutput, "cannot create the folder " + target.getParentDirectory().getFullPathName());
        }

        std::optional<RenderError> firstError;
        std::string firstErrorText;
        std::mutex failure;
        shareOut (manifest.files.size(), jobs, [&] (size_t i)
                  {
                      if (interruption().load())
                          return false;
                      auto& f = manifest.files[i];
                      auto args = f.options;
                      args.addArray ({ "-o", folder.getChildFile (f.file).getFullPathName() });
                      std::ostringstream renderOut, renderErr;
                      RenderReport report;
                      int status = exitFailure;
                      juce::String message;
                      try
                      {
                          status = renderToFiles (parseCommandLine (args), renderOut, renderErr, &interruption(), {}, &report);
                      }
                      catch (const RenderError& e)
                      {
                          status = e.exitCode;
                          message = e.what();
                      }
                      if (status != exitOk)
                      {
                          const std::scoped_lock lock (failure);
                          if (! firstError)
                          {
                              firstError.emplace (status, "the suite's file " + f.file + " could not be rendered"
                                                              + (message.isNotEmpty() ? ": " + message : juce::String()));
                              firstErrorText = renderErr.str();
                          }
                          return false;
                      }
                      // A capture must be heard as its packets carry it, whatever the network took.
                      if (suite.files == SuiteFiles::captures)
                          f.heardIfAccepted = report.keysCarried;
                      return true; });

        if (firstError)
        {
            err << firstErrorText;
            throw *firstError;
        }
    }

    /** A talk suite's recordings and plan; what could not be played is named on `err`. */
    Manifest planTalk (const SuiteLimits& suite, const std::optional<juce::String>& material, std::ostream& err)
    {
        std::optional<juce::File> userFolder;
        if (material)
        {
            userFolder = folderNamed ("--material", *material);
            if (! userFolder->isDirectory())
                throw RenderError (exitInput, "--material " + userFolder->getFullPathName() + " is not a folder");
        }
        std::vector<SkippedRecording> skipped;
        const auto recordings = findRecordings (materialSources (userFolder), skipped, &interruption());
        // Named by reason, a few files each: the packages hold dozens of silences.
        constexpr int kNamedPerReason = 3;
        std::map<juce::String, juce::StringArray> byReason;
        for (const auto& s : skipped)
            byReason[s.why].add (s.file.getFullPathName());
        for (const auto& [why, files] : byReason)
        {
            err << "velatone-render: skipped " << files.size() << (files.size() == 1 ? " file" : " files") << " (" << why << "): ";
            for (int i = 0; i < std::min (files.size(), kNamedPerReason); ++i)
                err << (i > 0 ? ", " : "") << files[i];
            err << (files.size() > kNamedPerReason ? ", ...\n" : "\n");
        }
        auto plan = planTalkSuite (suite, recordings);
        return { juce::String (suite.name.data(), suite.name.size()), std::move (plan.files), std::move (plan.channelTime) };
    }

    int writeSuite (const SuiteLimits& suite, const CommandLineValues& values, const juce::File& folder, std::ostream& out, std::ostream& err)
    {
        const auto talk = suite.files == SuiteFiles::talkOff || suite.files == SuiteFiles::talkDown;
        if (values.suite.material && ! talk)
            usageError ("--material goes with --suite talkoff or talkdown");
        auto manifest = talk ? planTalk (suite, values.suite.material, err) : Manifest { juce::String (suite.name.data(), suite.name.size()), planSuite (suite), {} };
        renderFiles (manifest, suite, folder, jobsFor (values), err);

        // The manifests come last: a suite cut short has none, so no evaluation takes it for whole.
        stopIfInterrupted();
        writeText (folder.getChildFile (kManifestCsv), toCsv (manifest));
        writeText (folder.getChildFile (kManifestJson), toJson (manifest));
        out << "suite " << manifest.suite << ": " << manifest.files.size() << " files and " << kManifestCsv << ", " << kManifestJson << " in "
            << folder.getFullPathName() << "\n";
        out << describeChannelTime (manifest.channelTime);
        return exitOk;
    }
} // namespace

namespace
{
    /** The tools --report-images draws with, found before any work is done; nothing without the option. */
    std::optional<report::ImageTools> imageToolsFor (const SuiteRequest& request)
    {
        if (! request.reportImages)
            return std::nullopt;
        if (! request.report)
            usageError ("--report-images draws the charts of a report: give it with --report OUT");
        return report::findImageTools();
    }

    void drawImages (const SuiteRequest& request, const juce::File& folder, const std::optional<report::ImageTools>& tools, std::ostream& out)
    {
        if (tools)
            report::writeChartImages (folder, *report::imageFormatNamed (request.reportImages->toStdString()), *tools, &interruption(), out);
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
        // The chart library and the image tools first: a missing one should not wait for every file to be heard.
        const auto library = request.report ? std::optional (report::findChartLibrary()) : std::nullopt;
        const auto images = imageToolsFor (request);
        const auto records = hearSuite ({ folderNamed ("--evaluate", *request.evaluate), *request.receiver, jobsFor (values), program });
        const auto status = printEvaluation (records, out, err);
        if (library)
        {
            const auto folder = folderNamed ("--report", *request.report);
            report::writeEvaluationReport (folder, records, *library, &interruption(), out);
            drawImages (request, folder, images, out);
        }
        return status;
    }
    if (! request.compare.empty())
    {
        if (! request.report)
            usageError ("--compare needs --report OUT, the folder to draw the results in");
        const auto images = imageToolsFor (request);
        std::vector<juce::File> files;
        for (const auto& name : request.compare)
            files.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (name));
        const auto folder = folderNamed ("--report", *request.report);
        const auto status = report::compareResults (folder, files, &interruption(), out);
        drawImages (request, folder, images, out);
        return status;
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
    return writeSuite (suite, values, output, out, err);
}
} // namespace velatone::render::suite
