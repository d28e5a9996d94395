#pragma once

// The signals of every telephone signalling system the instrument speaks, key
// by key of the sixteen-key keypad: the one home of their frequencies, sending
// levels and standard timings, which the voices, the note scheduler, the
// editor's keypad and the renderer all read.
//
// The keys are numbered row by row as on the keypad: 1 2 3 A / 4 5 6 B /
// 7 8 9 C / * 0 # D, the key's index from the base MIDI note as ever. Each
// system puts its signals on the keys whose DTMF label reads like them (its
// digits on the digit keys, its start and end signals on * and #, the rest on
// the letters); a key that has no signal in a system sounds nothing there and
// its label is empty.
//
// Sources:
// - DTMF: ITU-T Q.23 (frequencies), Q.24 (timing: at least 40 ms of tone and
//   40 ms of pause).
// - MF R1: ITU-T Q.320-Q.323 (Bell System MF): six frequencies 700 to 1700 Hz
//   in steps of 200 Hz, two of six; KP 100 +-10 ms, the other signals
//   68 +-7 ms with 68 +-7 ms between them (about seven signals a second);
//   -7 +-1 dBm0 per frequency (Q.322).
// - R2: ITU-T Q.441 (signal code: signals 1 to 15 as two of six frequencies,
//   forward 1380 to 1980 Hz, backward 1140 down to 540 Hz, in steps of
//   120 Hz, weighted 0 1 2 4 7 11), Q.442 (pulsed signals 150 +-30 ms),
//   Q.454 (sending level -11.5 +-1 dBm0 per frequency). R2 is compelled: a
//   signal lasts until the far end answers it, which an instrument cannot
//   hear, so Spec plays each signal as Q.442's pulse, 150 ms, with 150 ms
//   between signals.
// - SS5 (CCITT No. 5): ITU-T Q.151 (register signals: the MF R1 pairs, KP1
//   1100+1700, KP2 1300+1700, ST 1500+1700; KP 100 +-10 ms, the other
//   signals 55 +-5 ms with 55 +-5 ms between them), Q.153 (-7 +-1 dBm0 per
//   frequency), Q.141 (line signals f1 2400 Hz, f2 2600 Hz and f1+f2, sent
//   compelled and recognised after 40 +-10 ms, f1+f2 after 125 +-25 ms),
//   Q.143 (the line signal sender: -9 +-1 dBm0 per frequency). Codes 11 and 12
//   (700+1700, 900+1700) have no key: the sixteen keys hold the ten digits,
//   KP1, KP2, ST and the three line signals.
// - Pulse (loop disconnect): digit n as n breaks of the loop, 0 as ten; see
//   kPulseDialling for the rates and break ratios.

#include "dsp/call_progress_tones.h"
#include "dtmf_keys.h"

#include <array>
#include <cstddef>

namespace velatone::signalling
{
/** In the order of the Signalling parameter's choices. */
enum class System
{
    dtmf,
    mfR1,
    r2Forward,
    r2Backward,
    ss5,
    pulse,
};

inline constexpr size_t kNumSystems = 6;
inline constexpr int kNumKeys = dtmf::kNumKeys;

/** How long a signal sounds in the Spec tone mode. */
struct SpecTone
{
    float ms = 0.0f;
    bool atLeast = false; // true: the Tone Duration, but never shorter than ms
};

/** What one key sends. */
struct Signal
{
    const char* label = "";   // the keypad's text for the key; empty for a key without a signal
    double lowHz = 0.0;       // the lower tone of a pair, or the one tone
    double highHz = 0.0;      // the higher tone of a pair; 0 for one tone
    int pulses = 0;           // loop-disconnect breaks, for a dialled digit
    SpecTone spec {};         // the tone mode Spec's length
    double levelDbm0 = 0.0;   // the standard's sending level per frequency
    char receiverCode = '\0'; // the character spandsp's receiver for the system reports for it

    constexpr bool sounds() const noexcept { return lowHz > 0.0 || pulses > 0; }
    constexpr bool isPair() const noexcept { return lowHz > 0.0 && highHz > 0.0; }
    constexpr bool isSingleTone() const noexcept { return lowHz > 0.0 && ! (highHz > 0.0); }
    constexpr bool isPulses() const noexcept { return pulses > 0; }
};

struct SystemTable
{
    const char* name;       // the parameter's choice label
    const char* optionName; // the renderer's --signalling value
    float specGapMs;        // the Spec mode's silence after each signal (pulses: the inter-digit pause)
    std::array<Signal, kNumKeys> keys;
    // Letters a number may use for its signals beside the keypad's characters,
    // each followed by the keypad character it stands for ("K*S#": K for *, S for #).
    const char* numberAliases = "";
};

/** The keypad's characters, by key index: what the number's characters name in every system. */
inline constexpr std::array<char, kNumKeys> kKeyCharacters { '1', '2', '3', 'A', '4', '5', '6', 'B',
                                                             '7', '8', '9', 'C', '*', '0', '#', 'D' };

namespace detail
{
    inline constexpr SpecTone kDtmfSpec { 40.0f, true }; // Q.24
    inline constexpr double kDtmfUnsetLevel = 0.0;       // DTMF keeps the plug-in's level: no one national figure

    constexpr std::array<Signal, kNumKeys> dtmfKeys()
    {
        std::array<Signal, kNumKeys> keys {};
        for (size_t k = 0; k < keys.size(); ++k)
            keys[k] = { dtmf::kLabels[k], dtmf::kLowFreqs[k / 4], dtmf::kHighFreqs[k % 4], 0, kDtmfSpec, kDtmfUnsetLevel, kKeyCharacters[k] };
        return keys;
    }

    // MF R1 and the SS5 register signals share one set of frequencies.
    inline constexpr std::array<double, 6> kMfHz { 700.0, 900.0, 1100.0, 1300.0, 1500.0, 1700.0 };
    inline constexpr SpecTone kMfR1Spec { 68.0f, false };
    inline constexpr SpecTone kMfR1KpSpec { 100.0f, false };
    inline constexpr double kMfR1Level = -7.0;

    constexpr Signal mf (const char* label, size_t a, size_t b, SpecTone spec, double level, char code)
    {
        return { label, kMfHz[a], kMfHz[b], 0, spec, level, code };
    }

    constexpr Signal mfR1 (const char* label, size_t a, size_t b, char code, SpecTone spec = kMfR1Spec)
    {
        return mf (label, a, b, spec, kMfR1Level, code);
    }

    // Q.441's frequencies f0 to f5, forward and backward.
    inline constexpr std::array<double, 6> kR2ForwardHz { 1380.0, 1500.0, 1620.0, 1740.0, 1860.0, 1980.0 };
    inline constexpr std::array<double, 6> kR2BackwardHz { 1140.0, 1020.0, 900.0, 780.0, 660.0, 540.0 };
    inline constexpr SpecTone kR2Spec { 150.0f, false };
    inline constexpr double kR2Level = -11.5;
    // Signal n's two frequencies, f(a) and f(b), in Q.441's order.
    inline constexpr std::array<std::array<size_t, 2>, 15> kR2Pairs { { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 }, { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 } } };
    inline constexpr std::array<const char*, 15> kR2Labels { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15" };
    // spandsp's codes for signals 1 to 15: 0 stands for 10, and B to F for 11 to 15.
    inline constexpr std::array<char, 15> kR2Codes { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'B', 'C', 'D', 'E', 'F' };
    // The R2 signal on each key, 0 for none: the digits on their keys, 10 on 0,
    // 11 to 13 on B to D (as spandsp writes them), 14 on * and 15 on #.
    inline constexpr std::array<int, kNumKeys> kR2SignalOnKey { 1, 2, 3, 0, 4, 5, 6, 11, 7, 8, 9, 12, 14, 10, 15, 13 };

    constexpr std::array<Signal, kNumKeys> r2Keys (const std::array<double, 6>& hz)
    {
        std::array<Signal, kNumKeys> keys {};
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const auto n = kR2SignalOnKey[k];
            if (n == 0)
                continue;
            const auto i = (size_t) (n - 1);
            const auto a = hz[kR2Pairs[i][0]], b = hz[kR2Pairs[i][1]];
            keys[k] = { kR2Labels[i], a < b ? a : b, a < b ? b : a, 0, kR2Spec, kR2Level, kR2Codes[i] };
        }
        return keys;
    }

    inline constexpr SpecTone kSs5Spec { 55.0f, false };
    inline constexpr SpecTone kSs5KpSpec { 100.0f, false };
    inline constexpr double kSs5RegisterLevel = -7.0;
    inline constexpr double kSs5LineLevel = -9.0;
    inline constexpr double kSs5F1Hz = 2400.0;
    inline constexpr double kSs5F2Hz = 2600.0;

    constexpr Signal ss5 (const char* label, size_t a, size_t b, char code, SpecTone spec = kSs5Spec)
    {
        return mf (label, a, b, spec, kSs5RegisterLevel, code);
    }

    inline constexpr Signal kNoSignal {};

    constexpr Signal digitPulses (const char* label, int count) { return { label, 0.0, 0.0, count, {}, 0.0, '\0' }; }
} // namespace detail

/** By system, in the order of System; each system's keys by key index. */
inline constexpr std::array<SystemTable, kNumSystems> kSystems { {
    { "DTMF", "dtmf", 40.0f, detail::dtmfKeys() },
    { "MF R1",
      "mf-r1",
      68.0f,
      { {
          // spandsp's Bell MF receiver reports KP as *, ST as #, ST' as A, ST'' as B and ST''' as C.
          detail::mfR1 ("1", 0, 1, '1'),
          detail::mfR1 ("2", 0, 2, '2'),
          detail::mfR1 ("3", 1, 2, '3'),
          detail::mfR1 ("ST\xe2\x80\xb2", 1, 5, 'A'),
          detail::mfR1 ("4", 0, 3, '4'),
          detail::mfR1 ("5", 1, 3, '5'),
          detail::mfR1 ("6", 2, 3, '6'),
          detail::mfR1 ("ST\xe2\x80\xb3", 3, 5, 'B'),
          detail::mfR1 ("7", 0, 4, '7'),
          detail::mfR1 ("8", 1, 4, '8'),
          detail::mfR1 ("9", 2, 4, '9'),
          detail::mfR1 ("ST\xe2\x80\xb4", 0, 5, 'C'),
          detail::mfR1 ("KP", 2, 5, '*', detail::kMfR1KpSpec),
          detail::mfR1 ("0", 3, 4, '0'),
          detail::mfR1 ("ST", 4, 5, '#'),
          {},
      } },
      "K*S#" },
    // Signals 11 to 15 as spandsp writes them, B to F: E and F stand for * and #.
    { "R2 Forward", "r2-forward", 150.0f, detail::r2Keys (detail::kR2ForwardHz), "E*F#" },
    { "R2 Backward", "r2-backward", 150.0f, detail::r2Keys (detail::kR2BackwardHz), "E*F#" },
    { "SS5",
      "ss5",
      55.0f,
      { {
          // The register signals decode in spandsp's Bell MF receiver, whose
          // codes they share but for KP2, its B.
          detail::ss5 ("1", 0, 1, '1'),
          detail::ss5 ("2", 0, 2, '2'),
          detail::ss5 ("3", 1, 2, '3'),
          detail::ss5 ("KP2", 3, 5, 'B', detail::kSs5KpSpec),
          detail::ss5 ("4", 0, 3, '4'),
          detail::ss5 ("5", 1, 3, '5'),
          detail::ss5 ("6", 2, 3, '6'),
          { "2400", detail::kSs5F1Hz, 0.0, 0, { 40.0f, true }, detail::kSs5LineLevel, '\0' },
          detail::ss5 ("7", 0, 4, '7'),
          detail::ss5 ("8", 1, 4, '8'),
          detail::ss5 ("9", 2, 4, '9'),
          { "2600", detail::kSs5F2Hz, 0.0, 0, { 40.0f, true }, detail::kSs5LineLevel, '\0' },
          detail::ss5 ("KP1", 2, 5, '*', detail::kSs5KpSpec),
          detail::ss5 ("0", 3, 4, '0'),
          detail::ss5 ("ST", 4, 5, '#'),
          { "2400+2600", detail::kSs5F1Hz, detail::kSs5F2Hz, 0, { 125.0f, true }, detail::kSs5LineLevel, '\0' },
      } },
      "K*S#" },
    { "Pulse",
      "pulse",
      0.0f, // the inter-digit pause of kPulseDialling
      { {
          detail::digitPulses ("1", 1),
          detail::digitPulses ("2", 2),
          detail::digitPulses ("3", 3),
          {},
          detail::digitPulses ("4", 4),
          detail::digitPulses ("5", 5),
          detail::digitPulses ("6", 6),
          {},
          detail::digitPulses ("7", 7),
          detail::digitPulses ("8", 8),
          detail::digitPulses ("9", 9),
          {},
          {},
          detail::digitPulses ("0", 10),
          {},
          {},
      } } },
} };

constexpr const SystemTable& tableOf (System system) noexcept { return kSystems[(size_t) system]; }

/** The signal of key `keyIndex`; a silent one for an index outside 0..15. */
constexpr const Signal& signalOf (System system, int keyIndex) noexcept
{
    return keyIndex >= 0 && keyIndex < kNumKeys ? tableOf (system).keys[(size_t) keyIndex] : detail::kNoSignal;
}

/** The keypad character that `c` stands for in a number of `system`: an alias
    replaced, anything else as it is. */
constexpr char keypadCharacterOf (System system, char c) noexcept
{
    const auto upper = c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c;
    for (const auto* a = tableOf (system).numberAliases; a[0] != '\0' && a[1] != '\0'; a += 2)
        if (a[0] == upper)
            return a[1];
    return c;
}

/** The key whose keypad character is `c` (either case), or -1. */
constexpr int keyOfCharacter (char c) noexcept
{
    const auto upper = c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c;
    for (size_t k = 0; k < kKeyCharacters.size(); ++k)
        if (kKeyCharacters[k] == upper)
            return (int) k;
    return -1;
}

//==============================================================================
// Loop-disconnect dialling.

/** In the order of the Pulse Rate parameter's choices. */
inline constexpr std::array<double, 2> kPulsesPerSecond { 10.0, 20.0 };

/** One region's dial pulses: the share of each pulse's period that the loop is
    broken, and the pause between digits. North America: 61 % break (Bell
    System: 58 to 64 %, 10 +-0.5 pulses a second; TIA-470). United Kingdom:
    67 % break, the 2:1 ratio of British loop-disconnect dialling (BS 6305:
    63 to 70 %). Europe: 60 %, the
    3:2 ratio of the CEPT networks' loop-disconnect dialling as ETSI
    ES 201 187 gathers it (Germany's 60 ms break and 40 ms make at 10 pulses a
    second). Every region: 700 ms between digits, over the 600 ms the Bell
    System takes as the shortest inter-digit pause. */
struct PulseDialling
{
    double breakFraction;
    double interDigitMs;
};

inline constexpr std::array<PulseDialling, dsp::kNumRegions> kPulseDialling { {
    { 0.61, 700.0 },
    { 0.67, 700.0 },
    { 0.60, 700.0 },
} };

/** One train's timing, as the voice plays it. */
struct PulseTiming
{
    double periodMs = 100.0;
    double breakFraction = 0.61;
    double interDigitMs = 700.0;

    constexpr double breakMs() const noexcept { return periodMs * breakFraction; }
    constexpr double makeMs() const noexcept { return periodMs - breakMs(); }
    /** From the first break to the end of the last pulse's make. */
    constexpr double trainMs (int pulses) const noexcept { return periodMs * pulses; }
};

/** The timing of `region` at rate choice `rateIndex` (kept within the choices). */
constexpr PulseTiming pulseTimingFor (dsp::Region region, int rateIndex) noexcept
{
    const auto rate = kPulsesPerSecond[(size_t) (rateIndex <= 0 ? 0 : 1)];
    const auto& dialling = kPulseDialling[(size_t) region];
    return { 1000.0 / rate, dialling.breakFraction, dialling.interDigitMs };
}

/** The rise and fall of the key's envelope, in ms, as a receiver reads a
    tone through them: from where the rise reaches half the held level to
    where the fall leaves it. */
struct EnvelopeTimes
{
    double attackMs = 0.0, releaseMs = 0.0;
    // How far into a rise (0 to 1) the level is half the held one; a fall,
    // its mirror, leaves half level that far from its end.
    double halfLevelPoint = 0.5;

    /** How much longer than it is held a tone sounds to a receiver. */
    constexpr double lengtheningMs() const noexcept { return (1.0 - halfLevelPoint) * releaseMs - halfLevelPoint * attackMs; }
};

namespace detail
{
    /** Whether the system's standard times its signals to a fixed length
        (with a tolerance), rather than giving a shortest one. */
    constexpr bool timesFixedLengths (System system) noexcept
    {
        for (const auto& signal : tableOf (system).keys)
            if (signal.sounds() && ! signal.isPulses() && ! signal.spec.atLeast)
                return true;
        return false;
    }
} // namespace detail

/** How long key `keyIndex` is held in the Spec tone mode, in ms, given the Tone
    Duration: a fixed length, the duration with a floor, or a pulse train. A
    signal of fixed length is held shorter by as much as the envelope lengthens
    it (never shorter than its rise), so that a receiver reads the standard's
    length whatever the attack and release. */
constexpr double specToneMs (System system, int keyIndex, double toneDurationMs, const PulseTiming& pulses, const EnvelopeTimes& envelope) noexcept
{
    const auto& signal = signalOf (system, keyIndex);
    if (signal.isPulses())
        return pulses.trainMs (signal.pulses);
    // A key without a signal keeps its place in time as a DTMF key would.
    const auto spec = signal.sounds() ? signal.spec : detail::kDtmfSpec;
    if (spec.atLeast)
        return toneDurationMs > spec.ms ? toneDurationMs : spec.ms;
    const auto held = spec.ms - envelope.lengtheningMs();
    return held > envelope.attackMs ? held : envelope.attackMs;
}

/** The Spec tone mode's silence after each signal, in ms: longer by as much
    as a signal of fixed length is held shorter, so that the pause a receiver
    reads is the standard's too. */
constexpr double specGapMs (System system, const PulseTiming& pulses, const EnvelopeTimes& envelope) noexcept
{
    if (system == System::pulse)
        return pulses.interDigitMs;
    const double gap = tableOf (system).specGapMs;
    if (! detail::timesFixedLengths (system))
        return gap;
    const auto received = gap + envelope.lengtheningMs();
    return received > 0.0 ? received : 0.0;
}
} // namespace velatone::signalling
