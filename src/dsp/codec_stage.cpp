#include "codec_stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velatone::dsp
{
namespace
{
    using telephony::kLineSampleRate;

    constexpr double kCutoffHz = 0.45 * kLineSampleRate; // 3.6 kHz: what a telephone line carries
    constexpr int kZeroCrossings = 16;                   // of the kernel's sinc on each side
    // How far the kernel reaches each side of its centre, in seconds.
    constexpr double kReach = kZeroCrossings / (2.0 * kCutoffHz);
    constexpr double kKaiserBeta = 8.0;
    constexpr int kTableSize = 4096;

    /** The kernel's shape over u = t / kReach from 0 to 1: a sinc under a Kaiser window. */
    const std::array<float, kTableSize + 2>& kernelTable()
    {
        static const auto table = []
        {
            std::array<float, kTableSize + 2> t {};
            const auto besselI0 = [] (double x)
            {
                double sum = 1.0, term = 1.0;
                for (int k = 1; k < 50; ++k)
                {
                    term *= (x / (2.0 * k)) * (x / (2.0 * k));
                    sum += term;
                }
                return sum;
            };
            for (int i = 0; i <= kTableSize; ++i)
            {
                const auto u = (double) i / kTableSize;
                const auto x = juce::MathConstants<double>::pi * kZeroCrossings * u;
                const auto sinc = i == 0 ? 1.0 : std::sin (x) / x;
                t[(size_t) i] = (float) (sinc * besselI0 (kKaiserBeta * std::sqrt (std::max (0.0, 1.0 - u * u))) / besselI0 (kKaiserBeta));
            }
            return t;
        }();
        return table;
    }

    /** The kernel, from its `table`, at `t` seconds from its centre (zero beyond its reach). */
    float kernel (const float* table, double t) noexcept
    {
        const auto u = std::abs (t) / kReach;
        if (u >= 1.0)
            return 0.0f;
        const auto position = u * kTableSize;
        const auto i = (size_t) position;
        const auto frac = (float) (position - (double) i);
        return table[i] + frac * (table[i + 1] - table[i]);
    }

    /** Samples of `rate` the kernel spans each side. */
    int reachSamples (double rate) noexcept { return (int) std::ceil (kReach * rate) + 1; }

    // The most weights either kernel's table holds; enough for an exact table
    // at every usual rate (at 44.1 kHz, 80 phases one way and 441 the other).
    constexpr int kMaxTableWeights = 1 << 16;

    // 8 kHz samples coded in one call, at most: some milliseconds' worth.
    constexpr int kCodingRun = 128;

    struct Ratio
    {
        int numerator = 1, denominator = 1;
    };

    /** The fraction nearest `x` (positive) whose terms stay within bounds,
        among its continued fraction's convergents: exact when `x` is a ratio
        of small whole numbers, as 44100 / 8000 = 441 / 80 is. */
    Ratio closestRatio (double x, int maxNumerator, int maxDenominator) noexcept
    {
        auto whole = std::floor (x);
        juce::int64 numerator = (juce::int64) whole, denominator = 1, previousNumerator = 1, previousDenominator = 0;
        auto best = numerator >= 1 ? Ratio { (int) std::min<juce::int64> (numerator, maxNumerator), 1 }
                                   : Ratio { 1, (int) std::clamp (std::llround (1.0 / x), 1LL, (long long) maxDenominator) };
        auto rest = x - whole;
        while (std::abs (x - (double) numerator / (double) denominator) > 1.0e-9 * x && rest > 0.0)
        {
            const auto inverse = 1.0 / rest;
            if (inverse > maxDenominator)
                break;
            whole = std::floor (inverse);
            rest = inverse - whole;
            const auto nextNumerator = (juce::int64) whole * numerator + previousNumerator;
            const auto nextDenominator = (juce::int64) whole * denominator + previousDenominator;
            if (nextNumerator > maxNumerator || nextDenominator > maxDenominator)
                break;
            previousNumerator = std::exchange (numerator, nextNumerator);
            previousDenominator = std::exchange (denominator, nextDenominator);
            if (numerator >= 1)
                best = { (int) numerator, (int) denominator };
        }
        return best;
    }

    size_t ringSizeFor (int samples)
    {
        size_t size = 1;
        while (size < (size_t) samples)
            size <<= 1;
        return size;
    }

    /** A ring of `size` (a power of two) samples, held twice over. */
    void makeRing (std::vector<float>& ring, size_t size) { ring.assign (2 * size, 0.0f); }

    inline void write (std::vector<float>& ring, juce::int64 index, float value) noexcept
    {
        const auto size = ring.size() / 2;
        const auto slot = (size_t) index & (size - 1);
        ring[slot] = value;
        ring[slot + size] = value;
    }

    /** The ring's samples from `index` on, in one piece for up to the ring's size. */
    inline const float* from (const std::vector<float>& ring, juce::int64 index) noexcept { return ring.data() + ((size_t) index & (ring.size() / 2 - 1)); }
} // namespace

int CodecStage::latencySamples (telephony::Codec codec, double sampleRate) noexcept
{
    if (codec == telephony::Codec::none)
        return 0;
    const auto frame = telephony::codecLatencySamples (codec);
    if (std::abs (sampleRate - kLineSampleRate) < 0.5)
        return frame;
    // Both kernels' reach, the codec's frame and one 8 kHz sample of slack, so
    // that every sample the way back needs is coded before it is needed.
    return (int) std::ceil (2.0 * kReach * sampleRate + (frame + 1) * sampleRate / kLineSampleRate) + 1;
}

void CodecStage::prepare (double sampleRate, int numChannels)
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    direct = std::abs (rate - kLineSampleRate) < 0.5;
    channels = juce::jlimit (0, kMaxChannels, numChannels);

    // Host samples per 8 kHz sample as a fraction: its denominator is the
    // number of phases the way down meets, its numerator those of the way up.
    const auto* table = kernelTable().data();
    const auto ratio = closestRatio (rate / kLineSampleRate, kMaxTableWeights / (2 * reachSamples (kLineSampleRate) + 1),
                                     std::max (1, kMaxTableWeights / (2 * reachSamples (rate) + 1)));
    kernelRate = kLineSampleRate * ratio.numerator / ratio.denominator;
    const auto downGain = 2.0 * kCutoffHz / kernelRate, upGain = 2.0 * kCutoffHz / kLineSampleRate;
    down.prepare (ratio.numerator, ratio.denominator, kReach * kernelRate, [&] (double offset)
                  { return (float) downGain * kernel (table, offset / kernelRate); });
    up.prepare (ratio.denominator, ratio.numerator, kReach * kLineSampleRate, [&] (double offset)
                { return (float) upGain * kernel (table, offset / kLineSampleRate); });

    // A run takes as many host samples as make at most a run of samples to
    // code due (at least one host sample's worth); the rings hold a run more
    // than the kernels reach over.
    runCapacity = std::max (kCodingRun, (int) std::ceil (kLineSampleRate / kernelRate) + 2);
    hostPerRun = std::max (1, (int) std::floor ((runCapacity - 2) * kernelRate / kLineSampleRate));
    const auto longest = latencySamples (telephony::Codec::gsm, rate);
    const auto hostRing = ringSizeFor (std::max (2 * reachSamples (rate) + 4, down.length()) + hostPerRun);
    const auto lineRing = ringSizeFor (std::max ((int) std::ceil (longest * kLineSampleRate / rate) + 2 * reachSamples (kLineSampleRate) + 4, up.length())
                                       + runCapacity);
    for (auto& c : perChannel)
    {
        for (size_t i = 0; i < c.coders.size(); ++i)
            c.coders[i].prepare ((telephony::Codec) i);
        makeRing (c.hostHistory, hostRing);
        makeRing (c.lineHistory, lineRing);
        c.coding.assign ((size_t) runCapacity, 0.0f);
    }
    restart();
}

void CodecStage::reset() noexcept { restart(); }

void CodecStage::setCodec (telephony::Codec codec) noexcept
{
    if (codec == current)
        return;
    current = codec;
    restart();
}

void CodecStage::restart() noexcept
{
    latency = latencySamples (current, rate);
    hostTaken = 0;
    lineProduced = 0;
    downAt = down.positionOf (0);
    nextDue = dueAfter (0);
    for (auto& c : perChannel)
    {
        c.coders[(size_t) current].reset();
        std::fill (c.hostHistory.begin(), c.hostHistory.end(), 0.0f);
        std::fill (c.lineHistory.begin(), c.lineHistory.end(), 0.0f);
    }
}

double CodecStage::dueAfter (juce::int64 lineIndex) const noexcept
{
    // The 8 kHz sample's time in host samples, and the kernel's reach past it.
    return (double) lineIndex / kLineSampleRate * kernelRate + kReach * kernelRate;
}

int CodecStage::processRun (const ChannelData& data, int numChannels, int start, int numSamples) noexcept
{
    std::array<const float*, kMaxChannels> windows {};
    std::array<float, kMaxChannels> values {};

    // The way down: every 8 kHz sample whose kernel the run's input covers.
    const auto end = std::min (numSamples, start + hostPerRun);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& ring = perChannel[(size_t) ch].hostHistory;
        const auto* input = data[(size_t) ch];
        for (auto i = start; i < end; ++i)
            write (ring, hostTaken + i, std::isfinite (input[i]) ? input[i] : 0.0f);
    }
    auto count = 0;
    for (const auto last = (double) (hostTaken + end - 1); nextDue < last && count < runCapacity; nextDue = dueAfter (lineProduced + count))
    {
        for (int ch = 0; ch < numChannels; ++ch)
            windows[(size_t) ch] = from (perChannel[(size_t) ch].hostHistory, downAt.sample + down.firstTap());
        down.apply (downAt.phase, windows.data(), values.data(), numChannels);
        for (int ch = 0; ch < numChannels; ++ch)
            perChannel[(size_t) ch].coding[(size_t) count] = values[(size_t) ch];
        ++count;
        down.advance (downAt);
    }

    // The codec, its frame delay taken out: what codes input sample n is kept as n.
    const auto frame = telephony::codecLatencySamples (current);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& c = perChannel[(size_t) ch];
        c.coders[(size_t) current].process (c.coding.data(), c.coding.data(), count);
        for (int k = 0; k < count; ++k)
            if (lineProduced + k >= frame)
                write (c.lineHistory, lineProduced + k - frame, c.coding[(size_t) k]);
    }
    lineProduced += count;

    // The way back, `latency` samples late, a group of outputs at a time; the
    // latency leaves room for it to read the run only now.
    std::array<PolyphaseGroups::Outputs, kMaxChannels> outputs {};
    for (auto i = start; i < end;)
    {
        const auto group = up.groupOf (hostTaken + i - latency);
        for (int ch = 0; ch < numChannels; ++ch)
            windows[(size_t) ch] = from (perChannel[(size_t) ch].lineHistory, group.firstInput);
        up.apply (group, windows.data(), outputs.data(), numChannels);
        const auto taken = std::min (group.size - group.lane, end - i);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (outputs[(size_t) ch].begin() + group.lane, taken, data[(size_t) ch] + i);
        i += taken;
    }
    return end;
}

void CodecStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min ((int) block.getNumChannels(), channels);
    if (current == telephony::Codec::none || numChannels <= 0)
        return;
    const auto numSamples = (int) block.getNumSamples();
    ChannelData data {};
    for (int ch = 0; ch < numChannels; ++ch)
        data[(size_t) ch] = block.getChannelPointer ((size_t) ch);

    if (direct)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            perChannel[(size_t) ch].coders[(size_t) current].process (data[(size_t) ch], data[(size_t) ch], numSamples);
    }
    else
    {
        // Samples before the start of the signal are silence: the rings hold
        // zeros wherever a kernel reaches back past it.
        for (int done = 0; done < numSamples;)
            done = processRun (data, numChannels, done, numSamples);
    }
    hostTaken += numSamples;
}
} // namespace velatone::dsp
