#pragma once

#include "render_options.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace CLI
{
class App;
}

namespace velatone::render
{
struct OptionDeclaration;

/** The most renders of a batch, or files of an evaluation, at once. */
inline constexpr int kMaxJobs = 256;

/** A config file holds a test campaign's options: a few lines. */
inline constexpr size_t kMaxConfigFileBytes = 1u << 20;

/** What --suite and --evaluate are asked, each value read alone. */
struct SuiteRequest
{
    std::optional<juce::String> suite, evaluate, receiver;
    std::optional<juce::String> material; // a talk suite's recordings, for the packaged ones
    bool describe = false;
    bool force = false; // write into a folder that already holds something
    std::optional<int> receiverTimeoutSeconds;
    std::optional<juce::String> report;       // the folder a report goes to
    std::vector<juce::String> compare;        // results.json files to draw side by side
    std::optional<juce::String> reportImages; // --report-images as written: svg or png
};

/** Every value one command line gives, each read and checked alone; what
    needs several of them together is checked by the mode that runs. */
struct CommandLineValues
{
    RenderOptions render;                      // all but the audio file, and the checks across options
    OutputRequest format;                      // --format, --encoding, --bits, --sample-rate, --channels
    std::optional<juce::String> captureOption; // the first option given that only a packet capture takes
    std::optional<juce::String> number;        // as written
    bool sequencer = false;                    // --sequencer, or an option that only the sequencer takes
    std::optional<juce::String> outputName;    // -o as written: an audio file, or a suite's folder
    std::optional<juce::String> batchFile;     // as written
    std::optional<int> jobs;
    SuiteRequest suite;
};

/** What a batch file's column, or a config file's key, gives its option. */
enum class OptionTakes
{
    nothing, // a switch: yes or no
    text,
    file,   // a file that is read, relative to the batch file's folder in a cell
    output, // a file that is written, "-" being standard output
    preset, // a preset's name, or its file (presets::isPresetPath), relative to the batch file's folder in a cell
};

/** One option as it was given, by its long name without dashes, with its
    values as written (several for one that repeats). */
struct GivenOption
{
    juce::String name;
    OptionTakes takes;
    bool repeats; // --set: a value adds to the ones before it
    std::vector<juce::String> values;
};

/** The renderer's command line, declared once: every option with its names,
    group, value, range, default and help, from which --help is made, the
    arguments are read, and a batch file's columns and a config file's keys
    are checked. */
class CommandLine
{
public:
    CommandLine();
    ~CommandLine();
    CommandLine (const CommandLine&) = delete;
    CommandLine& operator= (const CommandLine&) = delete;

    enum class Mode
    {
        help,
        render,
        batch,
        suite, // --suite, --evaluate, or --report with --compare
    };

    struct Parsed
    {
        Mode mode = Mode::render;
        CommandLineValues values;
        std::vector<GivenOption> renderOptions; // the ones a render takes, in the order of --help, for a batch's rows
    };

    /** Reads the arguments (without the program's name) and the --config
        file they name, whose options count where the command line leaves
        them out. Throws RenderError: exitUsage for anything it cannot use,
        naming the option and what it accepts; exitInput for a config file
        that cannot be read. */
    Parsed parse (const juce::StringArray& args);

    /** The render option `name` (its long name without dashes), with no
        value yet, or nullopt when a render has no such option. */
    std::optional<GivenOption> renderOption (const juce::String& name) const;

    /** The text that --help prints. */
    juce::String help() const;

    /** This thread's: one takes many times longer to build than to use, and
        a batch reads every row with one. */
    static CommandLine& forThisThread();

private:
    std::unique_ptr<CLI::App> app;
    std::vector<OptionDeclaration> declarations;

    // Where the options that choose the mode stand in `declarations`.
    size_t helpIndex = 0, configIndex = 0, batchIndex = 0, suiteIndex = 0, evaluateIndex = 0, compareIndex = 0;

    const OptionDeclaration* declarationNamed (const juce::String& name) const;
    void readConfigFile (const juce::String& name, std::vector<std::optional<std::vector<juce::String>>>& given) const;
};

/** The given options as arguments, "--name=value" for each value. */
juce::StringArray argumentsOf (const std::vector<GivenOption>& options);
} // namespace velatone::render
