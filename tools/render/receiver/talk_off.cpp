#include "talk_off.h"

#include "block_scan.h"
#include "wide_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace velatone::render::receiver
{
namespace
{
    // Three of the keys pair a low tone with a high one 4.3 % short of its
    // octave (697/1336, 770/1477, 852/1633): a voice whose pitch sits 2 % under
    // the low tone puts its second harmonic 2 % over the high one, within the
    // tolerance a receiver may grant. A real pair, each tone within 1.5 % + 2 Hz,
    // stays 11 Hz (over 0.75 % of its high tone) or more off the octave.
    constexpr double kOctaveTolerance = 0.0075; // of the high tone

    // Through the tone, two blocks in a row must each show the pair as an
    // exchange's receiver asks of every block: each tone 8 dB over its
    // neighbours and the pair 80 % of the power on the line. Speech matches a
    // pair in a block now and then, but seldom in two running.
    constexpr double kClearDominanceDb = 8.0;
    constexpr double kClearPairShare = 0.8;

    /** Whether two blocks in a row, wholly inside the span, show the key
        clearly; the pair of blocks may start at any half block, so that a tone
        is judged on its best stretch wherever the blocks fall. A span too
        short for two blocks passes: the profile's shortest tone judges it. */
    bool clearTwiceInRow (const float* samples, size_t numSamples, double sampleRate, int key, const ToneSpan& span, const DetectedTone& tone,
                          const ReceiverLimits& limits)
    {
        const BlockTest clear { std::pow (10.0, limits.minToneLevelDb / 20.0), std::pow (10.0, kClearDominanceDb / 20.0), kClearPairShare };
        const ToneBank bank (bankFrequencies (key, tone.lowHz, tone.highHz), sampleRate);
        const auto length = blockLength (sampleRate);
        const auto half = std::max<size_t> (1, length / 2);
        const auto first = (size_t) std::clamp (std::ceil (span.start), 0.0, (double) numSamples);
        const auto end = (size_t) std::clamp (std::floor (span.end), 0.0, (double) numSamples);
        if (end < first + 2 * length)
            return true;

        // Whether the block at each half-block step shows the key, read when
        // first asked for; where the processor reads two blocks at once, each
        // with the block two steps on, which is the next one asked about it.
        const auto steps = (end - length - first) / half + 1;
        enum class Shown : char
        {
            unread,
            clearly,
            unclearly
        };
        std::vector<Shown> shown (steps, Shown::unread);
        const auto shownAs = [&] (const BlockLevels& levels)
        { return showsKey (levels, key, clear) ? Shown::clearly : Shown::unclearly; };
        const auto clearAt = [&] (size_t step)
        {
            if (shown[step] == Shown::unread)
            {
                const auto* block = samples + first + step * half;
                if (const auto partner = step + 2; hasWideVectors() && partner < steps && shown[partner] == Shown::unread)
                {
                    const auto [here, there] = bank.levels (block, block + 2 * half, length);
                    shown[step] = shownAs (here);
                    shown[partner] = shownAs (there);
                }
                else
                {
                    shown[step] = shownAs (bank.levels (block, length));
                }
            }
            return shown[step] == Shown::clearly;
        };

        for (size_t step = 2; step < steps; ++step)
            if (clearAt (step - 2) && clearAt (step))
                return true;
        return false;
    }
} // namespace

std::string talkOffRejection (const float* samples, size_t numSamples, double sampleRate, int key, const ToneSpan& span, const DetectedTone& tone,
                              const ReceiverLimits& limits)
{
    char reason[160] = {};
    if (std::abs (tone.highHz - 2.0 * tone.lowHz) <= kOctaveTolerance * tone.highHz)
    {
        std::snprintf (reason, sizeof (reason), "high tone %.1f Hz is the second harmonic of the low tone %.1f Hz: a voice, not a key", tone.highHz,
                       tone.lowHz);
        return reason;
    }

    if (! clearTwiceInRow (samples, numSamples, sampleRate, key, span, tone, limits))
        std::snprintf (reason, sizeof (reason), "the pair never stands clear of the rest of the line for two blocks of %g ms in a row",
                       kBlockSeconds * 1000.0);
    return reason;
}
} // namespace velatone::render::receiver
