#pragma once

#include "caller_id/caller_id_request.h"
#include "dtmf_detector.h"
#include "line_impairments.h"
#include "output_format.h"
#include "render_error.h"
#include "rtp/capture_request.h"
#include "tone_levels.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velatone::render
{
/** A parameter value asked for on the command line, checked against the
    parameter's range once the processor exists. */
struct ParameterSetting
{
    juce::String id;
    juce::String value;
    juce::String option; // how the user wrote it, for error messages
};

/** --preset: one of the user's presets by its name, or a preset file. */
struct PresetRequest
{
    juce::String given; // as written, for messages
    juce::File file;    // the named preset's file in the user's folder, or the file given
    bool byName = false;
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
    std::optional<PresetRequest> preset; // never with a program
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
    rtp::CaptureRequest capture; // for a packet capture: the stream, its addresses and the network
    CallerIdRequest callerId;    // --caller-id: the line before a call is answered, instead of a number

    bool verify = false;
    bool verifyWithSpandsp = false; // a second opinion from spandsp's receiver
    ReceiverProfile profile = kReceiverProfiles[0];
    ReceiverLimits receiverLimits;
};

inline constexpr double kDefaultToneMs = 100.0;
inline constexpr double kDefaultGapMs = 100.0;

struct CommandLineValues;

/** The options of one render from the values of its command line, checked
    together: a number to dial, one timing, an output format that holds the
    render, levels that fit, something to do and no two outputs on one file.
    Throws RenderError (exitUsage) for what does not fit. */
RenderOptions renderOptionsOf (const CommandLineValues& values);

/** Reads the command line of one render (without the program name). Throws
    RenderError with exitUsage for anything it cannot use, and for a command
    line of another mode. */
RenderOptions parseCommandLine (const juce::StringArray& args);

/** The text that --help prints. */
juce::String helpText();
} // namespace velatone::render
