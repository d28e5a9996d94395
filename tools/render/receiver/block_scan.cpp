#include "block_scan.h"

#include "wide_vectors.h"

#include <algorithm>
#include <cmath>

namespace velatone::render::receiver
{
namespace
{
    // The first look lets through more than any key the close look accepts:
    // a tone 3.5 % off its nominal frequency, where Q.24 says a receiver must
    // no longer operate, still reads within 9 dB of its level there and at
    // least 3.5 dB over its neighbour, and its pair holds half the block's power.
    constexpr double kLooseLevel = 0.35; // -9 dB
    constexpr double kLooseDominance = 1.5;
    constexpr double kLoosePairShare = 0.5;
    constexpr double kLooseTwistDb = 9.0;
    // Blocks that heard one key with up to this many blocks between that heard
    // nothing are looked at together, so that a short break or a dip in the
    // middle of a tone is measured rather than taken for two tones.
    constexpr size_t kBridgeBlocks = 3;

    /** Which of the four tones from `first` is the strongest, 0 to 3. */
    size_t strongest (const BlockLevels& levels, size_t first)
    {
        auto best = first;
        for (auto t = first + 1; t < first + 4; ++t)
            if (levels.amplitude[t] > levels.amplitude[best])
                best = t;
        return best - first;
    }

    /** The strongest of the four tones from `first` but `except`. */
    double strongestOther (const BlockLevels& levels, size_t first, size_t except)
    {
        auto other = 0.0;
        for (auto t = first; t < first + 4; ++t)
            if (t != first + except)
                other = std::max (other, levels.amplitude[t]);
        return other;
    }
} // namespace

size_t blockLength (double sampleRate) { return std::max<size_t> (1, (size_t) std::lround (kBlockSeconds * sampleRate)); }

std::array<double, kBankSize> bankFrequencies (int key, double lowHz, double highHz)
{
    std::array<double, kBankSize> hz {};
    std::copy (dtmf_standard::kLowHz.begin(), dtmf_standard::kLowHz.end(), hz.begin());
    std::copy (dtmf_standard::kHighHz.begin(), dtmf_standard::kHighHz.end(), hz.begin() + 4);
    if (key >= 0)
    {
        hz[(size_t) (key / 4)] = lowHz;
        hz[(size_t) (4 + key % 4)] = highHz;
    }
    return hz;
}

bool showsKey (const BlockLevels& levels, int key, const BlockTest& test)
{
    const auto row = (size_t) (key / 4), column = (size_t) (key % 4);
    const auto low = levels.amplitude[row], high = levels.amplitude[4 + column];
    if (! (low > 0.0 && high > 0.0 && low >= test.minAmplitude && high >= test.minAmplitude))
        return false;
    if (low < test.minDominance * strongestOther (levels, 0, row) || high < test.minDominance * strongestOther (levels, 4, column))
        return false;
    if ((low * low + high * high) * 0.5 < test.minPairShare * levels.meanSquare)
        return false;
    const auto twistDb = 20.0 * std::log10 (high / low);
    return twistDb >= test.minTwistDb && twistDb <= test.maxTwistDb;
}

std::vector<KeyStretch> findKeyStretches (const float* samples, size_t numSamples, double sampleRate, const ReceiverLimits& limits)
{
    const BlockTest loose { kLooseLevel * std::pow (10.0, limits.minToneLevelDb / 20.0), kLooseDominance, kLoosePairShare,
                            limits.minTwistDb - kLooseTwistDb, limits.maxTwistDb + kLooseTwistDb };
    const ToneBank bank (bankFrequencies(), sampleRate);
    const auto length = blockLength (sampleRate);

    std::vector<KeyStretch> stretches;
    const auto heard = [&] (size_t block, const BlockLevels& levels)
    {
        const auto key = (int) (strongest (levels, 0) * 4 + strongest (levels, 4));
        if (! showsKey (levels, key, loose))
            return;
        if (! stretches.empty() && stretches.back().key == key && block - stretches.back().lastBlock <= kBridgeBlocks + 1)
            stretches.back().lastBlock = block;
        else
            stretches.push_back ({ key, block, block });
    };

    // Where the processor has the registers for it, two blocks at a time: the
    // bank reads a pair in less time than two alone.
    const auto blocks = numSamples / length;
    size_t block = 0;
    if (hasWideVectors())
        for (; block + 1 < blocks; block += 2)
        {
            const auto [first, second] = bank.levels (samples + block * length, samples + (block + 1) * length, length);
            heard (block, first);
            heard (block + 1, second);
        }
    for (; block < blocks; ++block)
        heard (block, bank.levels (samples + block * length, length));
    return stretches;
}
} // namespace velatone::render::receiver
