#include "render_options.h"

#include "files/input_file.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "sequencer/patterns.h"
#include "suite/suite_command.h"

#include <cstdlib>

namespace velatone::render
{
namespace
{
    constexpr double kMinSampleRate = 8000.0;
    constexpr double kMaxSampleRate = 192000.0;
    constexpr double kMaxDialToneSeconds = 600.0;
    constexpr double kMaxToneMs = 60000.0;
    constexpr double kMaxTwistLimitDb = 20.0;
    constexpr double kMaxFullScaleDbm0 = 10.0;
    constexpr double kMinSnrDb = -20.0;
    constexpr double kMaxSnrDb = 100.0;

    [[noreturn]] void usageError (const juce::String& message) { throw RenderError (exitUsage, message); }

    double parseNumber (const juce::String& option, const juce::String& text)
    {
        const auto s = text.trim();
        char* end = nullptr;
        const auto value = std::strtod (s.toRawUTF8(), &end);
        if (s.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
            usageError (option + " needs a number, not \"" + shownText (text) + "\"");
        return value;
    }

    double parseInRange (const juce::String& option, const juce::String& text, double min, double max, const juce::String& unit = {})
    {
        const auto value = parseNumber (option, text);
        if (value < min || value > max)
            usageError (option + " " + shownText (text) + " is outside its range " + juce::String (min) + " to " + juce::String (max) + unit);
        return value;
    }

    /** Refuses two outputs that land on one file, or an output on the state
        it starts from: one would be lost, or the state overwritten as it is read. */
    void checkFilesDiffer (const RenderOptions& o)
    {
        const std::pair<const juce::File*, const char*> files[] = {
            { &o.audioFile, "-o" },
            { &o.midiFile, "--midi-out" },
            { &o.saveStateFile, "--save-state" },
            { &o.stateFile, "--state" }
        };
        for (size_t i = 0; i < std::size (files); ++i)
            for (size_t j = i + 1; j < std::size (files); ++j)
            {
                const auto& [a, aName] = files[i];
                const auto& [b, bName] = files[j];
                if (*a == juce::File() || *b == juce::File())
                    continue;
                if (const auto key = destinationKey (*a); key && key == destinationKey (*b))
                    usageError (juce::String (aName) + " and " + bName + " name the same file, " + b->getFullPathName() + ": give each its own");
            }
    }

    /** Walks the arguments, splitting "--name=value" and fetching the value of "--name value". */
    class ArgumentReader
    {
    public:
        explicit ArgumentReader (const juce::StringArray& a)
            : args (a)
        {
        }

        bool next()
        {
            if (index >= args.size())
                return false;
            inlineValue.reset();
            name = args[index++];
            if (name.startsWith ("--") && name.containsChar ('='))
            {
                inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
            }
            return true;
        }

        juce::String value()
        {
            if (inlineValue)
                return *inlineValue;
            if (index >= args.size())
                usageError (name + " needs a value (see --help)");
            return args[index++];
        }

        juce::String name;

    private:
        const juce::StringArray& args;
        int index = 0;
        std::optional<juce::String> inlineValue;
    };

    juce::String toneModeChoice (const juce::String& mode)
    {
        const auto m = mode.toLowerCase();
        if (m == "hold")
            return "Hold";
        if (m == "one-shot" || m == "oneshot")
            return "OneShot";
        if (m == "spec")
            return "Spec";
        usageError ("--mode " + shownText (mode) + " is not one of hold, one-shot, spec");
    }

    Encoding encodingNamed (const juce::String& name)
    {
        juce::StringArray names;
        for (const auto& e : kEncodings)
        {
            names.add (juce::String (e.name.data(), e.name.size()));
            if (name.toLowerCase() == names[names.size() - 1])
                return e.encoding;
        }
        usageError ("--encoding " + shownText (name) + " is not one of " + names.joinIntoString (", "));
    }

    Container containerNamed (const juce::String& name)
    {
        const auto n = name.toLowerCase();
        if (n == "wav")
            return Container::wav;
        if (n == "raw")
            return Container::raw;
        usageError ("--format " + shownText (name) + " is not one of wav, raw");
    }

    Encoding encodingOfBits (const juce::String& bits)
    {
        if (bits == "16")
            return Encoding::pcm16;
        if (bits == "24")
            return Encoding::pcm24;
        if (bits == "32")
            return Encoding::float32;
        usageError ("--bits " + shownText (bits) + " is not one of 16, 24, 32 (32 is floating point)");
    }

    /** A level in dBm0; whether it is above full scale depends on --dbm0-full-scale, which may come later. */
    double parseLevel (const juce::String& option, const juce::String& text)
    {
        const auto value = parseNumber (option, text);
        if (value < kMinLevelDbm0)
            usageError (option + " " + text + " is below " + juce::String (kMinLevelDbm0) + " dBm0, the quietest level the renderer sets");
        return value;
    }

    Interference interferenceOf (const juce::String& text)
    {
        if (! text.containsChar (':'))
            usageError ("--interference needs HZ:DBM0, for example 50:-40, not \"" + shownText (text) + "\"");
        const auto hz = parseNumber ("--interference's frequency", text.upToFirstOccurrenceOf (":", false, false));
        const auto dbm0 = parseLevel ("--interference's level", text.fromFirstOccurrenceOf (":", false, false));
        if (hz <= 0.0)
            usageError ("--interference " + text + ": the frequency must be above 0 Hz");
        return { hz, dbm0 };
    }

    telephony::Codec codecNamed (const juce::String& name)
    {
        if (const auto codec = telephony::parseCodec (name.toLowerCase().toStdString()))
            return *codec;
        usageError ("--codec " + shownText (name) + " is not one of pcmu, pcma, g726-32, gsm, none");
    }

    /** What needs the whole command line: the tones' levels against full scale,
        the interference against it and against the sample rate. */
    void checkLevels (const RenderOptions& o)
    {
        resolveToneLevels (o.tones);
        if (const auto& i = o.line.interference)
        {
            if (i->dbm0 > o.tones.fullScaleDbm0)
                usageError (juce::String::formatted ("--interference %g:%g: the level is above full scale, %+.2f dBm0 (--dbm0-full-scale)", i->hz, i->dbm0, o.tones.fullScaleDbm0));
            if (i->hz >= o.sampleRate / 2.0)
                usageError (juce::String::formatted ("--interference %g:%g: the frequency must be below half the sample rate, %g Hz", i->hz, i->dbm0, o.sampleRate / 2.0));
        }
    }

    bool hasDialableCharacter (const juce::String& number)
    {
        for (auto p = number.getCharPointer(); ! p.isEmpty();)
            if (patterns::parseDigitToKeyIndex (p.getAndAdvance()) >= 0)
                return true;
        return false;
    }
} // namespace

const LongOption* findLongOption (const juce::String& name)
{
    for (const auto& option : kLongOptions)
        if (name == juce::String (option.name.data(), option.name.size()))
            return &option;
    return nullptr;
}

RenderOptions parseCommandLine (const juce::StringArray& args)
{
    RenderOptions o;
    OutputRequest output;
    ArgumentReader reader (args);
    auto sequencerAsked = false;
    std::optional<juce::String> numberGiven;

    auto sequencerSetting = [&] (const char* id, const juce::String& value)
    {
        sequencerAsked = true;
        o.settings.push_back ({ id, value, reader.name + " " + value });
    };

    while (reader.next())
    {
        const auto& name = reader.name;

        if (name == "-h" || name == "--help")
        {
            o.showHelp = true;
            return o;
        }
        if (name.startsWith ("--") && findLongOption (name.substring (2)) == nullptr)
            usageError ("unknown option " + shownText (name) + " (see --help)");
        if (name == "-n" || name == "--number")
            numberGiven = reader.value();
        else if (name == "--tone-ms")
            o.toneMs = parseInRange (name, reader.value(), 1.0, kMaxToneMs, " ms");
        else if (name == "--gap-ms")
            o.gapMs = parseInRange (name, reader.value(), 0.0, kMaxToneMs, " ms");
        else if (name == "--sequencer")
            sequencerAsked = true;
        else if (name == "--tempo")
            sequencerSetting ("arpTempoBpm", reader.value());
        else if (name == "--rate")
            sequencerSetting ("arpRateDivision", reader.value());
        else if (name == "--gate")
            sequencerSetting ("arpGatePct", reader.value());
        else if (name == "--swing")
            sequencerSetting ("swingPct", reader.value());
        else if (name == "--play-mode")
            sequencerSetting ("arpPlayMode", reader.value());
        else if (name == "--program")
            o.program = reader.value();
        else if (name == "--mode")
        {
            const auto mode = reader.value();
            o.settings.push_back ({ "toneMode", toneModeChoice (mode), "--mode " + mode });
        }
        else if (name == "--dial-tone")
            o.dialToneSeconds = parseInRange (name, reader.value(), 0.0, kMaxDialToneSeconds, " s");
        else if (name == "--line-tone" || name == "--region")
        {
            const auto value = reader.value();
            o.settings.push_back ({ name == "--region" ? "toneRegion" : "lineTone", value, name + " " + value });
        }
        else if (name == "--set")
        {
            const auto assignment = reader.value();
            if (! assignment.containsChar ('='))
                usageError ("--set needs ID=VALUE, not \"" + shownText (assignment) + "\"");
            o.settings.push_back ({ assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    assignment.fromFirstOccurrenceOf ("=", false, false).trim(), "--set " + assignment });
        }
        else if (name == "--state")
            o.stateFile = fileArgument (reader.value());
        else if (name == "--save-state")
            o.saveStateFile = outputArgument (reader.value());
        else if (name == "-o" || name == "--output")
            o.audioFile = outputArgument (reader.value());
        else if (name == "--midi-out")
            o.midiFile = outputArgument (reader.value());
        else if (name == "--bits")
            output.bitsAsked = encodingOfBits (reader.value());
        else if (name == "--encoding")
            output.encoding = encodingNamed (reader.value());
        else if (name == "--format")
            output.container = containerNamed (reader.value());
        else if (name == "--sample-rate")
            output.sampleRate = parseInRange (name, reader.value(), kMinSampleRate, kMaxSampleRate, " Hz");
        else if (name == "--channels")
            output.numChannels = (int) parseInRange (name, reader.value(), 1.0, 2.0);
        else if (name == "--seed")
        {
            const auto text = reader.value().trim();
            if (text.isEmpty() || ! text.trimCharactersAtStart ("-").containsOnly ("0123456789") || text.length() > 19)
                usageError ("--seed needs a whole number, not \"" + shownText (text) + "\"");
            o.seed = text.getLargeIntValue();
        }
        else if (name == "--level")
            o.tones.level = parseLevel (name, reader.value());
        else if (name == "--level-low")
            o.tones.lowLevel = parseLevel (name, reader.value());
        else if (name == "--level-high")
            o.tones.highLevel = parseLevel (name, reader.value());
        else if (name == "--twist")
            o.tones.twistDb = parseInRange (name, reader.value(), -kMaxTwistDb, kMaxTwistDb, " dB");
        else if (name == "--offset-low")
            o.tones.lowOffsetPct = parseInRange (name, reader.value(), -kMaxOffsetPct, kMaxOffsetPct, " %");
        else if (name == "--offset-high")
            o.tones.highOffsetPct = parseInRange (name, reader.value(), -kMaxOffsetPct, kMaxOffsetPct, " %");
        else if (name == "--dbm0-full-scale")
            o.tones.fullScaleDbm0 = parseInRange (name, reader.value(), -kMaxFullScaleDbm0, kMaxFullScaleDbm0, " dB");
        else if (name == "--snr")
            o.line.snrDb = parseInRange (name, reader.value(), kMinSnrDb, kMaxSnrDb, " dB");
        else if (name == "--break-ms")
            o.line.breakMs = parseInRange (name, reader.value(), 0.0, kMaxToneMs, " ms");
        else if (name == "--interference")
            o.line.interference = interferenceOf (reader.value());
        else if (name == "--codec")
            o.line.codec = codecNamed (reader.value());
        else if (name == "--verify")
            o.verify = true;
        else if (name == "--verify-with")
        {
            const auto receiver = reader.value();
            if (receiver.toLowerCase() != "spandsp")
                usageError ("--verify-with " + shownText (receiver) + " is not spandsp, the one other receiver");
            o.verify = true;
            o.verifyWithSpandsp = true;
        }
        else if (name == "--profile")
        {
            const auto profile = reader.value();
            const auto found = findReceiverProfile (profile.toStdString());
            if (! found)
                usageError ("--profile " + shownText (profile) + " is not one of 40/40, 40/50, 65/65");
            o.profile = *found;
        }
        else if (name == "--max-twist-high")
            o.receiverLimits.maxTwistDb = parseInRange (name, reader.value(), 0.0, kMaxTwistLimitDb, " dB");
        else if (name == "--max-twist-low")
            o.receiverLimits.minTwistDb = 0.0 - parseInRange (name, reader.value(), 0.0, kMaxTwistLimitDb, " dB");
        else
            usageError ("unknown option " + shownText (name) + " (see --help)");
    }

    if (! numberGiven)
        usageError ("no number: give --number, for example --number \"555 0199\"");
    if (! hasDialableCharacter (*numberGiven))
        usageError ("the number \"" + shownText (*numberGiven) + "\" has no dialable character (0-9, A-D, * or #)");
    o.number = *numberGiven;

    if (sequencerAsked)
    {
        if (o.toneMs || o.gapMs)
            usageError ("--tone-ms and --gap-ms time the keys exactly; the sequencer times them with --tempo, --rate, --gate and --swing");
        o.timing = Timing::Sequencer;
    }

    output.file = o.audioFile;
    const auto plan = planOutput (output);
    o.audioFormat = plan.format;
    o.sampleRate = plan.sampleRate;
    o.numChannels = plan.numChannels;
    o.outputNotice = plan.notice;
    checkLevels (o);

    if (o.audioFile == juce::File() && o.midiFile == juce::File() && o.saveStateFile == juce::File() && ! o.verify)
        usageError ("nothing to do: give -o FILE.wav, --midi-out FILE.mid, --save-state FILE or --verify");
    checkFilesDiffer (o);

    return o;
}

juce::String helpText()
{
    return R"(velatone-render: renders a phone number through the Velatone instrument to an
audio file (and MIDI), offline, with the same voices, tone modes, sequencer and
line effects as the plug-in.

Usage: velatone-render --number TEXT [options]
       velatone-render --batch FILE [--jobs N] [options]

The number
  -n, --number TEXT     keys in the sequencer's pattern syntax: 0-9, A-D, * and #;
                        "." or a space is a rest, "_" holds the previous key on.
                        Other characters (+ - ( ) and letters past D) are skipped,
                        so a number can be pasted as written: "+1 (555) 0199".

Exact timing (the default): the keys go through the processor's MIDI input at
sample-exact times; a rest is silent for one tone and gap, a tie holds the key
through one more.
  --tone-ms MS          tone length, 1 to 60000 (default 100; 40 to 1000 in the
                        one-shot and spec modes, where it sets toneDurationMs)
  --gap-ms MS           silence after each tone, 0 to 60000 (default 100)

Sequencer timing: the processor's own sequencer plays the number once (at most
16 steps). Any of these options chooses it.
  --sequencer           use the sequencer with the current settings
  --tempo BPM           60 to 240
  --rate NAME           1/4, 1/4., 1/4T, 1/8, 1/8., 1/8T, 1/16, 1/16T
  --gate PCT            note length in percent of a step, 1 to 100
  --swing PCT           0 to 100
  --play-mode NAME      forward, reverse, pingpong, random

The sound
  --program NAME|N      "Clean", "Phone Line", "Lo-Fi", "Wide", or 0 to 3
  --mode MODE           hold, one-shot or spec (ITU timing: tones of at least
                        40 ms, each followed by at least 40 ms of silence)
  --dial-tone SECONDS   dial tone before the first key (it stops at the key)
  --line-tone NAME      the tone --dial-tone plays: dial (default), ringback,
                        busy or reorder, each with its region's cadence
  --region NAME         whose tones: north-america (default), united-kingdom
                        or europe
  --set ID=VALUE        any parameter by its ID, in its own units; a switch takes
                        on/off, a choice its name or index. Repeatable; applied
                        after --program, so it can change a program's values.
  --state FILE          start from a saved state (as the standalone application's
                        "Save current state..." writes it)
  --save-state FILE     write the state the render used

The tones: levels at the output, as a receiver measures them, in dBm0. A
full-scale sine is +3.14 dBm0 (G.711 mu-law's reference; A-law's is +3.17).
Without these options each tone plays at the plug-in's usual level.
  --level DBM0          both tones at this level
  --level-low DBM0      the low (row) tone at this level, over --level
  --level-high DBM0     the high (column) tone at this level, over --level
  --twist DB            the high tone this many dB above the low tone, -20 to 20:
                        it sets the tone that no option names, the high tone at
                        the low tone's level plus DB, or with --level-high alone
                        the low tone at the high tone's level less DB. It cannot
                        go with both --level-low and --level-high, nor with
                        --level-high and --level. Alone, it twists the pair as
                        the plug-in's Twist does, the pair's peak unchanged.
  --offset-low PCT      the low tone this many percent off its nominal frequency,
                        -10 to 10 (the plug-in's Row Offset stops at 5)
  --offset-high PCT     the same for the high tone (Column Offset)
  --dbm0-full-scale DB  the level of a full-scale sine, -10 to 10 (default 3.14)

A level above full scale is refused, and so is a pair whose peaks together pass
what the line carries: full scale, or the output gain if that is lower (the line
clips at full scale before its gain). The levels count the output gain that
--program, --state and --set leave; the line chain's other effects (noise,
saturation, phone filter, bit depth, width) act after the tones, as in the
plug-in, so the levels are exact under "Clean".

The line: after the plug-in's line chain, in this order: break, interference,
noise, codec. Noise and interference are the same on every channel, as on the
one line; --seed makes the noise reproducible. These hold the whole render in
memory.
  --break-ms MS         a silence of exactly MS in the middle of every tone (from
                        its key's press to its release); shorter than every tone
  --interference HZ:DBM0  one sine at HZ (below half the sample rate) and DBM0
                        over the whole render, for example 50:-40
  --snr DB              white (Gaussian) noise over the whole render, DB below
                        the tones' mean power while they sound, -20 to 100
  --codec NAME          pcmu, pcma, g726-32 or gsm: the finished signal goes
                        down to 8000 Hz, through the codec and back up to the
                        output's rate (at 8000 Hz it stays there); or none

The output
  -o, --output FILE     the audio file: WAV, or by its extension a raw telephone
                        file: .ulaw (mu-law), .alaw (A-law), .sln (signed 16-bit
                        little-endian) or .gsm (GSM 06.10)
  --encoding NAME       pcm16 (default), pcm24, float, ulaw, alaw or gsm
  --format wav|raw      the container, whatever the extension says (the encoding
                        is then --encoding's, or for raw the one a raw name
                        gives); a raw file holds ulaw, alaw, pcm16 (as .sln)
                        or gsm
  --bits 16|24|32       the same as --encoding pcm16, pcm24 or float; given with
                        --encoding, the two must agree
  --sample-rate HZ      8000 to 192000 (default 48000)
  --channels 1|2        mono or stereo (default 2)
                        ulaw, alaw, gsm and raw files default to 8000 Hz mono,
                        as telephone servers take them (a line on standard error
                        says so); gsm and raw files are 8000 Hz mono only
  --midi-out FILE       a standard MIDI file of the notes the processor played
  --seed N              makes noise (the plug-in's and --snr's), random play order
                        and detuning reproducible bit for bit; without it every
                        render differs where the sound is random

The check
  --verify              decode the rendered audio with the renderer's own DTMF
                        receiver; print each digit with its tone and gap lengths,
                        frequency errors and twist; fail when the digits differ
                        from the number (in the order the sequencer played them).
                        It hears the audio after the line's impairments and
                        codec, before the file's own coding.
  --verify-with spandsp also decode it with spandsp's receiver (at its own
                        twist limits), print both, and fail when either hears
                        other digits; implies --verify
  --profile NAME        the receiver's minimum tone/pause in ms: 40/40 (default),
                        40/50 or 65/65
  --max-twist-high DB   how much louder the high (column) tone may be than the
                        low (row) tone, 0 to 20 (default 8)
  --max-twist-low DB    how much louder the low (row) tone may be than the high
                        (column) tone, 0 to 20 (default 4)

Batches: many renders in one run, on every core
  --batch FILE          render every row of FILE, a CSV file whose first line
                        names the columns: the long options without their
                        dashes, such as number, output, tone-ms, program, set,
                        codec or verify; number and output must be there. A
                        cell gives its column's option to its row; an empty
                        cell leaves it out. A switch (verify, sequencer) takes
                        1, yes or true, or 0, no or false, which turns it off
                        for the row even when the command line has it. A cell
                        in double quotes may hold commas and doubled quotes;
                        CRLF line ends and blank lines are fine. UTF-8 only.
                        The other options on the command line go to every
                        row, before the row's own cells, which win (a --set
                        cell adds to the command line's). File names in cells
                        (output, midi-out, save-state, state) are relative to
                        FILE's folder, those on the command line to the
                        current folder.
                        Every row is checked before the first render: a bad
                        row is named as "FILE:LINE: message" (FILE's first
                        line is 1) and skipped, as is a row that writes a file
                        an earlier row writes, or reads one another row
                        writes; the others are rendered. A file that cannot
                        be read, is empty, has no rows, is not valid CSV or
                        has a column that names no option is refused whole:
                        nothing is rendered. Each
                        row's report (--verify) is printed whole, under
                        "== FILE:LINE ==".
                        FILE must be a regular file (not a FIFO or a device)
                        of at most )"
           + describeBytes (kMaxBatchFileBytes) + R"(, a --state file one of at most )" + describeBytes (kMaxStateFileBytes)
           + R"(;
                        exit status 3 past them, or for what is no such file.
  --jobs N              render N rows at once, 1 to 256 (default: one a core)

)" + suite::suiteHelpText()
           + R"(
Files are written whole or not at all: each goes to a hidden temporary file
beside it that is renamed at the end, so an existing file is replaced whole and
keeps its permissions; a read-only file is refused, and a symbolic link is
followed, not replaced. A path is taken as written: "~" is a folder's name
unless the shell expanded it. "-" is standard output, for raw formats (a WAV
header is finished at the end, which a pipe cannot take back), and a device
or a FIFO (/dev/null, say) is written as it goes; the reports (--verify) then
go to standard error. Two outputs on one file, or an output on the --state it
reads, are refused. A WAV file that would pass 4 GiB, which its header cannot
count, is written as RF64 (a line on standard error says so).
SIGINT (Ctrl-C) or SIGTERM stops the render at once and removes the unfinished
files; in a batch or a suite the rows already finished keep theirs, and an
evaluation ends its receivers first. A second signal ends the process at once,
still removing them (and ending the receivers' process groups).
A progress bar appears on standard error when a render or batch takes longer
than a second and standard error is a terminal.

Exit status
  0  success
  1  unexpected failure; --evaluate: the receiver failed on a file (and
     contradicted nothing)
  2  bad command line: unknown option, bad value, value outside a parameter's
     range, a number with no dialable character
  3  the state file cannot be read or is not a saved state, an input is no
     regular file or passes its size limit; --evaluate: no manifest, or one
     this renderer cannot read (the message names the row and the field)
  4  an output file cannot be written, or standard output failed
  5  --verify (or either receiver of --verify-with) decoded other digits
     than the number; --evaluate: the receiver contradicts a verdict
  130  interrupted by SIGINT or SIGTERM
A batch exits with 0 when every row succeeded, otherwise with the highest status
of its rows (2 for a row that was skipped), with 2 when it is refused whole, and
with 130 when interrupted.

Examples
  velatone-render -n "+1 (555) 0199" -o number.wav --verify
  velatone-render -n 5551234 --program "Phone Line" --mode spec --seed 7 -o line.wav
  velatone-render -n "12#" --tempo 140 --rate 1/16 --midi-out keys.mid -o keys.wav
  velatone-render -n 5550199 --program "Phone Line" -o prompt.ulaw --verify
  velatone-render -n 123A456B789C*0#D --level -10 --twist 4 --offset-low -1.5 \
      --snr 20 --codec gsm -o line.wav --verify-with spandsp
  velatone-render --batch numbers.csv --program "Phone Line" --verify
  velatone-render --suite q24 -o q24 && velatone-render --evaluate q24 --receiver spandsp
)";
}
} // namespace velatone::render
