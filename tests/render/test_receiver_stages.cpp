// The receiver's stages run several filters or searches side by side when the
// processor has room for them; what each one hears must not depend on what
// runs beside it, to the last bit, or the receiver would hear differently
// from one processor to the next.

#include "receiver/block_scan.h"
#include "receiver/goertzel.h"
#include "receiver/sliding_hann.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace velatone::render::receiver
{
namespace
{
    constexpr double kRate = 8000.0;

    /** Key 5's tones in noise: something for every filter to hear. */
    std::vector<float> keyInNoise (size_t length)
    {
        std::mt19937 generator (7);
        std::normal_distribution<float> noise (0.0f, 0.01f);
        std::vector<float> x (length);
        for (size_t i = 0; i < length; ++i)
        {
            const auto t = (double) i / kRate;
            x[i] = (float) (0.3 * std::sin (2.0 * std::numbers::pi * 770.0 * t) + 0.3 * std::sin (2.0 * std::numbers::pi * 1336.0 * t)) + noise (generator);
        }
        return x;
    }

    std::uint64_t bits (double value) { return std::bit_cast<std::uint64_t> (value); }

    void expectSameBits (const std::vector<double>& together, const std::vector<double>& alone)
    {
        ASSERT_EQ (together.size(), alone.size());
        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ (bits (together[i]), bits (alone[i])) << "at " << i;
    }
} // namespace

TEST (ReceiverStagesTest, ABankReadsTwoBlocksAsItReadsEachAlone)
{
    const ToneBank bank (bankFrequencies(), kRate);
    // An odd length leaves a last sample for a single step.
    for (const size_t length : { size_t { 100 }, size_t { 101 }, size_t { 1 } })
    {
        const auto x = keyInNoise (2 * length);
        const auto [first, second] = bank.levels (x.data(), x.data() + length, length);
        for (const auto& [together, alone] : { std::pair { first, bank.levels (x.data(), length) }, std::pair { second, bank.levels (x.data() + length, length) } })
        {
            for (size_t t = 0; t < kBankSize; ++t)
                EXPECT_EQ (bits (together.amplitude[t]), bits (alone.amplitude[t])) << "length " << length << ", tone " << t;
            EXPECT_EQ (bits (together.meanSquare), bits (alone.meanSquare)) << "length " << length;
        }
    }
}

TEST (ReceiverStagesTest, SearchesRunTogetherFindTheLevelsEachFindsAlone)
{
    const auto x = keyInNoise (4000);
    const FrameGrid grid (kRate, x.size());
    // Different keys and lengths, one reaching before the signal's start and one past its end.
    const std::vector<SpanSearch> searches { { 5, 0, 40, 10, 20 }, { 0, 100, 180, 120, 150 }, { 15, 200, 230, 205, 225 }, { 5, 420, grid.frames - 1, 430, 440 } };
    std::vector<const SpanSearch*> all;
    for (const auto& s : searches)
        all.push_back (&s);

    SlidingHann hann (grid, kRate);
    for (const auto atOnce : { size_t { 2 }, kMostSearchesAtOnce })
        for (size_t first = 0; first < all.size(); first += atOnce)
        {
            const std::span group (all.begin() + (long) first, std::min (atOnce, all.size() - first));
            const auto together = hann.levels (x.data(), x.size(), group);
            ASSERT_EQ (together.size(), group.size());
            for (size_t i = 0; i < group.size(); ++i)
            {
                const auto alone = hann.levels (x.data(), x.size(), std::span (group.begin() + (long) i, 1));
                expectSameBits (together[i].low, alone[0].low);
                expectSameBits (together[i].high, alone[0].high);
            }
        }
}
} // namespace velatone::render::receiver
