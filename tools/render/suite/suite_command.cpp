#include "suite_command.h"

#include "evaluate.h"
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
    [[noreturn]] void usageError (const juce::String& message) { throw RenderError (exitUsage, message); }

    struct SuiteCommand
    {
        juce::String suite;
        bool describe = false;
        juce::File output, evaluate;
        juce::String receiver;
        int jobs = (int) std::max (1u, std::thread::hardware_concurrency());
    };

    SuiteCommand parse (const juce::StringArray& args)
    {
        SuiteCommand c;
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        for (int i = 0; i < args.size(); ++i)
        {
            auto name = args[i];
            std::optional<juce::String> inlineValue;
            if (name.startsWith ("--") && name.containsChar ('='))
            {
                inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
            }
            auto value = [&]
            {
                if (inlineValue)
                    return *inlineValue;
                if (i + 1 >= args.size())
                    usageError (name + " needs a value (see --help)");
                return args[++i];
            };

            if (name == "--suite")
                c.suite = value();
            else if (name == "--describe")
                c.describe = true;
            else if (name == "-o" || name == "--output")
                c.output = cwd.getChildFile (value());
            else if (name == "--evaluate")
                c.evaluate = cwd.getChildFile (value());
            else if (name == "--receiver")
                c.receiver = value();
            else if (name == "--jobs")
            {
                const auto jobs = value();
                if (! jobs.containsOnly ("0123456789") || jobs.getIntValue() < 1 || jobs.getIntValue() > 256)
                    usageError ("--jobs needs a whole number from 1 to 256, not \"" + jobs + "\"");
                c.jobs = jobs.getIntValue();
            }
            else
                usageError (name + " does not go with --suite or --evaluate (see --help)");
        }
        if (c.suite.isNotEmpty() && c.evaluate != juce::File())
            usageError ("--suite writes a suite and --evaluate hears one: give one of them");
        return c;
    }

    SuiteLimits suiteNamed (const juce::String& name)
    {
        if (const auto suite = findSuite (name.toStdString()))
            return *suite;
        usageError ("--suite " + name + " is not one of " + suiteNames().joinIntoString (", "));
    }

    void writeText (const juce::File& file, const juce::String& text)
    {
        PendingFile pending (file);
        pending.stream().writeText (text, false, false, "\n");
        pending.commit();
    }

    int writeSuite (const SuiteLimits& suite, const juce::File& folder, std::ostream& out, std::ostream& err)
    {
        Manifest manifest { juce::String (suite.name.data(), suite.name.size()), planSuite (suite) };
        ProgressBar progress;
        size_t done = 0;
        for (const auto& f : manifest.files)
        {
            const auto target = folder.getChildFile (f.file);
            if (! target.getParentDirectory().createDirectory())
                throw RenderError (exitOutput, "cannot create the folder " + target.getParentDirectory().getFullPathName());

            auto args = f.options;
            args.addArray ({ "-o", target.getFullPathName() });
            std::ostringstream renderOut, renderErr;
            if (const auto status = renderToFiles (parseCommandLine (args), renderOut, renderErr, &interruption()); status != exitOk)
            {
                err << renderErr.str();
                throw RenderError (status, "the suite's file " + f.file + " could not be rendered");
            }
            progress.update ((double) ++done / (double) manifest.files.size());
        }

        writeText (folder.getChildFile (kManifestCsv), toCsv (manifest));
        writeText (folder.getChildFile (kManifestJson), toJson (manifest));
        out << "suite " << manifest.suite << ": " << manifest.files.size() << " files and " << kManifestCsv << ", " << kManifestJson << " in "
            << folder.getFullPathName() << "\n";
        return exitOk;
    }
} // namespace

bool isSuiteCommand (const juce::StringArray& args)
{
    for (const auto& a : args)
        if (a == "--suite" || a.startsWith ("--suite=") || a == "--evaluate" || a.startsWith ("--evaluate="))
            return true;
    return false;
}

int runSuiteCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto command = parse (args);
    if (command.evaluate != juce::File())
    {
        if (command.receiver.isEmpty())
            usageError ("--evaluate needs --receiver own, spandsp or cmd:COMMAND");
        return evaluateSuite (command.evaluate, command.receiver, command.jobs, out, err);
    }

    const auto suite = suiteNamed (command.suite);
    if (command.describe)
    {
        out << describe (suite);
        return exitOk;
    }
    if (command.output == juce::File())
        usageError ("--suite " + command.suite + " needs -o DIR, the folder to write it to, or --describe");
    if (! command.output.createDirectory())
        throw RenderError (exitOutput, "cannot create the folder " + command.output.getFullPathName());
    return writeSuite (suite, command.output, out, err);
}
} // namespace velatone::render::suite
