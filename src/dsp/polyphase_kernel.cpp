#include "polyphase_kernel.h"

#include <array>
#include <cmath>

namespace velatone::dsp
{
namespace
{
    // Partial sums kept side by side, so that the compiler can add them in
    // vector registers without reordering a sum; rows are padded to a whole
    // number of them.
    constexpr int kLanes = 8;

    juce::int64 floorDivide (juce::int64 numerator, juce::int64 denominator) noexcept
    {
        const auto quotient = numerator / denominator;
        return quotient * denominator > numerator ? quotient - 1 : quotient;
    }
} // namespace

void PolyphaseKernel::prepare (int step, int phases, double reach, const std::function<float (double)>& kernel)
{
    numPhases = std::max (1, phases);
    step = std::max (1, step);
    wholeStep = step / numPhases;
    phaseStep = step % numPhases;

    // The taps any phase weighs: input samples less than `reach` from the position.
    const auto widest = (int) std::ceil (reach) + 1;
    const auto weight = [&] (int phase, int tap)
    { return kernel ((double) phase / numPhases - tap); };
    auto lowest = widest, highest = -widest;
    for (int p = 0; p < numPhases; ++p)
        for (int tap = -widest; tap <= widest; ++tap)
            if (weight (p, tap) != 0.0f)
            {
                lowest = std::min (lowest, tap);
                highest = std::max (highest, tap);
            }
    if (lowest > highest)
        lowest = highest = 0;

    first = lowest;
    rowLength = (highest - lowest + kLanes) / kLanes * kLanes;
    rows.assign ((size_t) numPhases * (size_t) rowLength, 0.0f);
    for (int p = 0; p < numPhases; ++p)
        for (int tap = lowest; tap <= highest; ++tap)
            rows[(size_t) p * (size_t) rowLength + (size_t) (tap - lowest)] = weight (p, tap);
}

PolyphaseKernel::Position PolyphaseKernel::positionOf (juce::int64 index) const noexcept
{
    const auto phases = index * (juce::int64) (wholeStep * numPhases + phaseStep);
    const auto sample = floorDivide (phases, numPhases);
    return { sample, (int) (phases - sample * numPhases) };
}

float PolyphaseKernel::apply (int phase, const float* window) const noexcept
{
    const auto* row = rows.data() + (size_t) phase * (size_t) rowLength;
    std::array<float, kLanes> sums {};
    for (int i = 0; i < rowLength; i += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            sums[(size_t) lane] += row[i + lane] * window[i + lane];
    auto total = 0.0f;
    for (const auto sum : sums)
        total += sum;
    return total;
}
} // namespace velatone::dsp
