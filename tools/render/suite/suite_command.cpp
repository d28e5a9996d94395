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
    [[noreturn]] void usageError (const juce::String& message) { throw RenderError (exitUsage, message); }

    struct SuiteCommand
    {
        juce::String suite;
        bool describe = false;
        bool force = false; // write into a folder that already holds something
        juce::File output, evaluate;
        juce::String receiver;
        int jobs = (int) std::max (1u, std::thread::hardware_concurrency());
        int receiverTimeoutSeconds = kDefaultReceiverTimeoutSeconds;
    };

    /** A whole number from 1 to `most`, for `option`. */
    int wholeNumber (const juce::String& option, const juce::String& text, int most)
    {
        // Read only as far as the most needs digits, so that a long one cannot wrap round.
        if (text.isEmpty() || text.length() > juce::String (most).length() || ! text.containsOnly ("0123456789") || text.getIntValue() < 1
            || text.getIntValue() > most)
            usageError (option + " needs a whole number from 1 to " + juce::String (most) + ", not \"" + shownText (text) + "\"");
        return text.getIntValue();
    }

    /** A folder named on the command line; "" would be the current folder, which no one means. */
    juce::File folderNamed (const juce::String& option, const juce::String& name)
    {
        if (name.isEmpty())
            usageError (option + " needs a folder's name, not an empty one");
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    }

    SuiteCommand parse (const juce::StringArray& args)
    {
        SuiteCommand c;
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
            else if (name == "--force")
                c.force = true;
            else if (name == "-o" || name == "--output")
                c.output = folderNamed (name, value());
            else if (name == "--evaluate")
                c.evaluate = folderNamed (name, value());
            else if (name == "--receiver")
                c.receiver = value();
            else if (name == "--receiver-timeout")
                c.receiverTimeoutSeconds = wholeNumber (name, value(), kMaxReceiverTimeoutSeconds);
            else if (name == "--jobs")
                c.jobs = wholeNumber (name, value(), kMaxEvaluationJobs);
            else
                usageError (name + " does not go with --suite or --evaluate (see --help)");
        }
        if (c.suite.isNotEmpty() && c.evaluate != juce::File())
            usageError ("--suite writes a suite and --evaluate hears one: give one of them");
        return c;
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
        for (const auto& f : manifest.files)
        {
            stopIfInterrupted();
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

        // The manifests come last: a suite cut short has none, so no evaluation takes it for whole.
        stopIfInterrupted();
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
        const ProgramLimits program { std::chrono::seconds (command.receiverTimeoutSeconds), &interruption() };
        return evaluateSuite ({ command.evaluate, command.receiver, command.jobs, program }, out, err);
    }

    const auto suite = suiteNamed (command.suite);
    if (command.describe)
    {
        out << describe (suite);
        return exitOk;
    }
    if (command.output == juce::File())
        usageError ("--suite " + command.suite + " needs -o DIR, the folder to write it to, or --describe");
    if (! command.force && holdsAnything (command.output))
        usageError ("-o " + command.output.getFullPathName() + " is not empty: --force writes the suite into it, over any file of the same name");
    if (! command.output.createDirectory())
        throw RenderError (exitOutput, "cannot create the folder " + command.output.getFullPathName());
    return writeSuite (suite, command.output, out, err);
}

juce::String suiteHelpText()
{
    return R"(Receiver test suites: files that sweep each property of the signal across the
limits a DTMF receiver must meet, and the verdict each should get.
  --suite NAME -o DIR   write the suite NAME ()"
           + suiteNames().joinIntoString (", ") + R"() to DIR, a new or empty
                        folder: 8000 Hz mono 16-bit WAV files, each with all
                        sixteen keys, in a folder per codec (none, pcmu, pcma,
                        gsm), and manifest.csv and manifest.json with one row
                        per file: the property varied, its value, the keys, the
                        verdict ("accept", "reject", or "either" between the
                        limits) and the renderer's options that make the file.
                        The manifests are written last: a suite cut short by a
                        signal has none
  --force               with --suite: write into a folder that is not empty,
                        over any file of the same name (without it, refused)
  --suite NAME --describe   print the limits that decide the verdicts
  --evaluate DIR --receiver RECEIVER
                        run a receiver over the suite in DIR and print, per
                        property, what it heard of each file, where it accepted
                        and rejected against the limits, and every file whose
                        result contradicts its verdict. RECEIVER is own (the
                        renderer's receiver), spandsp (spandsp's), each set to the
                        suite's limits, or cmd:COMMAND, a program run with the
                        file's path as its last argument (no shell is involved:
                        quote words with spaces) that prints the keys it heard
                        on standard output, separated by nothing, spaces, commas
                        or lines. The program runs in a process group of its
                        own; past its time limit, or on SIGINT or SIGTERM, the
                        group gets SIGTERM and then SIGKILL, and whatever it
                        left running when it ended gets SIGKILL. A program that
                        prints more than )"
           + describeBytes (kMaxReceiverOutputBytes) + R"( fails on the file (the rest is
                        counted, not kept).
                        manifest.json is checked whole before any file is
                        heard: a regular file of at most )"
           + describeBytes (kMaxManifestBytes) + R"(, UTF-8 JSON
                        nested at most )"
           + juce::String (kMaxJsonNesting) + R"( levels deep, in each row exactly
                        the fields the suite writes, each of its type, with a
                        property, unit, codec and verdict the suite knows, and
                        a file name no other row has, inside DIR: no absolute
                        path, no "..", no symbolic link that leads out of DIR,
                        and no FIFO, device or folder where a file should be.
                        A manifest that breaks any of it is refused (exit 3)
  --receiver-timeout SECONDS
                        how long cmd:COMMAND may take over one file, output
                        included, 1 to )"
           + juce::String (kMaxReceiverTimeoutSeconds) + R"( (default )" + juce::String (kDefaultReceiverTimeoutSeconds) + R"(); it fails on a file it
                        does not finish in time
  --jobs N              how many files to hear at once, 1 to )"
           + juce::String (kMaxEvaluationJobs) + R"( (default: one
                        per core)
)";
}
} // namespace velatone::render::suite
