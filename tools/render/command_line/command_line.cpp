#include "command_line.h"

#include "declarations.h"
#include "files/input_file.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "help_layout.h"
#include "option_values.h"

#include <algorithm>
#include <sstream>

namespace velatone::render
{
namespace
{
    juce::String fromStd (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    /** The option as the user wrote it, "-o" or "--output", for messages. */
    juce::String spellingOf (const OptionDeclaration& d, const juce::StringArray& args)
    {
        for (const auto& a : args)
            for (const auto& spelling : d.spellings)
                if (a == spelling || (a.startsWith (spelling) && a[spelling.length()] == '='))
                    return spelling;
        return "--" + d.name;
    }

    /** The mode an option goes with, as the user would ask for it. */
    juce::String modeNames (unsigned modes)
    {
        juce::StringArray names;
        if ((modes & forBatch) != 0 && (modes & forRender) == 0)
            names.add ("--batch");
        if ((modes & forSuite) != 0)
            names.add ("--suite");
        if ((modes & forEvaluate) != 0)
            names.add ("--evaluate");
        if ((modes & forCompare) != 0)
            names.add ("--compare");
        const auto last = names.strings.getLast();
        names.remove (names.size() - 1);
        return names.isEmpty() ? last : names.joinIntoString (", ") + " or " + last;
    }
} // namespace

//==============================================================================
OptionDeclarations::OptionDeclarations (CLI::App& a, std::vector<OptionDeclaration>& d)
    : app (a)
    , declarations (d)
{
}

void OptionDeclarations::group (const std::string& title, const std::string& paragraph)
{
    currentGroup = title;
    if (! paragraph.empty())
        about[title] = paragraph;
}

OptionDeclaration& OptionDeclarations::add (CLI::Option* option, OptionTakes takes, unsigned modes, bool repeats, ReadValue read)
{
    option->group (currentGroup);
    // Every value is kept as written, and read by the renderer's own readers,
    // which name the option in their messages; a repeat is refused there.
    option->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
    juce::StringArray spellings;
    for (const auto& name : option->get_snames())
        spellings.add ("-" + fromStd (name));
    for (const auto& name : option->get_lnames())
        spellings.add ("--" + fromStd (name));
    return declarations.emplace_back (OptionDeclaration { option, fromStd (option->get_lnames().front()), spellings, takes, modes, repeats, std::move (read) });
}

void OptionDeclarations::value (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read, OptionTakes takes,
                                unsigned modes)
{
    add (app.add_option (names, help)->type_name (valueName), takes, modes, false, std::move (read));
}

void OptionDeclarations::values (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read, unsigned modes)
{
    // Up to the next option; a value that starts with a dash goes as --name=value.
    add (app.add_option (names, help)->type_name (valueName)->expected (-1), OptionTakes::file, modes, true, std::move (read));
}

void OptionDeclarations::repeating (const std::string& names, const std::string& valueName, const std::string& help, ReadValue read)
{
    add (app.add_option (names, help)->type_name (valueName), OptionTakes::text, forRenders | forRows, true, std::move (read));
}

void OptionDeclarations::flag (const std::string& names, const std::string& help, std::function<void (CommandLineValues&)> turnOn, unsigned modes)
{
    add (app.add_flag (names, help), OptionTakes::nothing, modes, true, [set = std::move (turnOn)] (CommandLineValues& v, const juce::String&, const juce::String&)
         { set (v); });
}

//==============================================================================
CommandLine::CommandLine()
    : app (std::make_unique<CLI::App> (helpDescription(), "velatone-render"))
{
    app->set_help_flag();
    app->allow_extras();
    OptionDeclarations declare (*app, declarations);
    declareNumberAndTiming (declare);
    declareCallerId (declare);
    declareSoundLevelsAndLine (declare);
    declareOutputAndChecks (declare);
    declareCapture (declare);
    declareBatchAndSuites (declare);
    app->footer (helpFooter());
    app->formatter (std::make_shared<HelpLayout> (helpUsage(), declare.paragraphs()));

    const auto indexOf = [this] (const char* name)
    { return (size_t) (declarationNamed (name) - declarations.data()); };
    helpIndex = indexOf ("help");
    configIndex = indexOf ("config");
    batchIndex = indexOf ("batch");
    suiteIndex = indexOf ("suite");
    evaluateIndex = indexOf ("evaluate");
    compareIndex = indexOf ("compare");
}

CommandLine::~CommandLine() = default;

CommandLine& CommandLine::forThisThread()
{
    thread_local CommandLine commandLine;
    return commandLine;
}

juce::String CommandLine::help() const { return fromStd (app->help()); }

const OptionDeclaration* CommandLine::declarationNamed (const juce::String& name) const
{
    for (const auto& d : declarations)
        if (name == d.name)
            return &d;
    return nullptr;
}

std::optional<GivenOption> CommandLine::renderOption (const juce::String& name) const
{
    if (const auto* d = declarationNamed (name); d != nullptr && (d->modes & forRows) != 0)
        return GivenOption { d->name, d->takes, d->repeats && d->takes != OptionTakes::nothing, {} };
    return std::nullopt;
}

CommandLine::Parsed CommandLine::parse (const juce::StringArray& args)
{
    // CLI11 takes "--name=" for a name without its value, and the next
    // argument for it; "--name" and "" say what the user meant.
    std::vector<std::string> reversed;
    for (auto i = args.size(); --i >= 0;)
    {
        const auto empty = args[i].startsWith ("--") && args[i].endsWithChar ('=') && args[i].indexOfChar ('=') == args[i].length() - 1;
        if (empty)
            reversed.emplace_back();
        reversed.push_back ((empty ? args[i].dropLastCharacters (1) : args[i]).toStdString());
    }
    try
    {
        app->parse (reversed);
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        // The one mismatch an option of one value can have: its value is missing.
        const auto name = juce::String (e.what()).upToFirstOccurrenceOf (":", false, false);
        const auto* option = app->get_option_no_throw (name.toStdString());
        const auto* d = option != nullptr ? declarationNamed (fromStd (option->get_lnames().front())) : nullptr;
        usageError ((d != nullptr ? spellingOf (*d, args) : name) + " needs a value (see --help)");
    }
    catch (const CLI::ParseError& e)
    {
        usageError (fromStd (e.what()) + " (see --help)");
    }

    if (const auto extras = app->remaining(); ! extras.empty())
    {
        const auto first = fromStd (extras.front());
        usageError ("unknown option " + shownText (first.startsWith ("--") ? first.upToFirstOccurrenceOf ("=", false, false) : first) + " (see --help)");
    }

    // What each option was given, as written: the command line's, then the
    // config file's where the command line is silent.
    std::vector<std::optional<std::vector<juce::String>>> given (declarations.size());
    for (size_t i = 0; i < declarations.size(); ++i)
        if (const auto& option = *declarations[i].option; option.count() > 0)
        {
            auto& values = given[i].emplace();
            if (declarations[i].takes != OptionTakes::nothing)
                for (const auto& r : option.results())
                    values.push_back (fromStd (r));
        }
    const auto spelling = [&] (size_t i)
    { return spellingOf (declarations[i], args); };
    const auto refuseRepeats = [&]
    {
        for (size_t i = 0; i < declarations.size(); ++i)
            if (given[i] && ! declarations[i].repeats && given[i]->size() > 1)
                usageError (spelling (i) + " is given " + juce::String ((int) given[i]->size()) + " times: give it once");
    };
    refuseRepeats();
    if (const auto& config = given[configIndex])
    {
        readConfigFile (config->front(), given);
        refuseRepeats();
    }

    Parsed parsed;
    const auto isGiven = [&] (size_t index)
    { return given[index].has_value(); };
    if (isGiven (helpIndex))
    {
        parsed.mode = Mode::help;
        return parsed;
    }
    if (isGiven (batchIndex))
        parsed.mode = Mode::batch;
    else if (isGiven (suiteIndex) || isGiven (evaluateIndex) || isGiven (compareIndex))
        parsed.mode = Mode::suite;
    if (isGiven (suiteIndex) && isGiven (evaluateIndex))
        usageError ("--suite writes a suite and --evaluate hears one: give one of them");
    if (isGiven (compareIndex) && (isGiven (suiteIndex) || isGiven (evaluateIndex)))
        usageError ("--compare draws results that --evaluate wrote: give it with --report alone, not with " + juce::String (isGiven (suiteIndex) ? "--suite" : "--evaluate"));
    const auto mode = isGiven (evaluateIndex)      ? forEvaluate
                      : isGiven (compareIndex)     ? forCompare
                      : parsed.mode == Mode::suite ? forSuite
                      : parsed.mode == Mode::batch ? forBatch
                                                   : forRender;
    const auto modeName = mode == forEvaluate ? "--evaluate" : mode == forCompare ? "--compare"
                                                           : mode == forSuite     ? "--suite"
                                                                                  : "--batch";

    for (size_t i = 0; i < declarations.size(); ++i)
    {
        const auto& d = declarations[i];
        if (! given[i])
            continue;
        if ((d.modes & mode) == 0)
            usageError (spelling (i) + (mode == forRender ? " goes with " + modeNames (d.modes) : juce::String (" does not go with ") + modeName) + " (see --help)");
        // The long name: a value is checked without a look back at how the option was written.
        const auto& name = d.spellings.strings.getReference (d.spellings.size() - 1);
        if (d.takes == OptionTakes::nothing)
            d.read (parsed.values, name, {});
        for (const auto& value : *given[i])
            d.read (parsed.values, name, value);
        if ((d.modes & forRows) != 0)
            parsed.renderOptions.push_back ({ d.name, d.takes, d.repeats && d.takes != OptionTakes::nothing, *given[i] });
    }
    return parsed;
}

void CommandLine::readConfigFile (const juce::String& name, std::vector<std::optional<std::vector<juce::String>>>& given) const
{
    const auto where = "--config " + shownText (name) + ": ";
    if (name.isEmpty())
        usageError ("--config needs a file's name, not an empty one");
    const auto text = readInputFile (fileArgument (name), { "the config file", kMaxConfigFileBytes, exitInput }, nullptr);

    std::vector<CLI::ConfigItem> items;
    try
    {
        std::istringstream stream (text);
        items = CLI::ConfigTOML().from_config (stream);
    }
    catch (const CLI::ParseError& e)
    {
        usageError (where + fromStd (e.what()));
    }

    std::vector<bool> fromFile (declarations.size());
    for (const auto& item : items)
    {
        if (item.name == "++" || item.name == "--")
            usageError (where + "[" + fromStd (item.fullname()) + "]: the options stand in no section");
        const auto key = fromStd (item.name);
        const auto* d = declarationNamed (key);
        if (d == nullptr || d->name == "config" || d->name == "help")
            usageError (where + shownText (key) + " names no option: the keys are the long options without their dashes (see --help)");
        const auto i = (size_t) (d - declarations.data());
        if (fromFile[i] && ! d->repeats)
            usageError (where + key + " is given twice: give it once");
        if (given[i] && ! fromFile[i])
            continue; // the command line's value wins
        fromFile[i] = true;

        auto& values = given[i];
        if (d->takes == OptionTakes::nothing)
        {
            const auto on = readSwitch (item.inputs.empty() ? juce::String ("yes") : fromStd (item.inputs.front()));
            if (! on)
                usageError (where + key + " takes 1, yes, true or on, or 0, no, false or off");
            if (*on)
                values.emplace();
            continue;
        }
        if (! values)
            values.emplace();
        for (const auto& input : item.inputs)
            values->push_back (fromStd (input));
    }
}

juce::StringArray argumentsOf (const std::vector<GivenOption>& options)
{
    juce::StringArray args;
    for (const auto& o : options)
    {
        if (o.takes == OptionTakes::nothing)
            args.add ("--" + o.name);
        // One word each, so that a value may start with a dash.
        for (const auto& value : o.values)
            args.add ("--" + o.name + "=" + value);
    }
    return args;
}
} // namespace velatone::render
