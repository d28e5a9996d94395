// The options that say where a render goes and how it is checked, and those
// of the modes that run many: a batch, a receiver test suite, its evaluation.

#include "declarations.h"
#include "dtmf_detector.h"
#include "files/input_file.h"
#include "files/json_input.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "option_values.h"
#include "report/chart_images.h"
#include "report/results_file.h"
#include "suite/receiver_process.h"
#include "suite/suite_limits.h"
#include "telephony/codec.h"

namespace velatone::render
{
namespace
{
    constexpr ValueRange kSampleRate { 8000.0, 192000.0, " Hz" };
    constexpr ValueRange kChannels { 1.0, 2.0 };
    constexpr ValueRange kTwistLimit { 0.0, 20.0, " dB" };
    constexpr ValueRange kJobs { 1.0, kMaxJobs };
    constexpr ValueRange kReceiverTimeout { 1.0, suite::kMaxReceiverTimeoutSeconds, " s" };

    /** The containers --format names. */
    constexpr std::array<std::pair<const char*, Container>, 3> kContainers { { { "wav", Container::wav }, { "raw", Container::raw }, { "pcap", Container::pcap } } };

    /** What --bits stands for, by its value. */
    constexpr std::array<std::pair<const char*, Encoding>, 3> kBits { { { "16", Encoding::pcm16 }, { "24", Encoding::pcm24 }, { "32", Encoding::float32 } } };

    juce::String nameOf (std::string_view name) { return juce::String (name.data(), name.size()); }

    template <typename Table>
    juce::String namesIn (const Table& table, const char* lastJoin = ", ")
    {
        juce::StringArray names;
        for (const auto& [name, value] : table)
            names.add (name);
        const auto last = names.strings.getLast();
        names.remove (names.size() - 1);
        return names.joinIntoString (", ") + lastJoin + last;
    }

    template <typename Table>
    auto readNamed (const Table& table, const juce::String& option, const juce::String& value)
    {
        for (const auto& [name, meaning] : table)
            if (value.trim().equalsIgnoreCase (name))
                return meaning;
        usageError (option + " " + shownText (value) + " is not one of " + namesIn (table, ", "));
    }

    juce::String encodingNames()
    {
        juce::StringArray names;
        for (const auto& e : kEncodings)
            names.add (nameOf (e.name));
        return names.joinIntoString (", ");
    }

    Encoding readEncoding (const juce::String& option, const juce::String& value)
    {
        for (const auto& e : kEncodings)
            if (value.trim().equalsIgnoreCase (nameOf (e.name)))
                return e.encoding;
        usageError (option + " " + shownText (value) + " is not one of " + encodingNames());
    }

    std::string rawFiles()
    {
        juce::StringArray files;
        for (const auto& e : kEncodings)
            if (! e.rawExtension.empty())
                files.add (nameOf (e.rawExtension) + " (" + nameOf (e.description) + ")");
        return asHelp (files.joinIntoString (", "));
    }

    juce::String profileNames()
    {
        juce::StringArray names;
        for (const auto& p : kReceiverProfiles)
            names.add (nameOf (p.name));
        return names.joinIntoString (", ");
    }
} // namespace

void declareOutputAndChecks (OptionDeclarations& declare)
{
    declare.group ("Output");
    declare.value (
        "-o,--output", "FILE",
        "the audio file: WAV (.wav), or by its extension a raw telephone file: " + rawFiles()
            + ", little-endian where a sample takes two bytes, or a packet capture (" + kCaptureExtension
            + ", see Packet captures). Another extension is refused unless --format says what to write. With --suite, DIR: the folder the suite goes to.",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.outputName = value; },
        OptionTakes::output,
        forRenders | forSuite | forEvaluate);
    declare.value ("--encoding", "NAME", asHelp (encodingNames()) + " (default " + asHelp (nameOf (kEncodings[0].name)) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.format.encoding = readEncoding (option, value); });
    declare.value ("--format", asHelp (namesIn (kContainers, "|").replace (", ", "|")),
                   "the container, whatever the extension says (the encoding is then --encoding's, or for raw the one a raw name gives); a raw "
                   "file holds the encodings that have a raw extension; pcap, a packet capture of the call",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.format.container = readNamed (kContainers, option, value); });
    declare.value ("--bits", asHelp (namesIn (kBits, "|").replace (", ", "|")),
                   "the same as --encoding pcm16, pcm24 or float (32 is floating point); given with --encoding, the two must agree",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.format.bitsAsked = readNamed (kBits, option, value); });
    declare.value ("--sample-rate", "HZ", "a whole number, " + asHelp (describe (kSampleRate)) + " (default " + numberAsHelp (kDefaultSampleRate) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.format.sampleRate = readWhole (option, value, kSampleRate); });
    declare.value ("--channels", "N",
                   numberAsHelp (kChannels.min) + " (mono) or " + numberAsHelp (kChannels.max) + " (stereo), default " + numberAsHelp (kDefaultChannels)
                       + ". ulaw, alaw, gsm and raw files default to " + numberAsHelp (kTelephoneSampleRate)
                       + " Hz mono, as telephone servers take them (a line on standard error says so); gsm and raw files are that only",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.format.numChannels = readWhole (option, value, kChannels); });
    declare.value (
        "--midi-out", "FILE", "a standard MIDI file of the notes the processor played",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.render.midiFile = outputArgument (value); },
        OptionTakes::output);
    declare.value ("--seed", "N",
                   "a whole number of 64 bits, decimal or hexadecimal after 0x: makes noise (the plug-in's and --snr's), random play order and "
                   "detuning reproducible bit for bit; without it every render differs where the sound is random",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.seed = readSeed (option, value); });

    declare.group ("Checking");
    declare.flag ("--verify",
                  "decode the rendered audio with the renderer's own DTMF receiver; print each digit with its tone and gap lengths, frequency "
                  "errors and twist; fail when the digits differ from the number (in the order the sequencer played them). It hears the audio "
                  "after the line's impairments and codec, before the file's own coding.",
                  [] (CommandLineValues& v)
                  { v.render.verify = true; });
    declare.value ("--verify-with", "spandsp", "also decode it with spandsp's receiver (at its own twist limits), print both, and fail when either hears other digits; implies --verify",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   {
                       if (! value.trim().equalsIgnoreCase ("spandsp"))
                           usageError (option + " " + shownText (value) + " is not spandsp, the one other receiver");
                       v.render.verify = true;
                       v.render.verifyWithSpandsp = true;
                   });
    declare.value ("--profile", "NAME", "the receiver's minimum tone/pause in ms: " + asHelp (profileNames()) + " (default " + std::string (kReceiverProfiles[0].name) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   {
                       const auto found = findReceiverProfile (value.trim().toStdString());
                       if (! found)
                           usageError (option + " " + shownText (value) + " is not one of " + profileNames());
                       v.render.profile = *found;
                   });
    declare.value ("--max-twist-high", "DB",
                   "how much louder the high (column) tone may be than the low (row) tone, " + asHelp (describe (kTwistLimit)) + " (default "
                       + numberAsHelp (ReceiverLimits().maxTwistDb) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.receiverLimits.maxTwistDb = readDecimal (option, value, kTwistLimit); });
    declare.value ("--max-twist-low", "DB",
                   "how much louder the low (row) tone may be than the high (column) tone, " + asHelp (describe (kTwistLimit)) + " (default "
                       + numberAsHelp (-ReceiverLimits().minTwistDb) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
                   { v.render.receiverLimits.minTwistDb = 0.0 - readDecimal (option, value, kTwistLimit); });
}

void declareBatchAndSuites (OptionDeclarations& declare)
{
    declare.group ("Batch",
                   "Many renders in one run, on every core. A batch file's first line names the columns: the long options of a render without "
                   "their dashes, such as number, output, tone-ms, program, set, codec or verify; number and output must be there, and no column "
                   "twice. A cell gives its column's option to its row; an empty cell leaves it out. A switch (verify, sequencer) takes 1, yes, "
                   "true or on, or 0, no, false or off, which turns it off for the row even when the command line has it. A cell in double "
                   "quotes may hold commas and doubled quotes; CRLF line ends and blank lines are fine. UTF-8 only. The other options on the "
                   "command line go to every row, under the row's own cells, which win (a --set cell adds to the command line's). File names "
                   "in cells (output, midi-out, save-state, state) are relative to FILE's folder, those on the command line to the current folder.\n"
                   "Every row is checked before the first render: a bad row (one with more or fewer cells than the first line has columns, say) "
                   "is named as \"FILE:LINE: message\" (FILE's first line is 1) and skipped, as is a row that writes a file an earlier row writes, "
                   "or reads one another row writes; the others are rendered. A file that cannot be read, is empty, has no rows, is not valid CSV "
                   "or has a column that names no option is refused whole: nothing is rendered. Each row's report (--verify) is printed whole, "
                   "under \"== FILE:LINE ==\". FILE must be a regular file (not a FIFO or a device) of at most "
                       + asHelp (describeBytes (kMaxBatchFileBytes)) + ", a --state file one of at most " + asHelp (describeBytes (kMaxStateFileBytes))
                       + "; exit status 3 past them, or for what is no such file.");
    declare.value (
        "--batch", "FILE", "render every row of FILE, a CSV file",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.batchFile = value; },
        OptionTakes::file, forBatch);
    declare.value (
        "--jobs", "N", "render N rows at once (with --evaluate, hear N files at once), " + asHelp (describe (kJobs)) + " (default: one a core)",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.jobs = readWhole (option, value, kJobs); },
        OptionTakes::text,
        forBatch | forSuite | forEvaluate);
    declare.value (
        "--config", "FILE",
        "read options from FILE, a regular file of at most " + asHelp (describeBytes (kMaxConfigFileBytes))
            + ": one \"name = value\" a line, the long options without their dashes (a switch takes true or false, --set a list "
              "[\"ID=VALUE\", ...]), # starts a comment. An option on the command line wins over the file's; file names in it are "
              "relative to the current folder.",
        [] (CommandLineValues&, const juce::String&, const juce::String&) {}, OptionTakes::file, forEveryMode);

    declare.group ("Receiver test suites",
                   "Files that sweep each property of the signal across the limits a DTMF, MF R1 or R2 receiver must meet, and the verdict each should get.");
    declare.value (
        "--suite", "NAME",
        "with -o DIR, write the suite NAME (" + asHelp (suite::suiteNames().joinIntoString (", "))
            + ") to DIR, a new or empty folder: for q24, 8000 Hz mono 16-bit WAV files, each with all sixteen keys, in a folder per codec "
              "(none, pcmu, pcma, gsm); for window, the same keys with two properties moved at once over grids of both offsets and "
              "of each offset with twist, each point judged by the q24 limits of both (manifest rows add \"second_value\"); for r1 and r2, "
              "the same for the signals of MF R1 and of R2 both ways, against the limits of their standards (manifest rows add "
              "\"signalling\", the file's system); for rfc4733, packet captures of the keys as telephone events through the network's damage and the "
              "senders' faults, in a folder per audio codec (pcmu, pcma); for talkoff, recorded speech and music alone at mean active levels of "
              "-25, -15 and -5 dBm0, and for talkdown, the keys over them at speech-to-tone ratios of -30 to +10 dB, each through every "
              "codec (see --material); and manifest.csv and manifest.json with one row per file: the "
              "property varied, its value, the keys, the verdict (\"accept\", \"reject\", or \"either\" between the limits; for a capture, "
              "\"accept\" with the keys whose events arrived; for talk-off, \"no digits\") and the renderer's options that make the file. "
              "The manifests are written last: a suite cut short by a signal has none. With --describe, print the limits that decide the verdicts.",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.suite.suite = value; },
        OptionTakes::text, forSuite | forEvaluate);
    declare.value (
        "--material", "DIR",
        "with --suite talkoff or talkdown: play the recordings under DIR (every file libsndfile reads, in any format and at any rate, "
        "sub-folders included, each taken as speech) instead of the packaged telephone prompts and hold music",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            if (value.isEmpty())
                usageError (option + " needs a folder's name, not an empty one");
            v.suite.material = value;
        },
        OptionTakes::file, forSuite | forEvaluate);
    declare.flag (
        "--describe", "with --suite: print the suite's limits instead of writing it", [] (CommandLineValues& v)
        { v.suite.describe = true; },
        forSuite | forEvaluate);
    declare.flag (
        "--force", "with --suite: write into a folder that is not empty, over any file of the same name (without it, refused)",
        [] (CommandLineValues& v)
        { v.suite.force = true; },
        forSuite | forEvaluate);
    declare.value (
        "--evaluate", "DIR",
        "with --receiver, run a receiver over the suite in DIR and print, per property, what it heard of each file, where it accepted "
        "and rejected against the limits, and every file whose result contradicts its verdict. manifest.json is checked whole before "
        "any file is heard: a regular file of at most "
            + asHelp (describeBytes (kMaxManifestBytes)) + ", UTF-8 JSON nested at most " + std::to_string (kMaxJsonNesting)
            + " levels deep, in each row exactly the fields the suite writes, each of its type, with a property, unit, codec and verdict "
              "the suite knows, and a file name no other row has, inside DIR: no absolute path, no \"..\", no symbolic link that leads out "
              "of DIR, and no FIFO, device or folder where a file should be. A manifest that breaks any of it is refused (exit 3)",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.suite.evaluate = value; },
        OptionTakes::text, forSuite | forEvaluate);
    declare.value (
        "--receiver", "RECEIVER",
        "own (the renderer's receiver), spandsp (spandsp's), each set to the suite's limits, or cmd:COMMAND, a program run with the "
        "file's path as its last argument (no shell is involved: quote words with spaces) that prints the keys it heard on standard "
        "output, separated by nothing, spaces, commas or lines. The program runs in a process group of its own; past its time limit, or "
        "on SIGINT or SIGTERM, the group gets SIGTERM and then SIGKILL, and whatever it left running when it ended gets SIGKILL. A "
        "program that prints more than "
            + asHelp (describeBytes (suite::kMaxReceiverOutputBytes)) + " fails on the file (the rest is counted, not kept).",
        [] (CommandLineValues& v, const juce::String&, const juce::String& value)
        { v.suite.receiver = value; },
        OptionTakes::text, forSuite | forEvaluate);
    declare.value (
        "--receiver-timeout", "SECONDS",
        "how long cmd:COMMAND may take over one file, output included, " + asHelp (describe (kReceiverTimeout)) + " (default "
            + std::to_string (suite::kDefaultReceiverTimeoutSeconds) + "); it fails on a file it does not finish in time",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        { v.suite.receiverTimeoutSeconds = readWhole (option, value, kReceiverTimeout); },
        OptionTakes::text, forSuite | forEvaluate);
    declare.value (
        "--report", "OUT",
        "with --evaluate, also write the evaluation to the folder OUT (made if need be; files of the same names are replaced): "
        "results.json, one record per file (see README.md for its schema), and index.html, a page of charts that opens from the disc "
        "in a browser with no network: the share of keys heard against each property with the suite's limits as bands, the acceptance "
        "window as heat maps, talk-off's false digits per hour against Q.24's figures, and every file that contradicts its verdict. "
        "The chart library (Vega, Vega-Lite, vega-embed, which scripts/install-deps.sh installs with npm) is copied beside the page; "
        "without it the evaluation is refused before any file is heard (exit 4). With --compare, draw the results given instead",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            if (value.isEmpty())
                usageError (option + " needs a folder's name, not an empty one");
            v.suite.report = value;
        },
        OptionTakes::text, forEvaluate | forCompare);
    declare.value (
        "--report-images", "FORMAT",
        "with --report OUT, also draw each of the page's charts as a file of its own in OUT/images/, named after the chart: svg or "
        "png (at twice the page's pixels), for documents. The page is drawn in Chromium, headless and offline, through Node.js and "
        "playwright-core, which scripts/install-deps.sh installs ($VELATONE_CHROMIUM names another browser); without them the "
        "evaluation is refused before any file is heard (exit 4)",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            if (! report::imageFormatNamed (value.toStdString()))
                usageError (option + " takes svg or png, not \"" + value + "\"");
            v.suite.reportImages = value;
        },
        OptionTakes::text, forEvaluate | forCompare);
    declare.values (
        "--compare", "RESULTS",
        "with --report OUT and no --evaluate: draw the results.json files RESULTS, all of one suite, in one page, a line or a panel "
        "per receiver (one file alone draws its page again). Each is checked whole as the manifest is, against its schema's name and version: a regular file of at "
        "most "
            + asHelp (describeBytes (report::kMaxResultsBytes))
            + ", exactly the fields --report writes, each of its type, every record's result as its keys make it; one that is not is "
              "refused (exit 3), naming the file and the field, and so are results of different suites",
        [] (CommandLineValues& v, const juce::String& option, const juce::String& value)
        {
            if (value.isEmpty())
                usageError (option + " needs a results.json file's name, not an empty one");
            v.suite.compare.push_back (value);
        },
        forCompare);
}
} // namespace velatone::render
