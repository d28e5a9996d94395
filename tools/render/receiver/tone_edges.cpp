#include "tone_edges.h"

#include "sliding_hann.h"

#include <algorithm>
#include <array>
#include <cmath>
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

    /** The spans where a search's levels stand at half their peak or more. */
    std::vector<ToneSpan> spansOf (const FrameLevels& levels, const FrameGrid& grid, const SpanSearch& search)
    {
        std::vector<ToneSpan> spans;
        const auto& low = levels.low;
        const auto& high = levels.high;

        const auto fromFrame = search.fromFrame, toFrame = search.toFrame;
        const auto peakIn = [&] (const std::vector<double>& amplitudes)
        { return *std::max_element (amplitudes.begin() + (long) (search.peakFrom - fromFrame), amplitudes.begin() + (long) (search.peakTo - fromFrame) + 1); };
        const auto lowPeak = peakIn (low), highPeak = peakIn (high);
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

std::vector<std::vector<ToneSpan>> findToneSpans (const float* samples, size_t numSamples, double sampleRate, const FrameGrid& grid,
                                                  const std::vector<SpanSearch>& searches)
{
    std::vector<size_t> valid;
    for (size_t i = 0; i < searches.size(); ++i)
    {
        const auto& s = searches[i];
        if (s.key >= 0 && s.key < 16 && s.fromFrame <= s.toFrame && s.peakFrom >= s.fromFrame && s.peakTo <= s.toFrame && s.peakFrom <= s.peakTo)
            valid.push_back (i);
    }

    std::vector<std::vector<ToneSpan>> spans (searches.size());
    SlidingHann hann (grid, sampleRate);
    const auto atOnce = SlidingHann::searchesAtOnce();
    std::vector<const SpanSearch*> together;
    for (size_t first = 0; first < valid.size(); first += atOnce)
    {
        together.clear();
        for (auto i = first; i < std::min (valid.size(), first + atOnce); ++i)
            together.push_back (&searches[valid[i]]);
        const auto levels = hann.levels (samples, numSamples, together);
        for (size_t i = 0; i < together.size(); ++i)
            spans[valid[first + i]] = spansOf (levels[i], grid, *together[i]);
    }
    return spans;
}
} // namespace velatone::render::receiver
