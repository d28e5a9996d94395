#pragma once

#include <array>
#include <cstddef>

namespace velatone::sequencer
{
/** One choice of the sequencer's rate: its label and the length of a step in beats. */
struct Rate
{
    const char* name;
    double beatsPerStep;
};

/** The rate choices in parameter order: the plug-in, the editor and the renderer read them here. */
inline constexpr std::array<Rate, 8> kRates { {
    { "1/4", 1.0 },
    { "1/4.", 1.5 },
    { "1/4T", 2.0 / 3.0 },
    { "1/8", 0.5 },
    { "1/8.", 0.75 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16", 0.25 },
    { "1/16T", 1.0 / 6.0 },
} };

/** The rate of a choice index; indices outside the choices take the nearest. */
constexpr const Rate& rateAt (int index) noexcept
{
    return kRates[(std::size_t) (index < 0 ? 0 : (index >= (int) kRates.size() ? (int) kRates.size() - 1 : index))];
}
} // namespace velatone::sequencer
