// The options of one render that choose what is played and how it sounds: the
// number, its timing, the program and parameters, the tones' levels and the line.

#include "declarations.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "option_values.h"
#include "parameters.h"
#include "programs/factory_programs.h"
#include "programs/preset_folder.h"
#include "sequencer/patterns.h"
#include "telephony/codec_names.h"
#include "telephony/levels.h"

namespace velatone::render
{
namespace
{
    // These ranges are written here rather than taken from the parameter table. Each one feeds
    // both readDecimal and the option's help text, so changing a limit changes the check and what
    // the help promises together.
    constexpr ValueRange kToneMs { 1.0, 60000.0, " ms" };
    // A gap may be 0 while a tone may not, and --break-ms reads with this range as well. The upper
    // end follows kToneMs, so raising the longest tone also raises the longest gap and break.
    constexpr ValueRange kGapMs { 0.0, kToneMs.max, " ms" };
    constexpr ValueRange kDialToneSeconds { 0.0, 600.0, " s" };
    constexpr ValueRange kTwist { -kMaxTwistDb, kMaxTwistDb, " dB" };
    constexpr ValueRange kOffset { -kMaxOffsetPct, kMaxOffsetPct, " %" };
    constexpr ValueRange kFullScale { -10.0, 10.0, " dB" };
    constexpr ValueRange kSpeechLevel { -80.0, 3.0, " dBm0" };
    constexpr ValueRange kSnr { -20.0, 100.0, " dB" };

    /** A parameter's range as the parameter table gives it. */
    ValueRange rangeOf (const char* id, const char* unit) { return { params::spec (id).min, params::spec (id).max, unit }; }

    // Lists a choice's labels and names its default. The table keeps the default as a number,
    // which is cast to an index into the labels, so a choice's def has to be a valid index: a def
    // of 1 names the second label. Nothing here checks it.
    std::string choiceHelp (const char* id)
    {
        const auto& spec = params::spec (id);
        return asHelp (listOf (spec.labels) + " (default " + commandLineName (spec.labels[(size_t) spec.def]) + ")");
    }

    // Queues one parameter change in v.render.settings, the same list --set appends to. The third
    // member keeps the option and its text as typed, next to the cleaned value: for --tempo " 120
    // " the value is "120" while the typed text keeps its spaces.
    void addSetting (CommandLineValues& v, const char* id, const juce::String& value, const juce::String& option, const juce::String& given)
    {
        v.render.settings.push_back ({ id, value, option + " " + given });
    }

    /** An option that sets a real parameter, checked against the parameter's range. */
    ReadValue realParameter (const char* id, const char* unit, bool sequencer)
    {
        // The reader runs later, when the command line is parsed, and it captures the id and unit
        // as pointers, not as copies of their text. Both must therefore outlive the declarations,
        // as string literals do; do not pass the c_str() of a temporary.
        return [=] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            // The number read is dropped on purpose: this call is for the check alone, and the
            // setting carries the trimmed text on.
            readDecimal (option, value, rangeOf (id, unit));
            // One sequencer option is enough to choose sequencer timing, and the or keeps that
            // choice: an option declared with false that is read afterwards must not switch it off
            // again.
            v.sequencer = v.sequencer || sequencer;
            addSetting (v, id, value.trim(), option, value);
        };
    }

    /** An option that sets a choice, by the label's name or its index. */
    ReadValue choiceParameter (const char* id, bool sequencer)
    {
        return [=] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            const auto& spec = params::spec (id);
            // A name and an index both end as the label itself, so whatever the user typed, the
            // settings list holds one spelling for the choice. The index is used without a further
            // check, so it has to lie within spec.labels.
            const auto index = readChoice (option, value, spec.labels);
            v.sequencer = v.sequencer || sequencer;
            addSetting (v, id, juce::String::fromUTF8 (spec.labels[(size_t) index]), option, value);
        };
    }

    std::string programNames()
    {
        juce::StringArray names;
        for (const auto& program : kFactoryPrograms)
            names.add ("\"" + juce::String (program.name) + "\"");
        return asHelp (names.joinIntoString (", ") + " or 0 to " + juce::String (kNumPrograms - 1));
    }

    // Resolves a factory program by name first and by number second, and stores its index as text
    // either way. The name wins if a program were ever called by a number. Both loops rely on
    // kFactoryPrograms having at least kNumPrograms entries.
    void readProgram (CommandLineValues& v, const juce::String& option, const juce::String& value)
    {
        std::array<const char*, kNumPrograms> names {};
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = kFactoryPrograms[i].name;
        // Names are compared after simplified() has been applied to both sides, so the two must go
        // through the same function. The isNotEmpty test below keeps an empty value from matching
        // a name that simplifies to nothing.
        const auto wanted = simplified (value.trim());
        for (size_t i = 0; i < names.size(); ++i)
            if (wanted.isNotEmpty() && simplified (names[i]) == wanted)
                return void (v.render.program = juce::String ((int) i));
        // Only bare digits count, so a sign, a decimal point or a letter falls through to the
        // error. The limit of two characters keeps getIntValue far from overflow, and the
        // conversion drops a leading zero: "07" is stored as "7".
        if (value.trim().containsOnly ("0123456789") && value.trim().length() <= 2 && value.trim().isNotEmpty()
            && value.trim().getIntValue() < kNumPrograms)
            return void (v.render.program = juce::String (value.trim().getIntValue()));
        usageError (option + " " + value + " is not one of " + juce::String (programNames()));
    }

    // Takes the value either as a path or as the name of a preset in the user's folder, and
    // records which it was in the request's last member: false for a path, true for a name. The
    // text as typed is kept in both cases.
    void readPreset (CommandLineValues& v, const juce::String& option, const juce::String& value)
    {
        // The path test has to come first. A value with a slash would otherwise be put through the
        // name rules and looked up in the preset folder.
        if (presets::isPresetPath (value))
            return void (v.render.preset = PresetRequest { value, fileArgument (value), false });
        // A name can be non-empty and still have nothing left once sanitised; it would give
        // fileFor no file name to work with, so it is refused before the folder is asked.
        if (presets::sanitisedName (value).isEmpty())
            usageError (option + " needs the name of one of your presets, or a preset file, not \"" + shownText (value) + "\"");
        v.render.preset = PresetRequest { value, presets::Folder().fileFor (value), true };
    }

    /** A level in dBm0; whether it is above full scale depends on --dbm0-full-scale, which is read with the rest. */
    double readLevel (const juce::String& option, const juce::String& value)
    {
        const auto level = readDecimal (option, value);
        // Only the lower limit can be tested at this point. --dbm0-full-scale may stand later on
        // the command line, so a comparison with full scale here would depend on the order of the
        // options.
        if (level < kMinLevelDbm0)
            usageError (option + " " + value.trim() + " is below " + juce::String (kMinLevelDbm0) + " dBm0, the quietest level the renderer sets");
        return level;
    }

    // Splits HZ:DBM0 at the first colon: "50:-40" gives "50" and "-40", which become { 50, -40 }.
    // Each half is read under its own name, such as "--interference's level", so an error tells
    // the user which half is wrong.
    Interference readInterference (const juce::String& option, const juce::String& value)
    {
        if (! value.containsChar (':'))
            usageError (option + " needs HZ:DBM0, for example 50:-40, not \"" + value + "\"");
        const auto hz = readDecimal (option + "'s frequency", value.upToFirstOccurrenceOf (":", false, false));
        const auto dbm0 = readLevel (option + "'s level", value.fromFirstOccurrenceOf (":", false, false));
        // Zero is refused as well as negative values. The upper limit named in the help, half the
        // sample rate, is not tested here, because this reader has only the option's text.
        if (hz <= 0.0)
            usageError (option + " " + value + ": the frequency must be above 0 Hz");
        return { hz, dbm0 };
    }

    /** What the number's characters send in `system`, from the signalling table:
        "1-9, KP=* or K, ..." with the keys that send nothing left out. */
    juce::String numberCharacters (signalling::System system)
    {
        // The list is built in two passes over the keys. The first finds out whether the digits 1
        // to 9 all carry their own character as label; the second writes the parts, each with a
        // sort number, and leaves those nine out if "1-9" already stands for them.
        const auto& table = signalling::tableOf (system);
        juce::StringArray parts;
        auto digitsAsThemselves = 0;
        for (int k = 0; k < signalling::kNumKeys; ++k)
        {
            const auto c = signalling::kKeyCharacters[(size_t) k];
            const auto label = juce::String::fromUTF8 (table.keys[(size_t) k].label);
            if (c >= '1' && c <= '9' && label == juce::String::charToString (c))
                ++digitsAsThemselves;
        }
        // Numbered signals (R2's) in their order, then the others in the keys' order.
        std::vector<std::pair<int, juce::String>> ordered;
        // The shortening is all or nothing. If even one of the nine digits has another label,
        // every sounding digit is listed separately. 0 is outside the range, so it gets its own
        // part whenever it sounds.
        if (digitsAsThemselves == 9)
            ordered.push_back ({ 0, "1-9" });
        for (int k = 0; k < signalling::kNumKeys; ++k)
        {
            const auto c = signalling::kKeyCharacters[(size_t) k];
            const auto& signal = table.keys[(size_t) k];
            const auto label = juce::String::fromUTF8 (signal.label);
            if (! signal.sounds() || (digitsAsThemselves == 9 && c >= '1' && c <= '9'))
                continue;
            // A key whose label is its own character is shown once; any other is written as
            // label=character, so the signal KP on the * key reads "KP=*".
            auto part = label == juce::String::charToString (c) ? label : label + "=" + juce::String::charToString (c);
            // numberAliases is a string of character pairs, the alias first and the key it stands
            // for second. With the pair "K*", the * key's part grows from "KP=*" to "KP=* or K".
            // Testing a[0] before a[1] keeps the loop from reading past the terminator, and an
            // unpaired last character ends it.
            for (const auto* a = table.numberAliases; a[0] != '\0' && a[1] != '\0'; a += 2)
                if (a[1] == c)
                    part += " or " + juce::String::charToString (a[0]);
            const auto numbered = label.containsOnly ("0123456789") && label.getIntValue() < signalling::kNumKeys;
            // A numbered label sorts by its number, which is below kNumKeys. The others start at
            // kNumKeys * kNumKeys, so they come after every numbered one, and adding k keeps them
            // in the keys' order. A label "3" sorts at 3, whichever key sends it.
            ordered.push_back ({ numbered ? label.getIntValue() : signalling::kNumKeys * signalling::kNumKeys + k, part });
        }
        std::sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b)
                   { return a.first < b.first; });
        for (const auto& [order, part] : ordered)
            parts.add (part);
        return parts.joinIntoString (", ");
    }

    // Words one signal's length for the help. A length marked atLeast is a floor under the tone
    // duration and not a fixed time, so the text has to say both.
    juce::String specToneText (const signalling::SpecTone& spec)
    {
        return (spec.atLeast ? "the tone duration but at least " : "") + juce::String (spec.ms) + " ms";
    }

    /** Each system's Spec timing, from the table: its usual signal's length,
        the signals that differ, and the silence after each. */
    std::string specTimingHelp()
    {
        juce::StringArray systems;
        for (size_t i = 0; i < signalling::kNumSystems; ++i)
        {
            const auto system = (signalling::System) i;
            const auto& table = signalling::tableOf (system);
            // Pulse dialling is described in words and skips the search below, since a digit's
            // length there comes from its pulses and not from one length per key.
            if (system == signalling::System::pulse)
            {
                systems.add (juce::String (table.optionName) + " each digit's pulses, then the inter-digit pause");
                continue;
            }
            // The length most keys have is the usual one.
            const signalling::Signal* usual = nullptr;
            int usualCount = 0;
            for (const auto& a : table.keys)
            {
                int count = 0;
                // Counts the sounding keys that share this key's length and its atLeast flag. A
                // sounding key also matches itself, so it scores at least 1, while a silent key
                // scores 0 and can never be chosen as the usual one.
                for (const auto& b : table.keys)
                    count += a.sounds() && b.sounds() && juce::exactlyEqual (a.spec.ms, b.spec.ms) && a.spec.atLeast == b.spec.atLeast ? 1 : 0;
                // The strict comparison keeps the first key in table order when two lengths are
                // equally common, so the help text does not depend on anything but the table.
                if (count > usualCount)
                {
                    usual = &a;
                    usualCount = count;
                }
            }
            // usual is set only if some key sounds. A system added to the table needs at least one
            // sounding key, or a branch of its own like the one for pulse above, because the
            // pointer is used here without a test.
            auto text = juce::String (table.optionName) + " signals of " + specToneText (usual->spec);
            // Names just the exceptions, by the same two members the count compared. If a Signal's
            // timing gains another member that matters, this condition and the count above have to
            // change together.
            for (const auto& signal : table.keys)
                if (signal.sounds() && ! (juce::exactlyEqual (signal.spec.ms, usual->spec.ms) && signal.spec.atLeast == usual->spec.atLeast))
                    text += ", " + juce::String::fromUTF8 (signal.label) + " " + specToneText (signal.spec);
            systems.add (text + ", each followed by " + juce::String (table.specGapMs) + " ms of silence");
        }
        return asHelp (systems.joinIntoString ("; "));
    }

    // Builds the help for --signalling from the tables, so a new system shows up here without an
    // edit. Every system is named, but dtmf gets no character list: it is the default, and the
    // text describes the keypad's own characters in general terms.
    std::string signallingHelp()
    {
        juce::StringArray names, systems;
        for (size_t i = 0; i < signalling::kNumSystems; ++i)
        {
            const auto system = (signalling::System) i;
            names.add (signalling::tableOf (system).optionName);
            if (system != signalling::System::dtmf)
                systems.add (juce::String (signalling::tableOf (system).optionName) + ": " + numberCharacters (system));
        }
        return asHelp ("what the keys send: " + names.joinIntoString (", ") + " (default " + signalling::tableOf (signalling::System::dtmf).optionName
                       + "). The number's characters are the keypad's, each sending its key's signal, and a few letters stand for signals; a key "
                         "without a signal is silent. "
                       + systems.joinIntoString ("; ")
                       + " (0 is ten breaks). A dialled digit lasts as long as its pulses, followed by the inter-digit pause unless --gap-ms sets another");
    }

    // The index found among the option names is used to pick from params::labels::signalling, so
    // kSystems and those labels must stay in the same order. A system inserted in one list alone
    // would make the option select its neighbour.
    void readSignalling (CommandLineValues& v, const juce::String& option, const juce::String& value)
    {
        // By the table's names for the command line; the labels read the same once simplified.
        std::array<const char*, signalling::kNumSystems> names {};
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = signalling::kSystems[i].optionName;
        const auto index = readChoice (option, value, names);
        addSetting (v, params::signalling, params::labels::signalling[(size_t) index], option, value);
    }

    void readPulseRate (CommandLineValues& v, const juce::String& option, const juce::String& value)
    {
        // The rates are tried as plain numbers before readChoice sees the value. readChoice also
        // accepts an index, so a rate such as 10 must be recognised as a rate first. The labels
        // have to follow the order of kPulsesPerSecond, as i indexes both.
        for (size_t i = 0; i < signalling::kPulsesPerSecond.size(); ++i)
            if (value.trim() == juce::String (signalling::kPulsesPerSecond[i]))
                return addSetting (v, params::pulseRate, params::labels::pulseRate[i], option, value);
        const auto index = readChoice (option, value, params::labels::pulseRate);
        addSetting (v, params::pulseRate, params::labels::pulseRate[(size_t) index], option, value);
    }

    /** The codecs by the names --codec takes, in the order of the parameter table's codec choice. */
    std::vector<std::string_view> codecNames()
    {
        std::vector<std::string_view> names;
        // The cast makes a label's index the Codec's value, so the enumeration and the labels must
        // be numbered alike. Index 0 is passed over and none is added by hand at the end, which
        // puts it last in the help.
        for (size_t i = 1; i < params::labels::lineCodec.size(); ++i)
            names.push_back (telephony::codecName ((telephony::Codec) i));
        names.push_back (telephony::codecName (telephony::Codec::none));
        return names;
    }

    juce::String codecList()
    {
        juce::StringArray names;
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        for (const auto name : codecNames())
            names.add (juce::String (name.data(), name.size()));
        return names.joinIntoString (", ");
    }
} // namespace

// Declares the options for the number, the timing and the sequencer. Each reader only stores what
// it was given in CommandLineValues; nothing is rendered while the options are read. The order of
// the declarations follows the groups they are declared under, so a new option belongs below its
// group's heading.
void declareNumberAndTiming (OptionDeclarations& declare)
{
    declare.group ("");
    // The reader is empty because asking for help changes none of the render's values.
    declare.flag (
        "-h,--help", "print this help", [] (CommandLineValues&) {}, forEveryMode);

    declare.group ("The number");
    // The text is kept exactly as given, without a trim, because a space is a rest in the pattern
    // syntax and leading or trailing ones count.
    declare.value ("-n,--number", "TEXT",
                   "keys in the sequencer's pattern syntax: 0-9, A-D, * and #; \".\" or a space is a rest, \"_\" holds the previous key on. "
                   "Other characters (+ - ( ) and letters past D) are skipped, so a number can be pasted as written: \"+1 (555) 0199\".",
                   [] (CommandLineValues& v, const juce::String&, const juce::String& value)
                   { v.number = value; });

    declare.group ("Timing",
                   "Exact timing (the default): the keys go through the processor's MIDI input at sample-exact times; a rest is silent for "
                   "one tone and gap, a tie holds the key through one more.\n"
                   "Sequencer timing: the processor's own sequencer plays the number once (at most "
                       + std::to_string (ArpSlot::kMaxSteps) + " steps); --sequencer or any of the options after it chooses it.");
    // The value goes to toneMs, checked against kToneMs only. The range of the toneDurationMs
    // parameter is a separate one, which is why the help gives both.
    declare.value ("--tone-ms", "MS",
                   "tone length, " + asHelp (describe (kToneMs)) + " (default " + numberAsHelp (kDefaultToneMs) + "); in the one-shot and spec modes it sets toneDurationMs, "
                       + asHelp (describe (rangeOf (params::toneDurationMs, " ms"))),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.toneMs = readDecimal (option, value, kToneMs); });
    declare.value ("--gap-ms", "MS", "silence after each tone, " + asHelp (describe (kGapMs)) + " (default " + numberAsHelp (kDefaultGapMs) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.gapMs = readDecimal (option, value, kGapMs); });
    declare.flag ("--sequencer", "use the sequencer with the current settings", [] (CommandLineValues& v)
                  { v.sequencer = true; });
    // Takes the range and the default from the parameter table, the same source realParameter
    // checks against, so the help and the check cannot drift apart.
    const auto realHelp = [] (const char* what, const char* id, const char* unit)
    { return std::string (what) + asHelp (describe (rangeOf (id, unit))) + " (default " + numberAsHelp (params::spec (id).def) + ")"; };
    declare.value ("--tempo", "BPM", realHelp ("the sequencer's tempo, ", params::arpTempoBpm, " BPM"), realParameter (params::arpTempoBpm, " BPM", true));
    declare.value ("--rate", "NAME", "the length of a step: " + choiceHelp (params::arpRateDivision), choiceParameter (params::arpRateDivision, true));
    declare.value ("--gate", "PCT", realHelp ("note length in percent of a step, ", params::arpGatePct, " %"), realParameter (params::arpGatePct, " %", true));
    declare.value ("--swing", "PCT", realHelp ("", params::swingPct, " %"), realParameter (params::swingPct, " %", true));
    declare.value ("--play-mode", "NAME", choiceHelp (params::arpPlayMode), choiceParameter (params::arpPlayMode, true));
}

// Declares what is heard and at what level. The readers check one value at a time; rules that join
// several options, such as --preset against --program, are stated in the help texts but not tested
// in these readers, since the other option may not have been read yet.
void declareSoundLevelsAndLine (OptionDeclarations& declare)
{
    declare.group ("The sound");
    declare.value ("--program", "NAME|N", "a factory program: " + programNames(), readProgram);
    declare.value ("--preset", "NAME|FILE",
                   "one of your presets, by the name the plug-in's preset menu shows (the file NAME.json in $XDG_DATA_HOME/velatone/presets, "
                   "~/.local/share/velatone/presets without it), or a preset file, which a value holding a \"/\" or ending in .json names. "
                   "It sets every value a factory program sets, and more, so it cannot go with --program. What the file holds that "
                   "this renderer cannot use is skipped and reported on standard error",
                   readPreset, OptionTakes::preset);
    // The false here, and for --line-tone and --region below, leaves v.sequencer as it is: these
    // choices matter in either kind of timing.
    declare.value ("--mode", "MODE",
                   choiceHelp (params::toneMode) + "; spec is the signalling system's standard timing: " + specTimingHelp(),
                   choiceParameter (params::toneMode, false));
    declare.value ("--dial-tone", "SECONDS", "dial tone before the first key (it stops at the key), " + asHelp (describe (kDialToneSeconds)),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.dialToneSeconds = readDecimal (option, value, kDialToneSeconds); });
    declare.value ("--line-tone", "NAME", "the tone --dial-tone plays, with its region's cadence: " + choiceHelp (params::lineTone), choiceParameter (params::lineTone, false));
    declare.value ("--region", "NAME", "whose tones, and whose break ratio pulse dialling keeps: " + choiceHelp (params::toneRegion), choiceParameter (params::toneRegion, false));
    declare.value ("--signalling", "NAME", signallingHelp(), readSignalling);
    declare.value ("--pulse-rate", "PPS", "pulse dialling's pulses per second, 10 or 20 (default 10)", readPulseRate);
    declare.repeating ("--set", "ID=VALUE",
                       "any parameter by its ID, in its own units; a switch takes on/off, a choice its name or index. Repeatable; applied after "
                       "--program, --preset and the options above, so it can change their values.",
                       [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                       {
                           // Only the form is checked. The ID is not looked up and the value not
                           // compared with a range at this point, and v.sequencer is left alone,
                           // so setting a sequencer parameter this way does not choose sequencer
                           // timing as --tempo does.
                           if (! value.containsChar ('='))
                               usageError (option + " needs ID=VALUE, not \"" + value + "\"");
                           // The split is at the first equals sign, so a value may hold more of
                           // them: "a=b=c" sets a to "b=c". Blanks around both halves are dropped.
                           v.render.settings.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                          value.fromFirstOccurrenceOf ("=", false, false).trim(), option + " " + value });
                       });
    declare.value (
        "--state", "FILE", "start from a saved state (as the standalone application's \"Save current state...\" writes it)",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.render.stateFile = fileArgument (value); },
        OptionTakes::file);
    declare.value (
        "--save-state", "FILE", "write the state the render used",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.render.saveStateFile = outputArgument (value); },
        OptionTakes::output);

    declare.group ("Levels and line",
                   "The tones: levels at the output, as a receiver measures them, in dBm0. A full-scale sine is "
                       + asHelp (juce::String::formatted ("%+.2f", telephony::kFullScaleSineDbm0))
                       + " dBm0 (G.711 mu-law's reference; A-law's is +3.17). Without these options each tone plays at the plug-in's usual level. "
                         "A level above full scale is refused, and so is a pair whose peaks together pass what the line carries: full scale, or the "
                         "output gain if that is lower (the line clips at full scale before its gain). The levels count the output gain that "
                         "--program, --state and --set leave; the line chain's other effects (noise, saturation, phone filter, bit depth, width) act "
                         "after the tones, as in the plug-in, so the levels are exact under \"Clean\".\n"
                         "The line: after the plug-in's line chain, in this order: break, interference, noise, speech, codec. Noise, interference "
                         "and speech are the same on every channel, as on the one line; --seed makes the noise reproducible. These hold the whole "
                         "render in memory.");
    declare.value ("--level", "DBM0", "both tones at this level, at least " + numberAsHelp (kMinLevelDbm0),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.level = readLevel (option, value); });
    declare.value ("--level-low", "DBM0", "the low (row) tone at this level, over --level",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.lowLevel = readLevel (option, value); });
    declare.value ("--level-high", "DBM0", "the high (column) tone at this level, over --level",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.highLevel = readLevel (option, value); });
    // By the rule in the help, --level-low -10 with --twist 1 puts the high tone at -9 dBm0, and
    // --level-high -6 with --twist 1 puts the low tone at -7. A negative value makes the high tone
    // the weaker one.
    declare.value ("--twist", "DB",
                   "the high tone this many dB above the low tone, " + asHelp (describe (kTwist))
                       + ": it sets the tone that no option names, the high tone at the low tone's level plus DB, or with --level-high alone the low "
                         "tone at the high tone's level less DB. It cannot go with both --level-low and --level-high, nor with --level-high and --level. "
                         "Alone, it twists the pair as the plug-in's Twist does, the pair's peak unchanged.",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.twistDb = readDecimal (option, value, kTwist); });
    declare.value ("--offset-low", "PCT",
                   "the low tone this many percent off its nominal frequency, " + asHelp (describe (kOffset)) + " (the plug-in's Row Offset stops at "
                       + numberAsHelp (params::spec (params::rowOffsetPct).max) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.lowOffsetPct = readDecimal (option, value, kOffset); });
    declare.value ("--offset-high", "PCT", "the same for the high tone (Column Offset)",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.highOffsetPct = readDecimal (option, value, kOffset); });
    declare.value ("--dbm0-full-scale", "DB", "the level of a full-scale sine, " + asHelp (describe (kFullScale)) + " (default " + numberAsHelp (telephony::kFullScaleSineDbm0) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.tones.fullScaleDbm0 = readDecimal (option, value, kFullScale); });
    // Reads with the gap's range, so 0 passes. That the break is shorter than every tone is not
    // tested here, as --tone-ms may still follow.
    declare.value ("--break-ms", "MS", "a silence of exactly MS in the middle of every tone (from its key's press to its release); shorter than every tone",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.line.breakMs = readDecimal (option, value, kGapMs); });
    declare.value ("--interference", "HZ:DBM0", "one sine at HZ (below half the sample rate) and DBM0 over the whole render, for example 50:-40",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.line.interference = readInterference (option, value); });
    declare.value ("--snr", "DB", "white (Gaussian) noise over the whole render, DB below the tones' mean power while they sound, " + asHelp (describe (kSnr)),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.line.snrDb = readDecimal (option, value, kSnr); });
    declare.value ("--speech", "FILE",
                   "a recording on the line (speech or music, any format and rate libsndfile reads, its channels mixed to one), at the level of "
                   "--speech-level and repeated to fill the render; without --number, the line carries it alone for as long as it lasts",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   {
                       // An empty name has to be stopped here, because getChildFile would turn it
                       // into the working directory itself.
                       if (value.isEmpty())
                           usageError (option + " needs a file's name, not an empty one");
                       // --speech and --speech-level fill the same LineSpeech and may come in
                       // either order. Starting from the value already there keeps the level if it
                       // was read first; assigning a fresh LineSpeech would put the level back to
                       // its default.
                       auto speech = v.render.line.speech.value_or (LineSpeech {});
                       // A relative name is resolved against the working directory, while
                       // getChildFile takes an absolute path as it stands.
                       speech.file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                       v.render.line.speech = speech;
                   });
    declare.value ("--speech-level", "DBM0",
                   "the recording's mean active level, measured over the time it is active and not over its pauses (ITU-T P.56, method B), "
                       + asHelp (describe (kSpeechLevel)) + " (default " + numberAsHelp (kDefaultSpeechLevelDbm0) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   {
                       // The counterpart of the step in --speech: it keeps a file that was already
                       // named. Given alone, this option still creates a LineSpeech, one whose
                       // file has not been set.
                       auto speech = v.render.line.speech.value_or (LineSpeech {});
                       speech.activeDbm0 = readDecimal (option, value, kSpeechLevel);
                       v.render.line.speech = speech;
                   });
    declare.value ("--codec", "NAME",
                   asHelp (codecList())
                       + ": the finished signal goes down to 8000 Hz, through the codec and back up to the output's rate (at 8000 Hz it stays there); "
                         "none is no codec",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   {
                       // Lower-casing first lets the user write a codec's name in capitals. A name
                       // that is not known gives an empty optional, and the dereference below
                       // relies on usageError not returning.
                       const auto codec = telephony::parseCodec (value.toLowerCase().toStdString());
                       if (! codec)
                           usageError (option + " " + value + " is not one of " + codecList());
                       v.render.line.codec = *codec;
                   });
}
} // namespace velatone::render
