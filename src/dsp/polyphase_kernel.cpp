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
        std::array<std::array<float, kLanes * kGroups>, (size_t) Windows> sums {};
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

    /** For each of `Windows` windows, every lane's sum of weights[i][lane] *
        window[i] over `length` input samples, an even number; two sums a lane
        so that each waits only on every other product. */
    template <int Windows>
    [[gnu::always_inline]] inline void weighGroup (const float* weights, const float* const* windows, PolyphaseGroups::Outputs* out, int length) noexcept
    {
        constexpr auto width = PolyphaseGroups::kWidth;
        std::array<std::array<float, width>, (size_t) (2 * Windows)> sums {};
        for (int i = 0; i < length; i += 2)
            for (int w = 0; w < Windows; ++w)
            {
                const auto even = windows[w][i], odd = windows[w][i + 1];
                for (int lane = 0; lane < width; ++lane)
                {
                    sums[(size_t) (2 * w)][(size_t) lane] += weights[i * width + lane] * even;
                    sums[(size_t) (2 * w + 1)][(size_t) lane] += weights[(i + 1) * width + lane] * odd;
                }
            }
        for (int w = 0; w < Windows; ++w)
            for (int lane = 0; lane < width; ++lane)
                out[w][(size_t) lane] = sums[(size_t) (2 * w)][(size_t) lane] + sums[(size_t) (2 * w + 1)][(size_t) lane];
    }

    using WeighRow = void (*) (const float*, const float* const*, float*, int) noexcept;

    /** The sums for one signal and for two, in the registers the machine has. */
    struct Weighing
    {
        WeighRow rowOne, rowTwo;
        PolyphaseGroups::Weigh groupOne, groupTwo;
    };

    constexpr Weighing kPortable { [] (const float* r, const float* const* w, float* o, int n) noexcept
                                   { weigh<1> (r, w, o, n); },
                                   [] (const float* r, const float* const* w, float* o, int n) noexcept
                                   { weigh<2> (r, w, o, n); },
                                   [] (const float* g, const float* const* w, PolyphaseGroups::Outputs* o, int n) noexcept
                                   { weighGroup<1> (g, w, o, n); },
                                   [] (const float* g, const float* const* w, PolyphaseGroups::Outputs* o, int n) noexcept
                                   { weighGroup<2> (g, w, o, n); } };

#if defined(__x86_64__)
    // The same sums in the wider registers most machines have, chosen at run time.
    [[gnu::target ("avx2,fma")]] void rowOneWide (const float* r, const float* const* w, float* o, int n) noexcept { weigh<1> (r, w, o, n); }
    [[gnu::target ("avx2,fma")]] void rowTwoWide (const float* r, const float* const* w, float* o, int n) noexcept { weigh<2> (r, w, o, n); }
    [[gnu::target ("avx2,fma")]] void groupOneWide (const float* g, const float* const* w, PolyphaseGroups::Outputs* o, int n) noexcept { weighGroup<1> (g, w, o, n); }
    [[gnu::target ("avx2,fma")]] void groupTwoWide (const float* g, const float* const* w, PolyphaseGroups::Outputs* o, int n) noexcept { weighGroup<2> (g, w, o, n); }
    constexpr Weighing kWide { rowOneWide, rowTwoWide, groupOneWide, groupTwoWide };
#endif

    const Weighing& weighing() noexcept
    {
#if defined(__x86_64__)
        static const auto hasWide = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        if (hasWide)
            return kWide;
#endif
        return kPortable;
    }
} // namespace

void PolyphaseKernel::prepare (int step, int phases, double reach, const std::function<float (double)>& kernel)
{
    weighOne = weighing().rowOne;
    weighTwo = weighing().rowTwo;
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
            if (! juce::exactlyEqual (weight (p, tap), 0.0f))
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

//==============================================================================
void PolyphaseGroups::prepare (int stepSize, int phases, double reach, const std::function<float (double)>& kernel)
{
    weighOne = weighing().groupOne;
    weighTwo = weighing().groupTwo;
    numPhases = std::max (1, phases);
    step = std::max (1, stepSize);

    // Each output's whole input sample and phase, from its group's first output's.
    const auto numPlaces = (numPhases + kWidth - 1) / kWidth;
    groupSamples.assign ((size_t) numPlaces, 0);
    std::vector<std::array<double, kWidth>> offsets ((size_t) numPlaces); // each output's position past the group's whole sample
    auto furthest = 0.0;
    for (int place = 0; place < numPlaces; ++place)
    {
        const auto firstOutput = (juce::int64) place * kWidth;
        groupSamples[(size_t) place] = floorDivide (firstOutput * step, numPhases);
        for (int lane = 0; lane < kWidth; ++lane)
        {
            const auto output = firstOutput + lane;
            const auto whole = floorDivide (output * step, numPhases);
            offsets[(size_t) place][(size_t) lane] = (double) (whole - groupSamples[(size_t) place]) + (double) (output * step - whole * numPhases) / numPhases;
            if (output < numPhases)
                furthest = std::max (furthest, offsets[(size_t) place][(size_t) lane]);
        }
    }

    // The taps any output weighs: input samples less than `reach` from its position.
    const auto widest = (int) std::ceil (reach) + 1;
    const auto weight = [&] (int place, int lane, int tap)
    { return (juce::int64) place * kWidth + lane < numPhases ? kernel (offsets[(size_t) place][(size_t) lane] - tap) : 0.0f; };
    auto lowest = widest, highest = -widest;
    for (int place = 0; place < numPlaces; ++place)
        for (int lane = 0; lane < kWidth; ++lane)
            for (int tap = -widest; tap <= widest + (int) std::ceil (furthest); ++tap)
                if (! juce::exactlyEqual (weight (place, lane, tap), 0.0f))
                {
                    lowest = std::min (lowest, tap);
                    highest = std::max (highest, tap);
                }
    if (lowest > highest)
        lowest = highest = 0;

    first = lowest;
    groupLength = (highest - lowest + 2) / 2 * 2;
    weights.assign ((size_t) numPlaces * (size_t) groupLength * kWidth, 0.0f);
    for (int place = 0; place < numPlaces; ++place)
        for (int tap = lowest; tap <= highest; ++tap)
            for (int lane = 0; lane < kWidth; ++lane)
                weights[((size_t) place * (size_t) groupLength + (size_t) (tap - lowest)) * kWidth + (size_t) lane] = weight (place, lane, tap);
}

PolyphaseGroups::Group PolyphaseGroups::groupOf (juce::int64 index) const noexcept
{
    const auto repeat = floorDivide (index, numPhases);
    const auto inRepeat = (int) (index - repeat * numPhases);
    const auto place = inRepeat / kWidth;
    return { repeat * step + groupSamples[(size_t) place] + first, place, inRepeat % kWidth, std::min (kWidth, numPhases - place * kWidth) };
}

void PolyphaseGroups::apply (const Group& group, const float* const* windows, Outputs* out, int numWindows) const noexcept
{
    const auto* groupWeights = weights.data() + (size_t) group.place * (size_t) groupLength * kWidth;
    auto w = 0;
    for (; w + 2 <= numWindows; w += 2)
        weighTwo (groupWeights, windows + w, out + w, groupLength);
    for (; w < numWindows; ++w)
        weighOne (groupWeights, windows + w, out + w, groupLength);
}
} // namespace velatone::dsp
