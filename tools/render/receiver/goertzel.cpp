#include "goertzel.h"

#include "wide_vectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velatone::render::receiver
{
namespace
{
    double coefficient (double hz, double sampleRate) { return 2.0 * std::cos (2.0 * std::numbers::pi * hz / sampleRate); }

    /** A filter's amplitude from its last two states, for a sine weighted by `gain` in all. */
    double amplitude (double s1, double s2, double coeff, double gain)
    {
        const auto power = std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2);
        return 2.0 * std::sqrt (power) / gain;
    }

    // The Goertzel recursion s0 = (x - s2) + coeff s1 for each filter, where
    // (x - s2) does not wait for the previous sample's product; filter f
    // hears x[f], or all of them the same sample.
    template <size_t N>
    VELATONE_INLINE_IN_WIDE_VECTORS void oneStep (std::array<double, N>& s1, std::array<double, N>& s2, const std::array<double, N>& coeff, const std::array<double, N>& x)
    {
        for (size_t f = 0; f < N; ++f)
        {
            const auto s0 = (x[f] - s2[f]) + coeff[f] * s1[f];
            s2[f] = s1[f];
            s1[f] = s0;
        }
    }

    template <size_t N>
    VELATONE_INLINE_IN_WIDE_VECTORS void oneStep (std::array<double, N>& s1, std::array<double, N>& s2, const std::array<double, N>& coeff, double x)
    {
        std::array<double, N> xs;
        xs.fill (x);
        oneStep (s1, s2, coeff, xs);
    }

    /** Two samples' steps, the same as one at a time, each step's result
        written over the state two samples old: the states stay in their
        registers instead of moving along every sample. */
    template <size_t N>
    VELATONE_INLINE_IN_WIDE_VECTORS void twoSteps (std::array<double, N>& s1, std::array<double, N>& s2, const std::array<double, N>& coeff, const std::array<double, N>& x0,
                                                   const std::array<double, N>& x1)
    {
        for (size_t f = 0; f < N; ++f)
        {
            s2[f] = (x0[f] - s2[f]) + coeff[f] * s1[f];
            s1[f] = (x1[f] - s1[f]) + coeff[f] * s2[f];
        }
    }

    template <size_t N>
    VELATONE_INLINE_IN_WIDE_VECTORS void twoSteps (std::array<double, N>& s1, std::array<double, N>& s2, const std::array<double, N>& coeff, double x0, double x1)
    {
        std::array<double, N> first, second;
        first.fill (x0);
        second.fill (x1);
        twoSteps (s1, s2, coeff, first, second);
    }

    // Frequencies scanned at once: enough independent filters to keep the
    // processor busy, few enough for their states to stay in its registers,
    // which hold twice as many with AVX.
    constexpr size_t kScanLanes = 12;
    constexpr size_t kWideScanLanes = 24;

    /** The amplitudes at up to `Lanes` of `hz` from `first` on, of `weighted`
        samples whose window adds up to `windowSum`, in one pass. */
    template <size_t Lanes>
    VELATONE_INLINE_IN_WIDE_VECTORS void readPass (const std::vector<float>& weighted, double windowSum, double sampleRate, std::span<const double> hz,
                                                   size_t first, std::vector<double>& out)
    {
        const auto lanes = std::min (Lanes, hz.size() - first);
        std::array<double, Lanes> coeff {}, s1 {}, s2 {};
        for (size_t l = 0; l < lanes; ++l)
            coeff[l] = coefficient (hz[first + l], sampleRate);
        size_t i = 0;
        for (; i + 1 < weighted.size(); i += 2)
            twoSteps (s1, s2, coeff, (double) weighted[i], (double) weighted[i + 1]);
        if (i < weighted.size())
            oneStep (s1, s2, coeff, (double) weighted[i]);
        for (size_t l = 0; l < lanes; ++l)
            out[first + l] = amplitude (s1[l], s2[l], coeff[l], windowSum);
    }
} // namespace

ToneBank::ToneBank (const std::array<double, kBankSize>& hz, double sampleRate)
{
    for (size_t t = 0; t < kBankSize; ++t)
        coefficients[t] = coefficient (hz[t], sampleRate);
}

VELATONE_WIDE_VECTORS BlockLevels ToneBank::levels (const float* samples, size_t length) const
{
    std::array<double, kBankSize> s1 {}, s2 {};
    double energy = 0.0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        const auto x0 = (double) samples[i], x1 = (double) samples[i + 1];
        energy += x0 * x0;
        energy += x1 * x1;
        twoSteps (s1, s2, coefficients, x0, x1);
    }
    if (i < length)
    {
        const auto x = (double) samples[i];
        energy += x * x;
        oneStep (s1, s2, coefficients, x);
    }

    BlockLevels levels;
    if (length == 0)
        return levels;
    for (size_t t = 0; t < kBankSize; ++t)
        levels.amplitude[t] = amplitude (s1[t], s2[t], coefficients[t], (double) length);
    levels.meanSquare = energy / (double) length;
    return levels;
}

VELATONE_WIDE_VECTORS std::array<BlockLevels, 2> ToneBank::levels (const float* first, const float* second, size_t length) const
{
    // The first block's filters, then the second's, each block's samples
    // going to its own.
    constexpr size_t kFilters = 2 * kBankSize;
    std::array<double, kFilters> coeff {}, s1 {}, s2 {};
    std::copy (coefficients.begin(), coefficients.end(), coeff.begin());
    std::copy (coefficients.begin(), coefficients.end(), coeff.begin() + kBankSize);
    const auto inputs = [] (double a, double b)
    {
        std::array<double, kFilters> x {};
        std::fill (x.begin(), x.begin() + kBankSize, a);
        std::fill (x.begin() + kBankSize, x.end(), b);
        return x;
    };

    std::array<double, 2> energy {};
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        const auto a0 = (double) first[i], a1 = (double) first[i + 1], b0 = (double) second[i], b1 = (double) second[i + 1];
        energy[0] += a0 * a0;
        energy[0] += a1 * a1;
        energy[1] += b0 * b0;
        energy[1] += b1 * b1;
        twoSteps (s1, s2, coeff, inputs (a0, b0), inputs (a1, b1));
    }
    if (i < length)
    {
        const auto a = (double) first[i], b = (double) second[i];
        energy[0] += a * a;
        energy[1] += b * b;
        oneStep (s1, s2, coeff, inputs (a, b));
    }

    std::array<BlockLevels, 2> levels {};
    if (length == 0)
        return levels;
    for (size_t block = 0; block < 2; ++block)
    {
        for (size_t t = 0; t < kBankSize; ++t)
            levels[block].amplitude[t] = amplitude (s1[block * kBankSize + t], s2[block * kBankSize + t], coefficients[t], (double) length);
        levels[block].meanSquare = energy[block] / (double) length;
    }
    return levels;
}

WindowedSamples::WindowedSamples (const float* samples, const Window& window, double rate)
    : weighted (window.weights.size())
    , windowSum (window.sum)
    , sampleRate (rate)
{
    // Each product is rounded to a float, as a tone's measurement always was.
    for (size_t i = 0; i < weighted.size(); ++i)
        weighted[i] = samples[i] * window.weights[i];
}

VELATONE_WIDE_VECTORS std::vector<double> WindowedSamples::amplitudes (std::span<const double> hz) const
{
    // A wide pass costs more than a narrow one: it pays only for more
    // frequencies than a narrow pass holds.
    std::vector<double> out (hz.size());
    size_t first = 0;
    if (frequenciesAtOnce() == kWideScanLanes)
        for (; first + kScanLanes < hz.size(); first += kWideScanLanes)
            readPass<kWideScanLanes> (weighted, windowSum, sampleRate, hz, first, out);
    for (; first < hz.size(); first += kScanLanes)
        readPass<kScanLanes> (weighted, windowSum, sampleRate, hz, first, out);
    return out;
}

size_t WindowedSamples::frequenciesAtOnce() { return hasWideVectors() ? kWideScanLanes : kScanLanes; }
} // namespace velatone::render::receiver
