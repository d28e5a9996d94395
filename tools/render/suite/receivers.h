#pragma once

// The DTMF receivers a suite can be run through: the renderer's own, spandsp's,
// each set up to the suite's limits, or any program of the user's.

#include "dtmf_detector.h"
#include "mf_detector.h"
#include "receiver_process.h"
#include "suite_limits.h"

#include <memory>
#include <string_view>
#include <vector>

namespace velatone::render::suite
{
/** What a receiver made of one file. */
struct Hearing
{
    juce::String digits;         // the keys it printed, in order
    std::vector<double> seconds; // where in the file it heard each, when the receiver says; else empty
    juce::String error;          // set when the receiver itself failed on the file
};

class SuiteReceiver
{
public:
    virtual ~SuiteReceiver() = default;

    /** How the evaluation names the receiver and its settings. */
    virtual juce::String description() const = 0;

    /** Listens to one audio file for the signals of `system`. Safe to call
        from several threads at once. */
    virtual Hearing hear (const juce::File& audioFile, signalling::System system = signalling::System::dtmf) const = 0;
};

/** The renderer's own receiver as a suite's limits set it up: each limit at
    its decision point, halfway between the suite's accept and reject limits. */
struct OwnReceiverSettings
{
    ReceiverProfile profile;
    ReceiverLimits limits;
};

OwnReceiverSettings ownReceiverSettings (const SuiteLimits& suiteLimits);

/** The renderer's own receiver for `system`'s signals (mf_detector.h) as the
    suite's rows of that system set it up, each limit at its decision point;
    the receiver's defaults where the suite has no row of the system. */
SignalReceiverLimits ownSignalReceiverLimits (const SuiteLimits& suiteLimits, signalling::System system);

/** The environment variable that tells a cmd: receiver the system of each
    file's signals, by its --signalling name. */
inline constexpr const char* kSignallingVariable = "VELATONE_SIGNALLING";

/** The receiver named by `spec`: "own", "spandsp", or "cmd:COMMAND", a
    program run with the file's path as its last argument, with no shell in
    between, that prints the keys it heard on standard output (with
    kSignallingVariable naming the file's system), within
    `program`'s limits (see runReceiverProgram). Each reads only regular
    files, and stops early, failing the file, when `program.cancel` rises.
    Throws RenderError (exitUsage) for anything else. */
std::unique_ptr<SuiteReceiver> makeReceiver (const juce::String& spec, const SuiteLimits& limits, const ProgramLimits& program = {});

/** A command line split into words as a shell would split it, without
    running a shell: spaces part words, quotes and backslashes keep them
    together. Throws RenderError (exitUsage) for an unfinished quote. */
juce::StringArray splitCommandLine (const juce::String& command);

/** The keys in what a receiver printed: 0-9, A-D (either case), * and #, and
    the letters a number of `system` may write for them (K and S for MF R1's
    KP and ST, E and F for R2's signals 14 and 15), with spaces, commas and
    line breaks between them ignored. Returns nothing when anything else is
    there, which means the output is not a list of keys. */
std::optional<juce::String> keysIn (std::string_view printed, signalling::System system = signalling::System::dtmf);
} // namespace velatone::render::suite
