#pragma once

#include "dtmf_detector.h"
#include "line_impairments.h"
#include "output_format.h"
#include "tone_levels.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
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

/** Reads the command line (without the program name). Throws RenderError with
    exitUsage for anything it cannot use. */
RenderOptions parseCommandLine (const juce::StringArray& args);

/** The text that --help prints. */
juce::String helpText();
} // namespace velatone::render
