#include "codec_stage.h"

#include <cmath>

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
    inline float kernel (const float* table, double t) noexcept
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

    size_t ringSizeFor (int samples)
    {
        size_t size = 1;
        while (size < (size_t) samples)
            size <<= 1;
        return size;
    }

    inline float& at (std::vector<float>& ring, juce::int64 index) noexcept { return ring[(size_t) index & (ring.size() - 1)]; }
    inline float at (const std::vector<float>& ring, juce::int64 index) noexcept { return ring[(size_t) index & (ring.size() - 1)]; }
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
    kernelShape = kernelTable().data();
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    direct = std::abs (rate - kLineSampleRate) < 0.5;
    channels = juce::jlimit (0, kMaxChannels, numChannels);

    const auto longest = latencySamples (telephony::Codec::gsm, rate);
    for (auto& c : perChannel)
    {
        for (size_t i = 0; i < c.coders.size(); ++i)
            c.coders[i].prepare ((telephony::Codec) i);
        c.hostHistory.assign (ringSizeFor (2 * reachSamples (rate) + 4), 0.0f);
        c.lineHistory.assign (ringSizeFor ((int) std::ceil (longest * kLineSampleRate / rate) + 2 * reachSamples (kLineSampleRate) + 4), 0.0f);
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
    for (auto& c : perChannel)
    {
        c.coders[(size_t) current].reset();
        std::fill (c.hostHistory.begin(), c.hostHistory.end(), 0.0f);
        std::fill (c.lineHistory.begin(), c.lineHistory.end(), 0.0f);
    }
}

float CodecStage::downsampledAt (const Channel& c, juce::int64 lineIndex) const noexcept
{
    // The band-limited input at the time of 8 kHz sample `lineIndex`.
    const auto t = (double) lineIndex / kLineSampleRate;
    const auto centre = (juce::int64) std::floor (t * rate);
    const auto reach = reachSamples (rate);
    const auto gain = (float) (2.0 * kCutoffHz / rate);
    auto sum = 0.0f;
    for (auto k = std::max<juce::int64> (0, centre - reach); k <= centre + reach; ++k)
        sum += at (c.hostHistory, k) * kernel (kernelShape, t - (double) k / rate);
    return sum * gain;
}

float CodecStage::upsampledAt (const Channel& c, juce::int64 hostIndex) const noexcept
{
    // The codec's output at the time the host sample `hostIndex` stood
    // `latency` samples ago; the codec's own frame delay is taken out.
    const auto t = (double) (hostIndex - latency) / rate;
    if (t < -kReach)
        return 0.0f;
    const auto frame = telephony::codecLatencySamples (current);
    const auto centre = (juce::int64) std::floor (t * kLineSampleRate);
    const auto reach = reachSamples (kLineSampleRate);
    const auto gain = (float) (2.0 * kCutoffHz / kLineSampleRate);
    auto sum = 0.0f;
    for (auto j = std::max<juce::int64> (0, centre - reach); j <= centre + reach; ++j)
        sum += at (c.lineHistory, j + frame) * kernel (kernelShape, t - (double) j / kLineSampleRate);
    return sum * gain;
}

juce::int64 CodecStage::processChannel (Channel& c, float* samples, int numSamples) noexcept
{
    auto& coder = c.coders[(size_t) current];
    if (direct)
    {
        coder.process (samples, samples, numSamples);
        return lineProduced;
    }

    const auto reach = kReach * rate;
    auto lineIndex = lineProduced;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto hostIndex = hostTaken + i;
        at (c.hostHistory, hostIndex) = std::isfinite (samples[i]) ? samples[i] : 0.0f;

        // Code every 8 kHz sample whose kernel the input now covers.
        while ((double) lineIndex / kLineSampleRate * rate + reach < (double) hostIndex)
        {
            auto value = downsampledAt (c, lineIndex);
            coder.process (&value, &value, 1);
            at (c.lineHistory, lineIndex) = value;
            ++lineIndex;
        }
        samples[i] = upsampledAt (c, hostIndex);
    }
    return lineIndex;
}

void CodecStage::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (current == telephony::Codec::none || channels == 0)
        return;
    const auto numChannels = std::min ((int) block.getNumChannels(), channels);
    const auto numSamples = (int) block.getNumSamples();
    // Every channel starts from the same counters and moves them the same way.
    auto produced = lineProduced;
    for (int ch = 0; ch < numChannels; ++ch)
        produced = processChannel (perChannel[(size_t) ch], block.getChannelPointer ((size_t) ch), numSamples);
    if (numChannels > 0)
    {
        hostTaken += numSamples;
        lineProduced = produced;
    }
}
} // namespace velatone::dsp
