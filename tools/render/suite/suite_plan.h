#pragma once

// What a suite's files hold: each file is one point of one sweep, rendered by
// the renderer's own command line, and the manifest says what a receiver that
// follows the suite's limits should hear in it.

#include "suite_limits.h"
#include "talk_material.h"
#include "telephony/codec_names.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace velatone::render::suite
{
/** One file of a suite. */
struct SuiteFile
{
    juce::String file; // relative to the suite's folder
    juce::String property;
    double value = 0.0;
    std::optional<double> secondValue;            // a grid's down value (the window suite's); value is its across value
    std::optional<signalling::System> signalling; // the system of the signals, in a suite of another system than DTMF
    juce::String unit;
    juce::String codec;  // "none", "pcmu", "pcma" or "gsm"
    juce::String digits; // the keys pressed, in order
    Verdict verdict = Verdict::accept;
    juce::String heardIfAccepted, heardIfRejected;
    juce::StringArray options; // velatone-render's command line for the file, without -o
};

/** The name of the reference row: the clean signal every sweep starts from. */
inline constexpr std::string_view kReference = "reference";

/** The sixteen keys each file holds, row by row. */
inline constexpr std::string_view kAllKeys = "123A456B789C*0#D";

/** The codecs each sweep is repeated through, the clean line first. */
inline constexpr std::array<telephony::Codec, 4> kSuiteCodecs { telephony::Codec::none, telephony::Codec::pcmu, telephony::Codec::pcma,
                                                                telephony::Codec::gsm };

/** The values a sweep visits, from its first to its last, with every limit
    that lies between them. */
std::vector<double> sweepValues (const PropertyLimits& limits);

/** Every file of `suite`: for each codec, the reference and then each sweep in
    the table's order. A captures suite's rows say what the keys are, not yet
    what the packets carry: writing the suite fills in heardIfAccepted. */
std::vector<SuiteFile> planSuite (const SuiteLimits& suite);

/** The clean signal every suite starts from, rendered with `seed`: the
    sixteen keys' tones of 100 ms with pauses of 100 ms, each tone at -10
    dBm0, at 8000 Hz mono. A suite's own options replace any of these. */
juce::StringArray referenceOptions (int seed);

/** `reference` with each of `swept`'s options in place of its own (the
    renderer takes each option once), then the rest of `swept`. */
juce::StringArray withOptions (const juce::StringArray& reference, const juce::StringArray& swept);

/** The options that set the tones' `property` to `value`, the rest left at
    the reference, whose level per tone is `levelDbm0` (q24's when not given). */
juce::StringArray sweptOptions (std::string_view property, double value);
juce::StringArray sweptOptions (std::string_view property, double value, double levelDbm0);

/** The whole command line of a file of tones: `number` over the reference
    with `swept` in place of its own options, 16-bit, through `codec`. */
juce::StringArray toneFileOptions (const juce::String& number, const juce::StringArray& swept, telephony::Codec codec, int seed);

/** A value as a file name writes it: with its sign where the sweep crosses
    zero, and its unit, "%" spelled "pct". */
juce::String valueInFileName (double value, const juce::String& unit, bool signedName);

/** The files of a suite of another signalling system (r1, r2): for each
    codec, each system's reference and then each of its sweeps, every file
    holding the signals its row names. */
std::vector<SuiteFile> planSignallingSuite (const SuiteLimits& suite);
juce::String describeSignalling (const SuiteLimits& suite);

/** The keypad characters of the signals a row's files hold, in keypad order. */
juce::String keysOf (signalling::System system, SignalSet signals);

/** The window suite's files: for each codec, each grid's every point. */
std::vector<SuiteFile> planWindowSuite (const SuiteLimits& suite);
juce::String describeWindow (const SuiteLimits& suite);

/** The cid suite's files: for each codec and standard, its reference
    message and each of its properties' sweeps, in the folder of the codec
    and in it the standard's; and its description for --describe. */
std::vector<SuiteFile> planCallerIdSuite (const SuiteLimits& suite);
juce::String describeCallerId (const SuiteLimits& suite);

/** The rfc4733 suite's files, and its description for --describe. */
std::vector<SuiteFile> planCaptureSuite (const SuiteLimits& suite);
juce::String describeCaptures (const SuiteLimits& suite);

/** The hours of channel time behind one condition of a talk suite: every
    recording of one material at one level (or ratio) through one codec. */
struct ChannelTime
{
    juce::String property;
    double value = 0.0;
    juce::String codec;
    juce::String material;
    int files = 0;
    double seconds = 0.0;
};

struct TalkPlan
{
    std::vector<SuiteFile> files;
    std::vector<ChannelTime> channelTime;
};

/** A talk suite's files: for each codec, each property (speech or music)
    and each of its values, every recording of that kind for talk-off, or the
    longest few of each material for talk-down. */
TalkPlan planTalkSuite (const SuiteLimits& suite, const std::vector<Recording>& recordings);
juce::String describeTalk (const SuiteLimits& suite);

/** The hours of channel time of each condition, all materials together, as the
    suite's writer reports them. */
juce::String describeChannelTime (const std::vector<ChannelTime>& channelTime);

/** The material a talk suite's file plays: the folder its name holds below the
    codec's and the condition's. */
juce::String materialOf (const SuiteFile& file);

/** How many of each material's recordings, the longest, a talk-down sweep plays the keys over. */
inline constexpr int kTalkDownRecordingsPerMaterial = 4;

/** A value as the manifest and the file names write it: at most two decimals, no trailing zeros. */
juce::String valueText (double value);
} // namespace velatone::render::suite
