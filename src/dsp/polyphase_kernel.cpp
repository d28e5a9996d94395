#include "polyphase_kernel.h"

#include <array>
#include <cmath>

namespace velatone::dsp
{
namespace
{
    // Partial sums kept side by side, so that the compiler can add them in
    // vector registers without reordering a sum: rows are padded to whole
    // groups of kLanes, and kGroups groups are summed at once so that no sum
    // waits on the one before it.
    constexpr int kLanes = 8;
    constexpr int kGroups = 4;

    juce::int64 floorDivide (juce::int64 numerator, juce::int64 denominator) noexcept
    {
        const auto quotient = numerator / denominator;
        return quotient * denominator > numerator ? quotient - 1 : quotient;
    }

    /** The sum of a[i] * b[i] over `length` samples, a whole number of kLanes. */
    [[gnu::always_inline]] inline float sumOfProducts (const float* a, const float* b, int length) noexcept
    {
        std::array<float, kLanes * kGroups> sums {};
        auto i = 0;
        for (; i + kLanes * kGroups <= length; i += kLanes * kGroups)
            for (int lane = 0; lane < kLanes * kGroups; ++lane)
                sums[(size_t) lane] += a[i + lane] * b[i + lane];
        for (; i < length; i += kLanes)
            for (int lane = 0; lane < kLanes; ++lane)
                sums[(size_t) lane] += a[i + lane] * b[i + lane];
        for (int group = 1; group < kGroups; ++group)
            for (int lane = 0; lane < kLanes; ++lane)
                sums[(size_t) lane] += sums[(size_t) (group * kLanes + lane)];
        auto total = 0.0f;
        for (int lane = 0; lane < kLanes; ++lane)
            total += sums[(size_t) lane];
        return total;
    }

    float sumOfProductsPortable (const float* a, const float* b, int length) noexcept { return sumOfProducts (a, b, length); }

#if defined(__x86_64__)
    // The same sum in the wider registers most machines have, chosen at run time.
    [[gnu::target ("avx2,fma")]] float sumOfProductsWide (const float* a, const float* b, int length) noexcept { return sumOfProducts (a, b, length); }
#endif

    PolyphaseKernel::SumOfProducts fastestSumOfProducts() noexcept
    {
#if defined(__x86_64__)
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return sumOfProductsWide;
#endif
        return sumOfProductsPortable;
    }
} // namespace

void PolyphaseKernel::prepare (int step, int phases, double reach, const std::function<float (double)>& kernel)
{
    sum = fastestSumOfProducts();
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
    return sum (rows.data() + (size_t) phase * (size_t) rowLength, window, rowLength);
}
} // namespace velatone::dsp
