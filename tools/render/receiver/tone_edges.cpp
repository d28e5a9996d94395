#include "tone_edges.h"

#include "dtmf_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

namespace velatone::render::receiver
{
namespace
{
    // Long enough to tell neighbouring low tones apart (73 Hz) through a Hann
    // window; the hop sets the resolution of the edges before interpolation.
    constexpr double kWindowSeconds = 0.030;
    constexpr double kHopSeconds = 0.001;
    constexpr size_t kMinWindow = 16;
    // A tone begins and ends where the window holds half of it: there its level is
    // half the steady level, whatever the window's shape.
    constexpr double kEdgeLevel = 0.5;
    // A dip that keeps more than this is no pause: a codec's wobble, or a break
    // too short to part a digit (the middle of a 10 ms break keeps 0.39).
    constexpr double kDipLevel = 0.35;

    using Complex = std::complex<double>;

    // A Hann window is a sum of three rectangular ones: its transform at a
    // frequency is half the rectangular window's there, less a quarter of the
    // rectangular window's one bin either side. A rectangular window's sum is
    // the difference of two running sums, which one resonator each keeps.
    constexpr size_t kTerms = 3;
    constexpr size_t kTones = 2;                    // the key's low tone, then its high tone
    constexpr size_t kResonators = kTones * kTerms; // each tone's three terms

    /** Written out: std::complex's product checks every result for infinities. */
    Complex times (Complex a, Complex b) { return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() }; }

    struct Resonator
    {
        double coeff = 0.0; // 2 cos(w), the Goertzel recursion's
        double cosine = 0.0, sine = 0.0;
        // The term's share of its tone's Hann sum, taken from the running sum
        // just before a frame's first sample and from the one at its last
        // (there turned back across the window, by exp(-j w N)).
        Complex atOpening, atClosing;
    };

    /** The squared amplitudes of a key's two tones in frames [from, to], up to
        a common factor, in one pass over their samples. */
    class SlidingHann
    {
    public:
        SlidingHann (const FrameGrid& frameGrid, double sampleRate, int key)
            : grid (frameGrid)
        {
            const auto binWidth = 2.0 * std::numbers::pi / (double) grid.window;
            const std::array<double, kTones> hz { dtmf_standard::kLowHz[(size_t) (key / 4)], dtmf_standard::kHighHz[(size_t) (key % 4)] };
            const auto halfBin = std::polar (1.0, 0.5 * binWidth);
            const std::array<Complex, kTerms> hannTerms { -0.25 * std::conj (halfBin), 0.5, -0.25 * halfBin };
            for (size_t tone = 0; tone < kTones; ++tone)
                for (size_t term = 0; term < kTerms; ++term)
                {
                    const auto w = 2.0 * std::numbers::pi * hz[tone] / sampleRate + ((double) term - 1.0) * binWidth;
                    auto& r = resonators[tone * kTerms + term];
                    r.cosine = std::cos (w);
                    r.sine = std::sin (w);
                    r.coeff = 2.0 * r.cosine;
                    r.atOpening = hannTerms[term];
                    r.atClosing = times (hannTerms[term], std::polar (1.0, -w * (double) grid.window));
                }
        }

        /** Fills `low` and `high` with each frame's squared amplitude, frame `from` first. */
        void run (const float* samples, size_t numSamples, size_t from, size_t to, std::vector<double>& low, std::vector<double>& high)
        {
            const auto count = to - from + 1;
            low.assign (count, 0.0);
            high.assign (count, 0.0);

            // Frame k covers samples [k hop - window/2, k hop - window/2 + window),
            // the signal padded with silence.
            const auto firstSample = [this] (size_t k)
            { return (long long) (k * grid.hop) - (long long) (grid.window / 2); };
            const auto before = [&] (size_t k)
            { return firstSample (k) - 1; };
            const auto lastOf = [&] (size_t k)
            { return firstSample (k) + (long long) grid.window - 1; };

            // Each tone's sum before a frame's first sample, kept until its last sample is in.
            const auto ringSize = grid.window / grid.hop + 2;
            std::vector<std::array<Complex, kTones>> opening (ringSize);
            opening[from % ringSize] = {}; // nothing before the first frame: the sums start there

            auto position = firstSample (from);
            auto nextOpening = from + 1, nextClosing = from;
            while (nextClosing <= to)
            {
                const auto closingAt = lastOf (nextClosing);
                const auto event = nextOpening <= to ? std::min (before (nextOpening), closingAt) : closingAt;
                for (; position <= event && position < 0; ++position)
                    feed (0.0);
                for (const auto inside = std::min (event + 1, (long long) numSamples); position < inside; ++position)
                    feed ((double) samples[(size_t) position]);
                for (; position <= event; ++position)
                    feed (0.0);

                if (nextOpening <= to && event == before (nextOpening))
                    opening[nextOpening++ % ringSize] = weighted (&Resonator::atOpening);
                if (event == closingAt)
                {
                    const auto closing = weighted (&Resonator::atClosing);
                    const auto& opened = opening[nextClosing % ringSize];
                    low[nextClosing - from] = std::norm (closing[0] - opened[0]);
                    high[nextClosing - from] = std::norm (closing[1] - opened[1]);
                    ++nextClosing;
                }
            }
        }

    private:
        void feed (double x)
        {
            for (size_t r = 0; r < kResonators; ++r)
            {
                const auto s0 = (x - s2[r]) + resonators[r].coeff * s1[r];
                s2[r] = s1[r];
                s1[r] = s0;
            }
        }

        /** Each tone's three running sums of the samples so far, sum of x[k] exp(j w (n - k))
            to the latest sample n, weighted by `weight` and added up. */
        std::array<Complex, kTones> weighted (Complex Resonator::*weight) const
        {
            std::array<Complex, kTones> sum {};
            for (size_t r = 0; r < kResonators; ++r)
            {
                const Complex y { s1[r] - resonators[r].cosine * s2[r], resonators[r].sine * s2[r] };
                sum[r / kTerms] += times (resonators[r].*weight, y);
            }
            return sum;
        }

        const FrameGrid& grid;
        std::array<Resonator, kResonators> resonators {};
        std::array<double, kResonators> s1 {}, s2 {};
    };
} // namespace

FrameGrid::FrameGrid (double sampleRate, size_t numSamples)
    : window (std::max (kMinWindow, (size_t) std::lround (kWindowSeconds * sampleRate)))
    , hop (std::max<size_t> (1, (size_t) std::lround (kHopSeconds * sampleRate)))
    , frames (numSamples / hop + 1)
{
}

size_t FrameGrid::frameAt (double sample) const
{
    return (size_t) std::clamp (std::round (sample / (double) hop), 0.0, (double) (frames - 1));
}

std::vector<ToneSpan> findToneSpans (const float* samples, size_t numSamples, double sampleRate, const FrameGrid& grid, int key,
                                     size_t fromFrame, size_t toFrame, size_t peakFrom, size_t peakTo)
{
    std::vector<ToneSpan> spans;
    if (fromFrame > toFrame || peakFrom < fromFrame || peakTo > toFrame || peakFrom > peakTo)
        return spans;

    std::vector<double> low, high;
    SlidingHann (grid, sampleRate, key).run (samples, numSamples, fromFrame, toFrame, low, high);
    for (auto* levels : { &low, &high })
        for (auto& l : *levels)
            l = std::sqrt (l);

    const auto lowPeak = *std::max_element (low.begin() + (long) (peakFrom - fromFrame), low.begin() + (long) (peakTo - fromFrame) + 1);
    const auto highPeak = *std::max_element (high.begin() + (long) (peakFrom - fromFrame), high.begin() + (long) (peakTo - fromFrame) + 1);
    if (! (lowPeak > 0.0) || ! (highPeak > 0.0))
        return spans;

    const auto hop = (double) grid.hop;
    const auto presence = [&] (size_t f)
    { return 0.5 * (low[f - fromFrame] / lowPeak + high[f - fromFrame] / highPeak); };
    const auto crossing = [&] (size_t before)
    {
        const auto p0 = presence (before), p1 = presence (before + 1);
        return ((double) before + (kEdgeLevel - p0) / (p1 - p0)) * hop;
    };

    // The stretches at half the peak or more, each with the lowest presence
    // in the dip before it.
    struct Steady
    {
        double start, end, dipBefore;
    };
    std::vector<Steady> steadies;
    std::optional<double> start;
    auto lowest = 0.0;
    for (auto f = fromFrame; f <= toFrame; ++f)
    {
        const auto p = presence (f);
        const auto on = p >= kEdgeLevel;
        if (on && ! start)
            start = f == fromFrame ? (double) f * hop : crossing (f - 1);
        if (! on && start)
        {
            steadies.push_back ({ *start, crossing (f - 1), lowest });
            start.reset();
            lowest = p;
        }
        lowest = std::min (lowest, p);
    }
    if (start)
        steadies.push_back ({ *start, (double) toFrame * hop, lowest });

    for (size_t i = 0; i < steadies.size(); ++i)
    {
        const auto& steady = steadies[i];
        if (i > 0 && steady.dipBefore > kDipLevel)
        {
            auto& span = spans.back();
            span.end = steady.end;
            if (steady.end - steady.start > span.steadyEnd - span.steadyStart)
                span.steadyStart = steady.start, span.steadyEnd = steady.end;
        }
        else
        {
            spans.push_back ({ steady.start, steady.end, steady.start, steady.end });
        }
    }
    return spans;
}
} // namespace velatone::render::receiver
