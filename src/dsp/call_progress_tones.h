#pragma once

// The tones a telephone exchange plays to the caller, by region: the tone's
// frequencies, its level against the region's dial tone, and its cadence; and
// the tones that fax machines and modems put on the line, the same everywhere.
//
// Frequencies and cadences: North America from the Precise Tone Plan (ANSI
// T1.401), the United Kingdom from BT's SIN 350, Europe from the CEPT
// recommendation that ETSI TR 101 041 and ITU-T E.180 Supplement 2 gather
// (425 Hz, used by most European networks). Levels: the Precise Tone Plan puts
// dial tone at -13 dBm0 per frequency, ringback at -19 and busy and reorder at
// -24; the other regions' tones play at their dial tone's level.
//
// Fax and modem tones: ITU-T T.30 (CNG, the calling fax's 1100 Hz, 0.5 s on
// and 3 s off; CED, the answering fax's 2100 Hz, which T.30 sends for 2.6 to
// 4 s and which plays here for as long as the switch is on), ITU-T V.8 and
// V.25 (ANSam: V.25's 2100 Hz answer tone with a phase reversal every
// 450 +-25 ms, amplitude-modulated at 15 +-0.1 Hz to 20 +-1 %; continuous
// here too), and the 2600 Hz of in-band single-frequency supervision (the
// idle trunk's tone, CCITT No. 5's f2). Each plays at the level of one of the
// dial tone's sines.

#include <array>
#include <cstddef>

namespace velatone::dsp
{
enum class LineTone
{
    dial,
    ringback,
    busy,
    reorder,
    faxCalling,
    faxAnswer,
    modemAnswer,
    sf2600,
};

enum class Region
{
    northAmerica,
    unitedKingdom,
    europe,
};

struct CallProgressTone
{
    float lowHz;
    float highHz;                   // 0 for a tone of one frequency
    float levelDb;                  // per frequency, against the plug-in's dial tone
    std::array<float, 4> cadenceMs; // on, off, on, off, repeated; all zero for a steady tone
    float modulationDepth = 0.0f;   // the share of the amplitude that a modulating sine swings it by
    float modulationHz = 0.0f;
    float phaseReversalMs = 0.0f; // the time between the tone's 180 degree phase jumps; 0 for none

    constexpr bool isSteady() const noexcept { return cadenceMs[0] <= 0.0f; }
    constexpr bool hasTwoFrequencies() const noexcept { return highHz > 0.0f; }
    constexpr bool isModulated() const noexcept { return modulationDepth > 0.0f; }
    constexpr bool reversesPhase() const noexcept { return phaseReversalMs > 0.0f; }
};

/** The exchange's tones, which differ by region: dial to reorder. */
inline constexpr size_t kNumCallProgressTones = 4;
inline constexpr size_t kNumLineTones = 8;
inline constexpr size_t kNumRegions = 3;

/** By region, then by tone in the order of LineTone. */
inline constexpr std::array<std::array<CallProgressTone, kNumCallProgressTones>, kNumRegions> kCallProgressTones { {
    { {
        { 350.0f, 440.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { 440.0f, 480.0f, -6.0f, { 2000.0f, 4000.0f, 0.0f, 0.0f } },
        { 480.0f, 620.0f, -11.0f, { 500.0f, 500.0f, 0.0f, 0.0f } },
        { 480.0f, 620.0f, -11.0f, { 250.0f, 250.0f, 0.0f, 0.0f } },
    } },
    { {
        { 350.0f, 450.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { 400.0f, 450.0f, 0.0f, { 400.0f, 200.0f, 400.0f, 2000.0f } },
        { 400.0f, 0.0f, 0.0f, { 375.0f, 375.0f, 0.0f, 0.0f } },
        { 400.0f, 0.0f, 0.0f, { 400.0f, 350.0f, 225.0f, 525.0f } }, // congestion
    } },
    { {
        { 425.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { 425.0f, 0.0f, 0.0f, { 1000.0f, 4000.0f, 0.0f, 0.0f } },
        { 425.0f, 0.0f, 0.0f, { 500.0f, 500.0f, 0.0f, 0.0f } },
        { 425.0f, 0.0f, 0.0f, { 250.0f, 250.0f, 0.0f, 0.0f } }, // congestion
    } },
} };

/** The fax and modem tones, in the order of LineTone from faxCalling on. */
inline constexpr std::array<CallProgressTone, kNumLineTones - kNumCallProgressTones> kModemTones { {
    { 1100.0f, 0.0f, 0.0f, { 500.0f, 3000.0f, 0.0f, 0.0f } },
    { 2100.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 2100.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f }, 0.2f, 15.0f, 450.0f },
    { 2600.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
} };

/** The tone the line plays for `tone`: an exchange's tone of `region`, or a fax or modem tone of any. */
constexpr const CallProgressTone& callProgressTone (LineTone tone, Region region) noexcept
{
    const auto index = (size_t) tone;
    return index < kNumCallProgressTones ? kCallProgressTones[(size_t) region][index] : kModemTones[index - kNumCallProgressTones];
}
} // namespace velatone::dsp
