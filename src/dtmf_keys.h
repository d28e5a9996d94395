#pragma once

#include <array>

// The sixteen keys of the telephone keypad: each sounds one row tone and one
// column tone together.
namespace velatone::dtmf
{
/** Row tones, by key index / 4. */
inline constexpr std::array<double, 4> kLowFreqs { 697.0, 770.0, 852.0, 941.0 };
/** Column tones, by key index % 4. */
inline constexpr std::array<double, 4> kHighFreqs { 1209.0, 1336.0, 1477.0, 1633.0 };
/** Key labels, row by row. */
inline constexpr std::array<const char*, 16> kLabels { "1", "2", "3", "A", "4", "5", "6", "B",
                                                       "7", "8", "9", "C", "*", "0", "#", "D" };

inline constexpr int kNumKeys = 16;
} // namespace velatone::dtmf
