#include "suite_limits.h"

#include "suite_limits_signalling.h"
#include "suite_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velatone::render::suite
{
namespace
{
    constexpr auto kNone = std::optional<double> {};

    // ITU-T Q.24 gathers what each administration's receivers must do; these
    // are the figures most of them share (and the North American ones where
    // they differ), in dBm0 for a digital line. Where Q.24 states no figure,
    // the row says whose the figure is.
    constexpr std::array<PropertyLimits, 9> kQ24 { {
        { properties::offsetLow, "the low (row) tone's frequency offset", "%", 0.0, -1.5, 1.5, -3.5, 3.5, -5.0, 5.0, 0.5,
          "Q.24: operate within 1.5 %, do not operate beyond 3.5 %" },
        { properties::offsetHigh, "the high (column) tone's frequency offset", "%", 0.0, -1.5, 1.5, -3.5, 3.5, -5.0, 5.0, 0.5,
          "Q.24: operate within 1.5 %, do not operate beyond 3.5 %" },
        { properties::twist, "twist, the high tone's level over the low tone's", "dB", 0.0, -8.0, 4.0, -12.0, 8.0, -12.0, 12.0, 1.0,
          "Q.24 (North America): operate from 8 dB below to 4 dB above; the reject limits, 4 dB further out, are this suite's own" },
        { properties::level, "each tone's level", "dBm0", -10.0, -25.0, -3.0, -55.0, kNone, -3.0, -60.0, 3.0,
          "Q.24: operate from 0 to -25 dBm0 per tone, do not operate at -55 dBm0; a pair of tones above -3 dBm0 each clips a digital line" },
        { properties::toneMs, "tone length", "ms", 100.0, 40.0, kFar, 23.0, kNone, 10.0, 80.0, 5.0,
          "Q.24 (North America): operate on tones of 40 ms, do not operate on tones of 23 ms" },
        { properties::pauseMs, "pause between two presses of one key", "ms", 100.0, 40.0, kFar, 10.0, kNone, 10.0, 80.0, 5.0,
          "Q.24: a pause of 40 ms parts two digits; a gap of 10 ms or less is an interruption, not a pause" },
        { properties::snr, "white noise, the tones' power over the noise's in the whole band", "dB", kFar, 18.0, kFar, kNone, kNone, 40.0, 0.0, 2.0,
          "no Q.24 figure: receivers are commonly held to 15 dB; this suite asks for 18 dB" },
        { properties::breakMs, "a break in the middle of each tone", "ms", 0.0, 0.0, 10.0, kNone, kNone, 2.0, 20.0, 2.0,
          "Q.24: an interruption of 10 ms or less must not part a digit in two" },
        { properties::interference, "a 440 Hz tone on the line, under tones at -10 dBm0 each", "dBm0", -kFar, -kFar, -30.0, kNone, kNone, -45.0, -5.0, 5.0,
          "no Q.24 figure: this suite asks receivers to ignore a steady tone 20 dB below each key's tones" },
    } };

    // GSM full rate codes the tones' spectrum coarsely and in 20 ms frames: the
    // renderer's receiver finds each key's twist moved by -5.2 to +1.6 dB, its
    // frequencies by 0.2 % and its tones up to 28 ms shorter. These spans hold
    // those with room; near a limit, a verdict through GSM is then "either".
    // G.711 moves nothing a receiver measures by more than its rounding.
    constexpr std::array<CodecShift, 9> kQ24CodecShifts { {
        { telephony::Codec::gsm, properties::offsetLow, -0.5, 0.5 },
        { telephony::Codec::gsm, properties::offsetHigh, -0.5, 0.5 },
        { telephony::Codec::gsm, properties::twist, -6.0, 2.0 },
        { telephony::Codec::gsm, properties::level, -6.0, 2.0 },
        { telephony::Codec::gsm, properties::toneMs, -30.0, 5.0 },
        { telephony::Codec::gsm, properties::pauseMs, -5.0, 30.0 },
        { telephony::Codec::gsm, properties::breakMs, -5.0, 30.0 },
        { telephony::Codec::gsm, properties::snr, -10.0, 0.0 },
        { telephony::Codec::gsm, properties::interference, -2.0, 5.0 },
    } };

    /** A captures suite's property: its verdicts come from what each file's
        packets carry, not from limits, so every value lies in the accept
        range; the plan names the values it visits. */
    constexpr PropertyLimits captureProperty (std::string_view property, std::string_view meaning, std::string_view unit, double reference,
                                              std::string_view source)
    {
        return { property, meaning, unit, reference, -kFar, kFar, kNone, kNone, reference, reference, 1.0, source };
    }

    constexpr std::string_view kByTimestamp = "RFC 4733 section 2.5.2: a receiver keys each event by its timestamp, so an event is heard once if any of "
                                              "its packets arrives, whatever else is lost, late, reordered or repeated";

    constexpr std::array<PropertyLimits, 14> kRfc4733 { {
        captureProperty (properties::loss, "packets the network loses, each alone", "%", 0.0, kByTimestamp),
        captureProperty (properties::lossBurst, "the mean length of the bursts in which 10 % of the packets are lost", "packets", 1.0, kByTimestamp),
        captureProperty (properties::jitter, "the spread of the packets' transit delay, kept in order", "ms", 0.0, kByTimestamp),
        captureProperty (properties::reorder, "the spread of the packets' transit delay, free to overtake each other", "ms", 0.0, kByTimestamp),
        captureProperty (properties::duplicate, "packets that arrive twice", "%", 0.0,
                         "RFC 4733 section 2.5.2: a copy carries its event's timestamp and so adds nothing, as the three end packets do"),
        captureProperty (properties::dropEndPackets, "of each event's three end packets, those the sender never sends", "packets", 0.0,
                         "RFC 4733 section 2.5.2: an event whose end never comes still ends, after a time without its packets, as one key"),
        captureProperty (properties::noMarker, "events whose first packet lacks the marker bit", "%", 0.0,
                         "RFC 4733 section 2.5.2: the timestamp, not the marker, tells a new event; the marker's packet may be lost anyway"),
        captureProperty (properties::timestampJump, "events whose timestamp starts again halfway, a sender's fault", "%", 0.0,
                         "RFC 4733 section 2.5.2: a new timestamp is a new event, so each such press is heard twice"),
        captureProperty (properties::eventClock, "the events' timestamp clock, the audio's being 8000 Hz", "Hz", 8000.0,
                         "RFC 4733 asks for the audio's clock; another one misreads the durations, but each timestamp is still one event"),
        captureProperty (properties::ptime, "packet time", "ms", 20.0, kByTimestamp),
        captureProperty (properties::ptimeLoss, "packet time, with 10 % of the packets lost", "ms", 20.0,
                         "RFC 4733 section 2.5.2; at long packet times an event has few packets, so whole events are lost"),
        captureProperty (properties::longPress, "a press longer than an event's duration field holds (8.2 s), sent in segments", "ms", 100.0,
                         "RFC 4733 section 2.5.1: a long event goes on in segments with new timestamps, which continue it and add no key"),
        captureProperty (properties::longPressLoss, "a long press in segments, with 10 % of the packets lost", "ms", 100.0,
                         "RFC 4733 sections 2.5.1 and 2.5.2: a gap in a long press does not part it in two"),
        captureProperty (properties::both, "each key as an event and as tones in the audio, with this share of the packets lost", "%", 0.0,
                         "RFC 4733 counts the events; a press heard both ways is one press. With loss the audio's tones break up or survive "
                         "an event lost whole, and what a receiver makes of them is not the RFC's to say: either"),
    } };

    /** A talk-off level: every file's verdict is "no digits", whatever the level. */
    constexpr PropertyLimits talkOffLevel (std::string_view property, std::string_view meaning, std::string_view source)
    {
        return { property, meaning, "dBm0", -15.0, -kFar, kFar, kNone, kNone, -25.0, -5.0, 10.0, source };
    }

    constexpr std::array<PropertyLimits, 2> kTalkOff { {
        talkOffLevel (properties::speechLevel, "the speech's mean active level (ITU-T P.56, method B)",
                      "Q.24 quotes, for one network, at most 6 false digits in 46 hours of speech at a mean of -15 dBm; the levels 10 dB either "
                      "side are this suite's own"),
        talkOffLevel (properties::musicLevel, "the music's mean active level (ITU-T P.56, method B)",
                      "no Q.24 figure: music on hold is held to what speech is, at the same levels"),
    } };

    /** A talk-down ratio: the keys must come through while they stand well
        above the recording; nearer it, no standard says. */
    constexpr PropertyLimits talkDownRatio (std::string_view property, std::string_view meaning)
    {
        return { property, meaning, "dB", -30.0, -kFar, -20.0, kNone, kNone, -30.0, 10.0, 5.0,
                 "no Q.24 figure: this suite asks receivers to hear every key of tones 20 dB or more above the recording's active level" };
    }

    constexpr std::array<PropertyLimits, 2> kTalkDown { {
        talkDownRatio (properties::speechToTone, "the speech's mean active level over each tone's (-10 dBm0)"),
        talkDownRatio (properties::musicToTone, "the music's mean active level over each tone's (-10 dBm0)"),
    } };

    // Caller ID receivers: Telcordia GR-30-CORE for Bell 202, ETSI EN 300 659-1
    // for V.23. Neither asks a receiver to refuse a signal beyond its limits,
    // so past them a verdict is "either"; only a message whose checksum is
    // wrong must be dropped. V.23's tones are swept in whole hertz (spandsp's
    // modem takes no fractions), so its accept range is the whole hertz
    // inside 1.5 %.
    constexpr std::string_view kTwistSource = "no figure in GR-30-CORE or EN 300 659-1: this suite asks receivers to take 6 dB either way";
    constexpr std::string_view kChecksumSource = "GR-30-CORE and EN 300 659-3: a message whose bytes and checksum do not sum to zero modulo 256 is discarded";
    constexpr std::array<PropertyLimits, 13> kCallerId { {
        { "bell202-mark", "Bell 202's mark (1) frequency", "Hz", 1200.0, 1188.0, 1212.0, kNone, kNone, 1164.0, 1236.0, 12.0,
          "GR-30-CORE: mark 1200 Hz +-1 %" },
        { "bell202-space", "Bell 202's space (0) frequency", "Hz", 2200.0, 2178.0, 2222.0, kNone, kNone, 2134.0, 2266.0, 22.0,
          "GR-30-CORE: space 2200 Hz +-1 %" },
        { "bell202-baud", "Bell 202's bit rate", "baud", 1200.0, 1188.0, 1212.0, kNone, kNone, 1164.0, 1236.0, 12.0, "GR-30-CORE: 1200 baud +-1 %" },
        { "bell202-level", "Bell 202's level, mark and space alike", "dBm0", -14.0, -36.2, -4.2, kNone, kNone, -48.0, 0.0, 4.0,
          "GR-30-CORE: a receiver takes -4.2 to -36.2 dBm (at the line's 0 dBm0 point)" },
        { "bell202-twist", "Bell 202's space level over its mark level", "dB", 0.0, -6.0, 6.0, kNone, kNone, -12.0, 12.0, 3.0, kTwistSource },
        { "bell202-snr", "white noise, the message's power over the noise's in the whole band", "dB", kFar, 25.0, kFar, kNone, kNone, 40.0, 5.0, 5.0,
          "GR-30-CORE: a receiver decodes at a signal-to-noise ratio of 25 dB" },
        { "bell202-checksum", "added to the message's checksum", "", 0.0, 0.0, 0.0, kNone, 1.0, 0.0, 255.0, 255.0, kChecksumSource },
        { "v23-mark", "V.23's mark (1) frequency", "Hz", 1300.0, 1281.0, 1319.0, kNone, kNone, 1261.0, 1339.0, 13.0,
          "EN 300 659-1 (V.23): mark 1300 Hz +-1.5 %" },
        { "v23-space", "V.23's space (0) frequency", "Hz", 2100.0, 2069.0, 2131.0, kNone, kNone, 2037.0, 2163.0, 21.0,
          "EN 300 659-1 (V.23): space 2100 Hz +-1.5 %" },
        { "v23-baud", "V.23's bit rate", "baud", 1200.0, 1188.0, 1212.0, kNone, kNone, 1164.0, 1236.0, 12.0, "EN 300 659-1 (V.23): 1200 baud +-1 %" },
        { "v23-twist", "V.23's space level over its mark level", "dB", 0.0, -6.0, 6.0, kNone, kNone, -12.0, 12.0, 3.0, kTwistSource },
        { "v23-snr", "white noise, the message's power over the noise's in the whole band", "dB", kFar, 20.0, kFar, kNone, kNone, 40.0, 5.0, 5.0,
          "EN 300 659-1: a receiver decodes at a signal-to-noise ratio of 20 dB" },
        { "v23-checksum", "added to the message's checksum", "", 0.0, 0.0, 0.0, kNone, 1.0, 0.0, 255.0, 255.0, kChecksumSource },
    } };

    // The acceptance window: where a receiver's frequency and twist limits
    // meet. Q.24 states each limit alone; a receiver built to them must hold
    // them together, which a sweep of one property at a time never asks.
    constexpr std::array<PropertyGrid, 3> kWindowGrids { {
        { properties::offsetLow, properties::offsetHigh, "both tones' frequency offsets together" },
        { properties::offsetLow, properties::twist, "the low tone's frequency offset with twist" },
        { properties::offsetHigh, properties::twist, "the high tone's frequency offset with twist" },
    } };

    constexpr std::array<SuiteLimits, 8> kSuites { {
        { "q24", "ITU-T Q.24-style limits for a DTMF receiver on a digital line", SuiteFiles::audio, kQ24, kQ24CodecShifts, {} },
        { "rfc4733", "RTP telephone events (RFC 4733) through the network's damage and the senders' faults", SuiteFiles::captures, kRfc4733, {}, {} },
        { "talkoff", "talk-off: recorded speech and music, in which a DTMF receiver must hear no key", SuiteFiles::talkOff, kTalkOff, {}, {} },
        { "talkdown", "talk-down: the sixteen keys over recorded speech and music, which must not hide them", SuiteFiles::talkDown, kTalkDown, {}, {} },
        { "window", "the acceptance window: frequency offsets and twist varied two at a time, against the q24 limits of both", SuiteFiles::window, kQ24,
          kQ24CodecShifts, kWindowGrids },
        { "r1", "ITU-T Q.320-Q.323 limits for an MF R1 receiver on a digital line", SuiteFiles::audio, signalling_limits::kR1, signalling_limits::kR1CodecShifts, {} },
        { "r2", "ITU-T Q.441 and Q.455 limits for an R2 receiver, forward and backward, on a digital line", SuiteFiles::audio, signalling_limits::kR2, signalling_limits::kR2CodecShifts, {} },
        { "cid", "caller ID messages (Bell 202 and V.23 FSK) around the receivers' published limits", SuiteFiles::callerId, kCallerId, {}, {} },
    } };

    juce::String number (double value, std::string_view unit)
    {
        if (std::abs (value) >= kFar)
            return value > 0 ? "any" : "none";
        return valueText (value) + " " + juce::String (unit.data(), unit.size());
    }

    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    // The multiplication sign between a grid's two names.
    juce::String gridSign() { return juce::String::fromUTF8 ("\u00d7"); }
} // namespace

std::string_view nameOf (Verdict verdict) noexcept
{
    switch (verdict)
    {
        case Verdict::accept: return "accept";
        case Verdict::reject: return "reject";
        case Verdict::none: return "no digits";
        case Verdict::either: break;
    }
    return "either";
}

std::optional<Verdict> verdictNamed (std::string_view name) noexcept
{
    for (auto v : kVerdicts)
        if (nameOf (v) == name)
            return v;
    return {};
}

Verdict PropertyLimits::verdictFor (double value, double down, double up) const noexcept
{
    constexpr double kTolerance = 1.0e-9;
    const auto lowest = value + down, highest = value + up;
    if (lowest >= acceptFrom - kTolerance && highest <= acceptTo + kTolerance)
        return Verdict::accept;
    if ((rejectAtOrBelow && highest <= *rejectAtOrBelow + kTolerance) || (rejectAtOrAbove && lowest >= *rejectAtOrAbove - kTolerance))
        return Verdict::reject;
    return Verdict::either;
}

Verdict SuiteLimits::verdictFor (const PropertyLimits& p, double value, telephony::Codec codec) const noexcept
{
    for (const auto& shift : codecShifts)
        if (shift.codec == codec && shift.property == p.property)
            return p.verdictFor (value, shift.down, shift.up);
    return p.verdictFor (value);
}

Verdict bothAxes (Verdict across, Verdict down) noexcept
{
    if (across == Verdict::accept && down == Verdict::accept)
        return Verdict::accept;
    if (across == Verdict::reject || down == Verdict::reject)
        return Verdict::reject;
    return Verdict::either;
}

juce::String PropertyGrid::name() const { return text (across) + gridSign() + text (down); }

juce::String PropertyGrid::unit (const SuiteLimits& suite) const { return text (suite.property (across).unit) + gridSign() + text (suite.property (down).unit); }

Verdict SuiteLimits::verdictFor (const PropertyGrid& grid, double acrossValue, double downValue, telephony::Codec codec) const
{
    return bothAxes (verdictFor (property (grid.across), acrossValue, codec), verdictFor (property (grid.down), downValue, codec));
}

double PropertyLimits::decisionBelow() const noexcept { return rejectAtOrBelow ? (acceptFrom + *rejectAtOrBelow) / 2.0 : acceptFrom; }
double PropertyLimits::decisionAbove() const noexcept { return rejectAtOrAbove ? (acceptTo + *rejectAtOrAbove) / 2.0 : acceptTo; }

const PropertyLimits& SuiteLimits::property (std::string_view wanted) const
{
    for (const auto& p : properties)
        if (p.property == wanted)
            return p;
    throw std::logic_error ("the suite has no property " + std::string (wanted));
}

std::optional<SuiteLimits> findSuite (std::string_view name)
{
    for (const auto& s : kSuites)
        if (s.name == name)
            return s;
    return {};
}

juce::StringArray suiteNames()
{
    juce::StringArray names;
    for (const auto& s : kSuites)
        names.add (text (s.name));
    return names;
}

bool holdsOtherSignalling (const SuiteLimits& suite) noexcept
{
    return std::any_of (suite.properties.begin(), suite.properties.end(), [] (const PropertyLimits& p)
                        { return p.system != signalling::System::dtmf; });
}

SuiteLimits toneLimitsFor (const SuiteLimits& suite)
{
    const auto ownTones = (suite.files == SuiteFiles::audio || suite.files == SuiteFiles::window) && ! holdsOtherSignalling (suite);
    return ownTones ? suite : kSuites.front();
}

juce::String describeLimits (const SuiteLimits& suite, const juce::String& files, const juce::String& verdicts)
{
    juce::String out;
    out << "suite " << text (suite.name) << ": " << text (suite.title) << "\n\n"
        << files << "\n";
    for (const auto& p : suite.properties)
    {
        out << text (p.property) << ": " << text (p.meaning) << " (" << text (p.unit) << ")\n";
        out << "  accept   " << number (p.acceptFrom, p.unit) << " to " << number (p.acceptTo, p.unit) << "\n";
        if (p.rejectAtOrBelow || p.rejectAtOrAbove)
        {
            out << "  reject  ";
            if (p.rejectAtOrBelow)
                out << " at or below " << number (*p.rejectAtOrBelow, p.unit);
            if (p.rejectAtOrBelow && p.rejectAtOrAbove)
                out << ",";
            if (p.rejectAtOrAbove)
                out << " at or above " << number (*p.rejectAtOrAbove, p.unit);
            out << "\n";
        }
        else
            out << "  reject   nothing (beyond the accept limit: either)\n";
        out << "  sweep    " << number (p.first, p.unit) << " to " << number (p.last, p.unit) << " by " << number (p.step, p.unit) << ", and each limit\n";
        out << "  source   " << text (p.source) << "\n\n";
    }
    for (const auto& shift : suite.codecShifts)
    {
        const auto& p = suite.property (shift.property);
        out << "through " << text (telephony::codecName (shift.codec)) << ", " << text (p.property) << " may arrive moved by " << number (shift.down, p.unit)
            << " to " << number (shift.up, p.unit) << ": a verdict holds only where every value so moved has it\n";
    }
    out << "\n"
        << verdicts;
    return out;
}

juce::String describe (const SuiteLimits& suite)
{
    if (suite.files == SuiteFiles::captures)
        return describeCaptures (suite);
    if (suite.files == SuiteFiles::talkOff || suite.files == SuiteFiles::talkDown)
        return describeTalk (suite);
    if (suite.files == SuiteFiles::window)
        return describeWindow (suite);
    if (suite.files == SuiteFiles::callerId)
        return describeCallerId (suite);
    if (holdsOtherSignalling (suite))
        return describeLimits (suite, describeSignalling (suite).dropLastCharacters (1),
                               "Accept means every signal a file holds is heard, reject means none is.\n");
    return describeLimits (suite,
                           "Each file holds the sixteen keys 123A456B789C*0#D: tones of 100 ms, pauses of\n"
                           "100 ms, each tone at -10 dBm0, at 8000 Hz mono 16-bit, unless the property\n"
                           "swept says otherwise. Each sweep varies one property, once on a clean line\n"
                           "and once through each codec (pcmu, pcma, gsm).\n",
                           "A pause sweep presses each key twice: accept means both presses are heard,\n"
                           "reject means they are heard as one key. Every other sweep: accept means all\n"
                           "sixteen keys are heard, reject means none is.\n");
}
} // namespace velatone::render::suite
