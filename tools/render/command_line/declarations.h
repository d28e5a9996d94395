#pragma once

#include "command_line.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <string>

namespace velatone::render
{
/** Which of the renderer's modes an option goes with. */
enum OptionModes : unsigned
{
    forRender = 1u << 0,
    forBatch = 1u << 1,
    forSuite = 1u << 2,
    forEvaluate = 1u << 3,
    forRows = 1u << 4,                           // a batch file's column, and the command line's default for its rows
    forCompare = 1u << 5,                        // --report --compare: receivers' results side by side
    forRenders = forRender | forBatch | forRows, // a batch takes every option of a render for its rows
    forEveryMode = forRender | forBatch | forSuite | forEvaluate | forCompare,
};

/** Reads one value of an option into the command line's values; `option` is
    the option as the message names it. Throws RenderError (exitUsage). */
using ReadValue = std::function<void (CommandLineValues& values, const juce::String& option, const juce::String& text)>;

/** One option: its place in CLI11's App, and what the renderer does with it. */
struct OptionDeclaration
{
    CLI::Option* option;
    juce::String name;           // the long name, without dashes
    juce::StringArray spellings; // "-n", "--number": how a message may name it, the long one last
    OptionTakes takes;
    unsigned modes;
    bool repeats;
    ReadValue read;
};

/** Declares the options, group by group, in the order --help shows them. */
class OptionDeclarations
{
public:
    OptionDeclarations (CLI::App& app, std::vector<OptionDeclaration>& declarations);

    /** Starts a group: the options declared next stand under `title`, after `about`. */
    void group (const std::string& title, const std::string& about = {});

    /** An option with a value; `names` as CLI11 takes them ("-n,--number"). */
    void value (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read,
                OptionTakes takes = OptionTakes::text, unsigned modes = forRenders);

    /** An option that takes one value or more at once ("--compare A B C"),
        and may be given again for more. */
    void values (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read, unsigned modes);

    /** The same, for an option that may be given any number of times. */
    void repeating (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read);

    /** A switch. */
    void flag (const std::string& names, const std::string& help, std::function<void (CommandLineValues&)> set, unsigned modes = forRenders);

    const std::map<std::string, std::string>& paragraphs() const { return about; }

private:
    CLI::App& app;
    std::vector<OptionDeclaration>& declarations;
    std::string currentGroup;
    std::map<std::string, std::string> about;

    OptionDeclaration& add (CLI::Option* option, OptionTakes takes, unsigned modes, bool repeats, ReadValue read);
};

/** Text and numbers as the help strings take them. */
inline std::string asHelp (const juce::String& s) { return s.toStdString(); }
inline std::string numberAsHelp (double value) { return asHelp (juce::String (value)); }

// The groups, in the order of --help.
void declareNumberAndTiming (OptionDeclarations& declare);
void declareCallerId (OptionDeclarations& declare);
void declareSoundLevelsAndLine (OptionDeclarations& declare);
void declareOutputAndChecks (OptionDeclarations& declare);
void declareCapture (OptionDeclarations& declare);
void declareBatchAndSuites (OptionDeclarations& declare);

/** What --help says before the options, and after them. */
std::string helpDescription();
std::string helpUsage();
std::string helpFooter();
} // namespace velatone::render
