/*
 * Finds the programs that draw a report's charts as image files, then runs them. findImageTools
 * checks Node, the browser and playwright-core in that order and throws at the first one missing.
 * Its result goes to writeChartImages, which starts Node once on the built-in script and reads the
 * script's printed lines: drawn images are passed on to the caller's stream, and a failure becomes
 * a RenderError.
 */
#include "chart_images.h"

#include "render_error.h"
#include "report/chart_library.h"
#include "report/report_assets.h"
#include "suite/receiver_process.h"

#include <cstdlib>

#include <unistd.h>

namespace velatone::render::report
{
namespace
{
    // Starting Chromium and drawing the window suite's maps takes seconds;
    // this leaves room for a busy machine, and still ends a browser that hangs.
    constexpr std::chrono::seconds kDrawingTimeout { 600 };

    constexpr const char* kDefaultBrowser = "/usr/bin/chromium";

    juce::String fromEnvironment (const char* name)
    {
        // An unset variable and an empty one both come back as an empty string, so callers need
        // only one test for "not given".
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    bool isExecutableFile (const juce::File& file)
    {
        // A folder can carry the execute permission too, so access() alone would accept one;
        // existsAsFile() rules that out.
        return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    /** The first executable file called `name` in $PATH's folders. */
    std::optional<juce::File> onSearchPath (const juce::String& name)
    {
        for (const auto& folder : juce::StringArray::fromTokens (fromEnvironment ("PATH"), ":", ""))
        {
            if (folder.isEmpty())
                continue;
            // getChildFile() returns an absolute path as it is, so only relative entries of the
            // search path are taken from the working directory.
            const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);
            if (isExecutableFile (candidate))
                return candidate;
        }
        return std::nullopt;
    }

    [[noreturn]] void missing (const juce::String& what)
    {
        throw RenderError (exitOutput, "--report-images needs " + what + ". scripts/install-deps.sh installs it (see README.md, \"Reports\"); no image was drawn");
    }
} // namespace

std::optional<ImageFormat> imageFormatNamed (std::string_view name)
{
    const auto text = juce::String (name.data(), name.size()).toLowerCase();
    if (text == "svg")
        return ImageFormat::svg;
    if (text == "png")
        return ImageFormat::png;
    return std::nullopt;
}

ImageTools findImageTools()
{
    ImageTools tools;
    if (const auto node = onSearchPath ("node"))
        tools.node = *node;
    else
        missing ("Node.js (node on the search path)");

    // A relative name is resolved against the working directory and is not looked up in $PATH:
    // "chromium" means the file of that name in the current folder.
    const auto named = fromEnvironment (kBrowserVariable);
    tools.browser = juce::File::getCurrentWorkingDirectory().getChildFile (named.isNotEmpty() ? named : juce::String (kDefaultBrowser));
    if (! isExecutableFile (tools.browser))
        missing ("Chromium, looked for at " + tools.browser.getFullPathName() + (named.isNotEmpty() ? juce::String (" ($") + kBrowserVariable + ")" : juce::String()));

    juce::StringArray looked;
    for (const auto& folder : chartLibraryFolders())
    {
        const auto package = folder.getChildFile ("playwright-core");
        // Only npm's layout will do here: a folder that holds just the chart library's files by
        // their names has no playwright-core/package.json, and the search moves on to the next.
        if (package.getChildFile ("package.json").existsAsFile())
        {
            tools.playwright = package;
            return tools;
        }
        looked.add (package.getFullPathName());
    }
    missing ("the npm package playwright-core, looked for at " + looked.joinIntoString (", "));
}

void writeChartImages (const juce::File& folder, ImageFormat format, const ImageTools& tools, const CancelFlag* cancel, std::ostream& out)
{
    // The order of the last four arguments is what the script relies on: playwright-core's folder,
    // the browser, the report's folder, the format.
    const juce::StringArray args { tools.node.getFullPathName(),
                                   "-e",
                                   juce::String::fromUTF8 (assets::chartImagesScript.data(), (int) assets::chartImagesScript.size()),
                                   tools.playwright.getFullPathName(),
                                   tools.browser.getFullPathName(),
                                   folder.getFullPathName(),
                                   format == ImageFormat::svg ? "svg" : "png" };
    const auto run = suite::runReceiverProgram (args, { kDrawingTimeout, cancel });
    // Tested before the output is read, so that a run the user stopped ends with exitInterrupted
    // and is not reported as a drawing that failed.
    if (run.interrupted)
        throw RenderError (exitInterrupted, "interrupted while drawing the report's images");

    const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (run.output.data(), (int) run.output.size()));
    // Starts as the runner's own error; an "error: " line from the script replaces it, and the
    // last such line wins. Images printed before a failure are still listed on `out`, since the
    // throw waits until every line is read.
    juce::String failure = run.error;
    for (const auto& line : lines)
    {
        if (line.startsWith ("image: "))
            out << "report image: " << line.fromFirstOccurrenceOf ("image: ", false, false) << "\n";
        else if (line.startsWith ("error: "))
            failure = line.fromFirstOccurrenceOf ("error: ", false, false);
    }
    if (failure.isNotEmpty())
        throw RenderError (exitOutput, "--report-images could not draw the charts of " + folder.getChildFile ("index.html").getFullPathName() + ": " + failure);
}
} // namespace velatone::render::report
