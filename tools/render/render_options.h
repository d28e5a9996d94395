#pragma once

#include "dtmf_detector.h"
#include "line_impairments.h"
#include "output_format.h"
#include "tone_levels.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velatone::render
{
/** The renderer's exit statuses, documented in --help. */
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1,        // an unexpected failure of the renderer itself
    exitUsage = 2,          // unknown option, missing or malformed value, value out of range, no dialable number
    exitInput = 3,          // a state file that cannot be read or is no saved state
    exitOutput = 4,         // an output file that cannot be written
    exitVerifyMismatch = 5, // the decoded digits differ from the number
    exitInterrupted = 130,  // stopped by SIGINT or SIGTERM (128 + SIGINT, as shells report it)
};

/** A failure the renderer reports to its user: the message goes to standard
    error and the process ends with `exitCode`. */
struct RenderError : std::runtime_error
{
    RenderError (int code, const juce::String& message)
        : std::runtime_error (message.toStdString())
        , exitCode (code)
    {
    }
    int exitCode;
};

/** A parameter value asked for on the command line, checked against the
    parameter's range once the processor exists. */
struct ParameterSetting
{
    juce::String id;
    juce::String value;
    juce::String option; // how the user wrote it, for error messages
};

enum class Timing
{
    Exact,     // keys through the MIDI input at sample-exact times
    Sequencer, // the processor's own sequencer plays the number
};

struct RenderOptions
{
    juce::String number;
    Timing timing = Timing::Exact;
    std::optional<double> toneMs, gapMs;

    std::optional<juce::String> program;
    double dialToneSeconds = 0.0;
    // --mode, the sequencer options and --set, in the order they apply (--set last).
    std::vector<ParameterSetting> settings;

    juce::File stateFile, saveStateFile, audioFile, midiFile;
    OutputFormat audioFormat;
    double sampleRate = kDefaultSampleRate;
    int numChannels = kDefaultChannels;
    juce::String outputNotice; // what the renderer chose for a telephone format, for standard error
    std::optional<juce::int64> seed;

    ToneRequest tones;
    LineImpairments line;

    bool verify = false;
    bool verifyWithSpandsp = false; // a second opinion from spandsp's receiver
    ReceiverProfile profile = kReceiverProfiles[0];
    ReceiverLimits receiverLimits;

    bool showHelp = false;
};

inline constexpr double kDefaultToneMs = 100.0;
inline constexpr double kDefaultGapMs = 100.0;

/** What a long option takes after its name. */
enum class OptionValue
{
    none, // a switch
    text,
    file, // a path, relative to the current folder on the command line
};

struct LongOption
{
    std::string_view name; // without the leading dashes
    OptionValue value;
};

/** Every long option of one render (--help aside); the command line accepts
    no other, and a batch file's columns are these names. */
inline constexpr auto kLongOptions = std::to_array<LongOption> ({
    { "number", OptionValue::text },
    { "tone-ms", OptionValue::text },
    { "gap-ms", OptionValue::text },
    { "sequencer", OptionValue::none },
    { "tempo", OptionValue::text },
    { "rate", OptionValue::text },
    { "gate", OptionValue::text },
    { "swing", OptionValue::text },
    { "play-mode", OptionValue::text },
    { "program", OptionValue::text },
    { "mode", OptionValue::text },
    { "dial-tone", OptionValue::text },
    { "line-tone", OptionValue::text },
    { "region", OptionValue::text },
    { "set", OptionValue::text },
    { "state", OptionValue::file },
    { "save-state", OptionValue::file },
    { "output", OptionValue::file },
    { "midi-out", OptionValue::file },
    { "bits", OptionValue::text },
    { "encoding", OptionValue::text },
    { "format", OptionValue::text },
    { "sample-rate", OptionValue::text },
    { "channels", OptionValue::text },
    { "seed", OptionValue::text },
    { "level", OptionValue::text },
    { "level-low", OptionValue::text },
    { "level-high", OptionValue::text },
    { "twist", OptionValue::text },
    { "offset-low", OptionValue::text },
    { "offset-high", OptionValue::text },
    { "dbm0-full-scale", OptionValue::text },
    { "snr", OptionValue::text },
    { "break-ms", OptionValue::text },
    { "interference", OptionValue::text },
    { "codec", OptionValue::text },
    { "verify", OptionValue::none },
    { "verify-with", OptionValue::text },
    { "profile", OptionValue::text },
    { "max-twist-high", OptionValue::text },
    { "max-twist-low", OptionValue::text },
});

/** The long option called `name` (without its dashes), or nullptr. */
const LongOption* findLongOption (const juce::String& name);

/** Reads the command line (without the program name). Throws RenderError with
    exitUsage for anything it cannot use. */
RenderOptions parseCommandLine (const juce::StringArray& args);

/** The text that --help prints. */
juce::String helpText();
} // namespace velatone::render
