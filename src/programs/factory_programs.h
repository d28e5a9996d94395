#pragma once

#include "parameters.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velatone
{
/** One row of the factory program table: the seven line-effect values a program sets. */
struct FactoryProgram
{
    const char* name;
    float outputGain;
    bool phoneFilterOn;
    float phoneFilterMix;
    float noiseAmount;
    float saturationAmount;
    int bitDepthSteps;
    float stereoWidthPct;

    /** The program's value of the parameter `id`; nullopt for one that programs leave alone. */
    constexpr std::optional<float> valueOf (std::string_view id) const noexcept
    {
        if (id == params::outputGain)
            return outputGain;
        if (id == params::phoneFilterOn)
            return phoneFilterOn ? 1.0f : 0.0f;
        if (id == params::phoneFilterMix)
            return phoneFilterMix;
        if (id == params::noiseAmount)
            return noiseAmount;
        if (id == params::saturationAmount)
            return saturationAmount;
        if (id == params::bitDepthSteps)
            return (float) bitDepthSteps;
        if (id == params::stereoWidthPct)
            return stereoWidthPct;
        return std::nullopt;
    }
};

inline constexpr int kNumPrograms = 4;

/** The factory programs, by number: the one home of their names and values. */
inline constexpr std::array<FactoryProgram, kNumPrograms> kFactoryPrograms { {
    { "Clean", 0.8f, false, 1.0f, 0.0f, 0.0f, 16, 100.0f },
    { "Phone Line", 0.85f, true, 1.0f, 0.02f, 0.1f, 14, 90.0f },
    { "Lo-Fi", 0.9f, true, 1.0f, 0.05f, 0.5f, 10, 80.0f },
    { "Wide", 1.0f, false, 1.0f, 0.01f, 0.15f, 16, 160.0f },
} };

/** A program number from any source (a host, MIDI, a saved state) as the nearest program. */
constexpr int clampProgram (int index) noexcept { return std::clamp (index, 0, kNumPrograms - 1); }

/** The row of program `index`, clamped. */
constexpr const FactoryProgram& factoryProgram (int index) noexcept { return kFactoryPrograms[(size_t) clampProgram (index)]; }
} // namespace velatone
