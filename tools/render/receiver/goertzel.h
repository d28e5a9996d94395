#pragma once

// Goertzel filters, the receiver's way of reading one frequency's level in a
// stretch of samples: a bank of eight over short blocks, and a scan of many
// frequencies over one windowed stretch. Each runs its filters side by side,
// so that the processor works on several at once instead of waiting on one.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace velatone::render::receiver
{
inline constexpr size_t kBankSize = 8; // the four low tones, then the four high ones

/** What a block of samples holds at each of a bank's frequencies, and its power. */
struct BlockLevels
{
    std::array<double, kBankSize> amplitude {}; // a sine of amplitude a at the frequency reads a
    double meanSquare = 0.0;
};

/** Eight Goertzel filters over the same block of samples, unwindowed. */
class ToneBank
{
public:
    ToneBank (const std::array<double, kBankSize>& hz, double sampleRate);

    BlockLevels levels (const float* samples, size_t length) const;

    /** Two blocks' levels, each as `levels` gives it, in less time than one
        after the other: each filter waits on its previous sample, and meanwhile
        the processor works on the other block's. */
    std::array<BlockLevels, 2> levels (const float* first, const float* second, size_t length) const;

private:
    std::array<double, kBankSize> coefficients {};
};

/** A window's weights and their sum, by which a windowed sine's amplitude is scaled. */
struct Window
{
    std::vector<float> weights;
    double sum = 0.0; // added up in order, as doubles
};

/** A stretch of samples weighted by a window, read at any frequencies. */
class WindowedSamples
{
public:
    WindowedSamples (const float* samples, const Window& window, double sampleRate);

    /** The amplitude at each of `hz`: a sine of amplitude a centred on a frequency reads a. */
    std::vector<double> amplitudes (std::span<const double> hz) const;

    /** How many frequencies one pass over the samples reads on this processor:
        as many take little longer than one. */
    static size_t frequenciesAtOnce();

private:
    std::vector<float> weighted;
    double windowSum = 0.0;
    double sampleRate;
};
} // namespace velatone::render::receiver
