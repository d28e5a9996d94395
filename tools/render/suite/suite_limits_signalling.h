#pragma once

// The limits of the trunk signalling receivers, MF R1 and R2, as their
// standards state them: the rows of the r1 and r2 suites, and the frequency
// tolerances the rows' offsets come from, which the own receiver is set up to.

#include "suite_limits.h"

#include <array>

namespace velatone::render::suite::signalling_limits
{
/** A frequency window as the standards state it: a share of the nominal
    frequency and a number of hertz, added. */
struct FrequencyTolerance
{
    double pct = 0.0;
    double hz = 0.0;

    constexpr double at (double nominalHz) const noexcept { return nominalHz * pct / 100.0 + hz; }
    /** The same window in percent of `nominalHz`. */
    constexpr double pctAt (double nominalHz) const noexcept { return pct + 100.0 * hz / nominalHz; }
};

/** Halfway between an accept and a reject window, at every frequency: where a
    receiver set up to both decides. */
constexpr FrequencyTolerance midway (FrequencyTolerance accept, FrequencyTolerance reject) noexcept
{
    return { (accept.pct + reject.pct) / 2.0, (accept.hz + reject.hz) / 2.0 };
}

// Q.323: an MF R1 receiver operates on each frequency within +-(1.5 % + 5 Hz).
// Q.323 names no frequency it must refuse; 3.5 % is this suite's own, as q24's
// is, and lies more than 10 Hz beyond the window at every frequency.
inline constexpr FrequencyTolerance kR1Accept { 1.5, 5.0 };
inline constexpr FrequencyTolerance kR1Reject { 3.5, 0.0 };
// Q.455: an R2 receiver operates within +-10 Hz of each frequency. The reject
// window, 25 Hz (a little over a fifth of the 120 Hz between frequencies), is
// this suite's own.
inline constexpr FrequencyTolerance kR2Accept { 0.0, 10.0 };
inline constexpr FrequencyTolerance kR2Reject { 0.0, 25.0 };

/** Where a receiver of `system` set up to the suite's frequency limits decides:
    halfway between the accept and the reject window, at every frequency. */
constexpr FrequencyTolerance decisionWindow (signalling::System system) noexcept
{
    return system == signalling::System::mfR1 ? midway (kR1Accept, kR1Reject) : midway (kR2Accept, kR2Reject);
}

namespace detail
{
    using signalling::System;
    constexpr auto kNone = std::optional<double> {};

    /** The rows (or spans) of both R2 directions, forward first. */
    template <typename T, size_t N>
    constexpr std::array<T, 2 * N> joined (const std::array<T, N>& first, const std::array<T, N>& second)
    {
        std::array<T, 2 * N> both {};
        for (size_t i = 0; i < N; ++i)
        {
            both[i] = first[i];
            both[i + N] = second[i];
        }
        return both;
    }

    // A limit in percent as the renderer's options write it, two decimals,
    // rounded inwards (accept) or outwards (reject) so that the file sent at
    // the limit still meets it.
    constexpr double inwards (double pct) { return (double) (long long) (pct * 100.0) / 100.0; }
    constexpr double outwards (double pct) { return (double) (long long) (pct * 100.0 + 0.999999) / 100.0; }

    /** An offset row: accept where every tone it moves is within `accept`
        (the tightest at `highestHz`, the highest frequency it moves), reject
        where every one is beyond `reject` (the tightest at `lowestHz`). */
    constexpr PropertyLimits offset (std::string_view name, std::string_view sets, std::string_view meaning, double lowestHz, double highestHz,
                                     FrequencyTolerance accept, FrequencyTolerance reject, double sweep, double step, std::string_view source,
                                     System system)
    {
        const auto in = inwards (accept.pctAt (highestHz)), out = outwards (reject.pctAt (lowestHz));
        return { name, meaning, "%", 0.0, -in, in, -out, out, -sweep, sweep, step, source, system, SignalSet::every, sets };
    }

    // MF R1's lower tones run from 700 to 1500 Hz, its higher ones from 900 to 1700 Hz.
    constexpr std::string_view kR1Offset = "Q.323: operate within +-(1.5 % + 5 Hz) of each frequency, here at the highest frequency moved; the reject "
                                           "limits, 3.5 % of each, are this suite's own";
    constexpr std::string_view kR1Twist = "Q.323: operate with the two frequencies up to 6 dB apart; the reject limits, 4 dB further out, are this suite's own";
    constexpr std::string_view kR1Level = "Q.323: operate from 0 to -25 dBm0 per frequency, do not operate at -35 dBm0 and below; a pair above -3 dBm0 "
                                          "each clips a digital line";
    constexpr std::string_view kR1Tone = "Q.323: operate on signals of 30 ms, do not operate on signals under 10 ms (the sweep's 9 ms)";
    constexpr std::string_view kR1Kp = "Q.323: operate on a KP of 55 ms, do not operate on one under 10 ms (the sweep's 9 ms)";
} // namespace detail

/** The r1 suite: the fifteen MF R1 signals (0-9, KP, ST, ST', ST'', ST''')
    of 68 ms, 68 ms apart, at -7 dBm0 per frequency, as Q.322 sends them. */
inline constexpr double kR1ToneMs = 68.0;
inline constexpr double kR1LevelDbm0 = -7.0;

inline constexpr std::array<PropertyLimits, 6> kR1 { {
    detail::offset (properties::offsetLow, {}, "the lower frequency's offset", 700.0, 1500.0, kR1Accept, kR1Reject, 5.0, 0.5, detail::kR1Offset,
                    signalling::System::mfR1),
    detail::offset (properties::offsetHigh, {}, "the higher frequency's offset", 900.0, 1700.0, kR1Accept, kR1Reject, 5.0, 0.5, detail::kR1Offset,
                    signalling::System::mfR1),
    { properties::twist, "twist, the higher frequency's level over the lower one's", "dB", 0.0, -6.0, 6.0, -10.0, 10.0, -12.0, 12.0, 1.0, detail::kR1Twist,
      signalling::System::mfR1 },
    { properties::level, "each frequency's level", "dBm0", kR1LevelDbm0, -25.0, -3.0, -35.0, detail::kNone, -3.0, -45.0, 2.0, detail::kR1Level,
      signalling::System::mfR1 },
    { properties::toneMs, "the length of every signal but KP", "ms", kR1ToneMs, 30.0, kFar, 9.0, detail::kNone, 5.0, 80.0, 5.0, detail::kR1Tone,
      signalling::System::mfR1, SignalSet::butKp },
    { properties::kpMs, "the length of KP, alone", "ms", kR1ToneMs, 55.0, kFar, 9.0, detail::kNone, 5.0, 100.0, 5.0, detail::kR1Kp,
      signalling::System::mfR1, SignalSet::kpAlone, properties::toneMs },
} };

/** The r2 suite: the fifteen signals of each direction, 150 ms long and 150 ms
    apart as Q.442 pulses them, at -11.5 dBm0 per frequency (Q.454). */
inline constexpr double kR2ToneMs = 150.0;
inline constexpr double kR2LevelDbm0 = -11.5;

namespace detail
{
    constexpr std::string_view kR2Offset = "Q.455: operate within +-10 Hz of each frequency, here at the highest frequency moved; the reject limits, 25 Hz "
                                           "off at the lowest, are this suite's own";
    constexpr std::string_view kR2Adjacent = "Q.455: operate while two adjacent frequencies differ by less than 5 dB; the reject limits, 11 dB, are this "
                                             "suite's own";
    constexpr std::string_view kR2Apart = "Q.455: operate while two non-adjacent frequencies differ by less than 7 dB; the reject limits, 4 dB further out, "
                                          "are this suite's own";
    constexpr std::string_view kR2Level = "Q.455: operate from -5 to -35 dBm0 per frequency, do not operate at -42 dBm0 and below";
    constexpr std::string_view kR2Tone = "Q.455: do not operate on signals under 7 ms (the sweep's 6 ms); Q.455 asks no shortest signal to be heard, and "
                                         "30 ms, MF R1's figure, is this suite's own";

    /** The rows of one direction, named after it; `lowTones` and `highTones`
        are the lowest and highest of the lower and of the higher frequencies. */
    constexpr std::array<PropertyLimits, 6> r2Direction (System system, std::array<std::string_view, 6> names, std::array<double, 2> lowTones,
                                                         std::array<double, 2> highTones, double offsetSweep, double offsetStep)
    {
        return { {
            offset (names[0], properties::offsetLow, "the lower frequency's offset", lowTones[0], lowTones[1], kR2Accept, kR2Reject, offsetSweep, offsetStep,
                    kR2Offset, system),
            offset (names[1], properties::offsetHigh, "the higher frequency's offset", highTones[0], highTones[1], kR2Accept, kR2Reject, offsetSweep,
                    offsetStep, kR2Offset, system),
            { names[2], "twist between adjacent frequencies, the higher one's level over the lower one's", "dB", 0.0, -5.0, 5.0, -11.0, 11.0, -14.0, 14.0, 1.0,
              kR2Adjacent, system, SignalSet::adjacent, properties::twist },
            { names[3], "twist between non-adjacent frequencies, the higher one's level over the lower one's", "dB", 0.0, -7.0, 7.0, -11.0, 11.0, -14.0, 14.0,
              1.0, kR2Apart, system, SignalSet::apart, properties::twist },
            { names[4], "each frequency's level", "dBm0", kR2LevelDbm0, -35.0, -5.0, -42.0, kNone, -3.0, -47.0, 2.0, kR2Level, system, SignalSet::every,
              properties::level },
            { names[5], "the length of every signal", "ms", kR2ToneMs, 30.0, kFar, 6.0, kNone, 5.0, 80.0, 5.0, kR2Tone, system, SignalSet::every,
              properties::toneMs },
        } };
    }

    inline constexpr std::array<std::string_view, 6> kR2ForwardNames { "forward-offset-low", "forward-offset-high", "forward-twist-adjacent",
                                                                       "forward-twist", "forward-level", "forward-tone-ms" };
    inline constexpr std::array<std::string_view, 6> kR2BackwardNames { "backward-offset-low", "backward-offset-high", "backward-twist-adjacent",
                                                                        "backward-twist", "backward-level", "backward-tone-ms" };

    // Forward: lower tones 1380 to 1860 Hz, higher ones 1500 to 1980 Hz; backward: 540 to 1020 Hz and 660 to 1140 Hz.
    inline constexpr auto kR2Forward = r2Direction (System::r2Forward, kR2ForwardNames, { 1380.0, 1860.0 }, { 1500.0, 1980.0 }, 2.5, 0.25);
    inline constexpr auto kR2Backward = r2Direction (System::r2Backward, kR2BackwardNames, { 540.0, 1020.0 }, { 660.0, 1140.0 }, 5.0, 0.5);

} // namespace detail

inline constexpr auto kR2 = detail::joined (detail::kR2Forward, detail::kR2Backward);

// GSM full rate moves what the renderer's receiver measures of these signals
// as it moves DTMF's (see q24's spans), measured on the r1 and r2 suites'
// files against the same files on a clean line, signal by signal: MF R1's
// frequencies by -0.32 to +0.45 %, twist by -6.1 to +2.0 dB, each tone's level
// by -6.4 to -0.3 dB, its length by -38 to +12 ms (a 20 ms frame lost in the
// middle, or a tail drawn out); R2's frequencies by at most 0.19 %, twist by
// -5.1 to +1.6 dB where every signal is heard, and a signal sent 13 dB apart
// heard within 9 dB, its weaker tone raised by the codec's noise; levels by
// -6.6 to -0.4 dB, lengths by -35 to +12 ms. These spans hold those with room.
namespace detail
{
    struct GsmShift
    {
        double down, up;
    };
    constexpr GsmShift kGsmR1Offset { -0.5, 0.5 }, kGsmR2Offset { -0.25, 0.25 }, kGsmR1Twist { -7.0, 2.0 }, kGsmR2Twist { -6.0, 5.0 },
        kGsmLevel { -7.0, 2.0 }, kGsmLength { -40.0, 15.0 };

    constexpr CodecShift gsm (std::string_view property, GsmShift shift) { return { telephony::Codec::gsm, property, shift.down, shift.up }; }

    /** One R2 direction's spans, in the order of its rows' names. */
    constexpr std::array<CodecShift, 6> r2Shifts (std::array<std::string_view, 6> names)
    {
        return { { gsm (names[0], kGsmR2Offset), gsm (names[1], kGsmR2Offset), gsm (names[2], kGsmR2Twist), gsm (names[3], kGsmR2Twist),
                   gsm (names[4], kGsmLevel), gsm (names[5], kGsmLength) } };
    }

} // namespace detail

inline constexpr std::array<CodecShift, 6> kR1CodecShifts { {
    detail::gsm (properties::offsetLow, detail::kGsmR1Offset),
    detail::gsm (properties::offsetHigh, detail::kGsmR1Offset),
    detail::gsm (properties::twist, detail::kGsmR1Twist),
    detail::gsm (properties::level, detail::kGsmLevel),
    detail::gsm (properties::toneMs, detail::kGsmLength),
    detail::gsm (properties::kpMs, detail::kGsmLength),
} };

inline constexpr auto kR2CodecShifts = detail::joined (detail::r2Shifts (detail::kR2ForwardNames), detail::r2Shifts (detail::kR2BackwardNames));
} // namespace velatone::render::suite::signalling_limits
