#pragma once

// The tones a telephone exchange plays to the caller, by region: the tone's
// frequencies, its level against the region's dial tone, and its cadence.
//
// Frequencies and cadences: North America from the Precise Tone Plan (ANSI
// T1.401), the United Kingdom from BT's SIN 350, Europe from the CEPT
// recommendation that ETSI TR 101 041 and ITU-T E.180 Supplement 2 gather
// (425 Hz, used by most European networks). Levels: the Precise Tone Plan puts
// dial tone at -13 dBm0 per frequency, ringback at -19 and busy and reorder at
// -24; the other regions' tones play at their dial tone's level.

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

    constexpr bool isSteady() const noexcept { return cadenceMs[0] <= 0.0f; }
    constexpr bool hasTwoFrequencies() const noexcept { return highHz > 0.0f; }
};

inline constexpr size_t kNumLineTones = 4;
inline constexpr size_t kNumRegions = 3;

/** By region, then by tone in the order of LineTone. */
inline constexpr std::array<std::array<CallProgressTone, kNumLineTones>, kNumRegions> kCallProgressTones { {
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

constexpr const CallProgressTone& callProgressTone (LineTone tone, Region region) noexcept
{
    return kCallProgressTones[(size_t) region][(size_t) tone];
}
} // namespace velatone::dsp
