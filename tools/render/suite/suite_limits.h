#pragma once

// The limits a DTMF receiver is tested against: for each property a test
// signal can vary, the range a receiver must accept, the range it must reject,
// and the band between them that the standards leave open. A suite sweeps each
// property across these, one at a time, from a clean reference.

#include "telephony/codec_names.h"
#include "telephony/signalling_systems.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace velatone::render::suite
{
enum class Verdict
{
    accept, // a receiver that follows the limits hears every key as dialled
    reject, // ... hears none of them (or, for pauses, each pair of presses as one key)
    either, // between the limits: the standards leave it open
    none,   // speech or music with no key in it: a receiver must hear nothing ("no digits")
};

/** Beyond every sweep: a limit this far out is no limit, a range that
    reaches it has no end (frequencies in hertz stay well inside it). */
inline constexpr double kUnbounded = 1.0e6;

/** Every verdict, in the order messages list them. */
inline constexpr std::array<Verdict, 4> kVerdicts { Verdict::accept, Verdict::reject, Verdict::either, Verdict::none };

std::string_view nameOf (Verdict verdict) noexcept;
std::optional<Verdict> verdictNamed (std::string_view name) noexcept;

/** An accept range with no end within reach of a sweep. */
inline constexpr double kFar = kUnbounded;

/** Which of a system's signals a file holds, in keypad order. */
enum class SignalSet
{
    every,    // every key that sends a signal
    butKp,    // all but KP, which MF R1 times longer than the others
    kpAlone,  // KP alone, pressed again and again
    adjacent, // the pairs of neighbouring frequencies
    apart,    // the pairs of frequencies with another between them
};

/** One property of the test signal and what a receiver must make of it. */
struct PropertyLimits
{
    std::string_view property; // also the name the manifest and the file names use
    std::string_view meaning;
    std::string_view unit;
    double reference; // the clean reference's value

    // A value in [acceptFrom, acceptTo] must be accepted; one at or beyond a
    // reject limit must be rejected.
    double acceptFrom, acceptTo;
    std::optional<double> rejectAtOrBelow, rejectAtOrAbove;

    // The sweep: from `first` to `last` by `step`, plus every limit within it.
    double first, last, step;

    std::string_view source; // where the figures come from

    // The signals a file of the row holds: the system's, and which of them.
    signalling::System system = signalling::System::dtmf;
    SignalSet signals = SignalSet::every;
    // The property of the tones the row sets when its own name says more
    // ("forward-level" sets the level); empty when it is the row's name.
    std::string_view sets = {};

    std::string_view tonesProperty() const noexcept { return sets.empty() ? property : sets; }

    /** The verdict for a signal sent with `value`, which the line may move by
        `down` to `up` before a receiver measures it: definite only when every
        value in that span has the same verdict. */
    Verdict verdictFor (double value, double down = 0.0, double up = 0.0) const noexcept;

    /** The point where a receiver set up to these limits decides: the middle
        of the open band, or the accept limit where nothing must be rejected. */
    double decisionBelow() const noexcept;
    double decisionAbove() const noexcept;
};

/** How far a lossy codec may move what a receiver measures of one property,
    over the sixteen keys: a value sent as v may arrive anywhere from v + down
    to v + up. A codec with no row for a property leaves it as it was. */
struct CodecShift
{
    telephony::Codec codec;
    std::string_view property;
    double down, up;
};

/** What a suite's files are, and so where their verdicts come from. */
enum class SuiteFiles
{
    audio,    // WAV files of tones, judged against the limits
    captures, // packet captures, judged by what the packets that arrived carry
    talkOff,  // recorded speech and music alone, in which a receiver must hear no key
    talkDown, // the keys over recorded speech and music, which must not hide them
    window,   // WAV files of tones that vary two properties at once, judged against the limits of both
    callerId, // WAV files of caller ID messages, judged against the limits, each file in a folder named after its standard
};

struct SuiteLimits;

/** Two of a suite's properties varied together over a grid: every value of
    `across`'s sweep with every value of `down`'s. A file is accepted only
    where both values are, rejected where either is. */
struct PropertyGrid
{
    std::string_view across, down; // property names of the suite's table
    std::string_view meaning;

    /** The name the manifest's rows give the grid: "across×down", and its
        unit the same way, "%×dB". */
    juce::String name() const;
    juce::String unit (const SuiteLimits& suite) const;
};

/** How one verdict of each axis makes the grid point's. */
Verdict bothAxes (Verdict across, Verdict down) noexcept;

/** A named set of limits, one row per swept property. */
struct SuiteLimits
{
    std::string_view name;
    std::string_view title;
    SuiteFiles files;
    std::span<const PropertyLimits> properties;
    std::span<const CodecShift> codecShifts;
    std::span<const PropertyGrid> grids; // the window suite's; its properties are the axes

    const PropertyLimits& property (std::string_view name) const;

    /** The verdict for a file whose `property` was sent at `value` through `codec`. */
    Verdict verdictFor (const PropertyLimits& property, double value, telephony::Codec codec) const noexcept;

    /** The verdict for a grid's point sent at `across` and `down` through `codec`. */
    Verdict verdictFor (const PropertyGrid& grid, double across, double down, telephony::Codec codec) const;
};

/** The suites the renderer knows, by name. */
std::optional<SuiteLimits> findSuite (std::string_view name);
juce::StringArray suiteNames();

/** Whether the suite's files hold the signals of a system other than DTMF
    (its rows name the system), whose manifest rows say which. */
bool holdsOtherSignalling (const SuiteLimits& suite) noexcept;

/** The limits a receiver hears a suite's tones to: the suite's own, or for a
    suite of captures or of speech, which sweep the network or the line and
    not the tones, or of another signalling system's tones, q24's (which the
    window suite's are). */
SuiteLimits toneLimitsFor (const SuiteLimits& suite);

/** The table of limits as --describe prints it. */
juce::String describe (const SuiteLimits& suite);

/** The table of a suite swept one property at a time, after `files` (what
    each file holds) and before `verdicts` (what each verdict asks). */
juce::String describeLimits (const SuiteLimits& suite, const juce::String& files, const juce::String& verdicts);

namespace properties
{
    // The names a suite's rows use; each is one row of a SuiteLimits table.
    inline constexpr std::string_view offsetLow = "offset-low";
    inline constexpr std::string_view offsetHigh = "offset-high";
    inline constexpr std::string_view twist = "twist";
    inline constexpr std::string_view level = "level";
    inline constexpr std::string_view toneMs = "tone-ms";
    inline constexpr std::string_view pauseMs = "pause-ms";
    inline constexpr std::string_view snr = "snr";
    inline constexpr std::string_view breakMs = "break-ms";
    inline constexpr std::string_view interference = "interference";
    inline constexpr std::string_view kpMs = "kp-ms"; // MF R1's KP, which its standard times longer

    // The rfc4733 suite's: the network's damage and the senders' faults.
    inline constexpr std::string_view loss = "loss";
    inline constexpr std::string_view lossBurst = "loss-burst";
    inline constexpr std::string_view jitter = "jitter";
    inline constexpr std::string_view reorder = "reorder";
    inline constexpr std::string_view duplicate = "duplicate";
    inline constexpr std::string_view dropEndPackets = "drop-end-packets";
    inline constexpr std::string_view noMarker = "no-marker";
    inline constexpr std::string_view timestampJump = "timestamp-jump";
    inline constexpr std::string_view eventClock = "event-clock";
    inline constexpr std::string_view ptime = "ptime";
    inline constexpr std::string_view ptimeLoss = "ptime-loss";
    inline constexpr std::string_view longPress = "long-press";
    inline constexpr std::string_view longPressLoss = "long-press-loss";
    inline constexpr std::string_view both = "both";

    // The talk suites': the recording's level alone, or against the keys'.
    inline constexpr std::string_view speechLevel = "speech-level";
    inline constexpr std::string_view musicLevel = "music-level";
    inline constexpr std::string_view speechToTone = "speech-to-tone";
    inline constexpr std::string_view musicToTone = "music-to-tone";

    // The cid suite's, each its standard's name, a dash and what it moves.
    inline constexpr std::string_view markHz = "mark";
    inline constexpr std::string_view spaceHz = "space";
    inline constexpr std::string_view baud = "baud";
    inline constexpr std::string_view fskLevel = "level";
    inline constexpr std::string_view fskTwist = "twist";
    inline constexpr std::string_view fskSnr = "snr";
    inline constexpr std::string_view checksum = "checksum";
} // namespace properties
} // namespace velatone::render::suite
