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

    /** For each of `Windows` windows, the sum of row[i] * window[i] over
        `length` samples, a whole number of kLanes. */
    template <int Windows>
    [[gnu::always_inline]] inline void weigh (const float* row, const float* const* windows, float* out, int length) noexcept
    {
        std::array<std::array<float, kLanes * kGroups>, Windows> sums {};
        auto i = 0;
        for (; i + kLanes * kGroups <= length; i += kLanes * kGroups)
            for (int w = 0; w < Windows; ++w)
                for (int lane = 0; lane < kLanes * kGroups; ++lane)
                    sums[(size_t) w][(size_t) lane] += row[i + lane] * windows[w][i + lane];
        for (; i < length; i += kLanes)
            for (int w = 0; w < Windows; ++w)
                for (int lane = 0; lane < kLanes; ++lane)
                    sums[(size_t) w][(size_t) lane] += row[i + lane] * windows[w][i + lane];

        for (int w = 0; w < Windows; ++w)
        {
            auto& s = sums[(size_t) w];
            for (int group = 1; group < kGroups; ++group)
                for (int lane = 0; lane < kLanes; ++lane)
                    s[(size_t) lane] += s[(size_t) (group * kLanes + lane)];
            auto total = 0.0f;
            for (int lane = 0; lane < kLanes; ++lane)
                total += s[(size_t) lane];
            out[w] = total;
        }
    }

    void weighOnePortable (const float* row, const float* const* windows, float* out, int length) noexcept { weigh<1> (row, windows, out, length); }
    void weighTwoPortable (const float* row, const float* const* windows, float* out, int length) noexcept { weigh<2> (row, windows, out, length); }

#if defined(__x86_64__)
    // The same sums in the wider registers most machines have, chosen at run time.
    [[gnu::target ("avx2,fma")]] void weighOneWide (const float* row, const float* const* windows, float* out, int length) noexcept { weigh<1> (row, windows, out, length); }
    [[gnu::target ("avx2,fma")]] void weighTwoWide (const float* row, const float* const* windows, float* out, int length) noexcept { weigh<2> (row, windows, out, length); }

    bool hasWideRegisters() noexcept { return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"); }
#endif
} // namespace

void PolyphaseKernel::prepare (int step, int phases, double reach, const std::function<float (double)>& kernel)
{
    weighOne = weighOnePortable;
    weighTwo = weighTwoPortable;
#if defined(__x86_64__)
    if (hasWideRegisters())
    {
        weighOne = weighOneWide;
        weighTwo = weighTwoWide;
    }
#endif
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

void PolyphaseKernel::apply (int phase, const float* const* windows, float* out, int numWindows) const noexcept
{
    const auto* row = rows.data() + (size_t) phase * (size_t) rowLength;
    auto w = 0;
    for (; w + 2 <= numWindows; w += 2)
        weighTwo (row, windows + w, out + w, rowLength);
    for (; w < numWindows; ++w)
        weighOne (row, windows + w, out + w, rowLength);
}
} // namespace velatone::dsp
