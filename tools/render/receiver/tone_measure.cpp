#include "tone_measure.h"

#include "goertzel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace velatone::render::receiver
{
namespace
{
    using dtmf_standard::kHighHz;
    using dtmf_standard::kLowHz;

    // Frequencies are measured away from the edges, on at most this much of the tone.
    constexpr double kEdgeMarginSeconds = 0.005;
    constexpr double kMaxMeasureSeconds = 0.2;
    constexpr size_t kMinMeasureSamples = 64;
    constexpr double kScanRangePct = 5.0;
    constexpr double kScanStepsPerBin = 4.0;
    constexpr double kNearPeak = 0.7; // -3 dB, twice the worst a Hann window loses between bins

    // The window's cosine is turned on from one sample to the next and taken
    // afresh this often, which keeps it far closer than a float's precision.
    constexpr size_t kFreshCosineEvery = 64;

    Window makeHannWindow (size_t length)
    {
        Window window { std::vector<float> (length), 0.0 };
        auto& w = window.weights;
        const auto step = 2.0 * std::numbers::pi / (double) length;
        const std::complex<double> turn = std::polar (1.0, step);
        // Each stretch from a fresh cosine to the next is turned on alone, so
        // all of them are turned at once: each turn waits on the one before
        // in its own stretch only.
        std::vector<std::complex<double>> phase ((length + kFreshCosineEvery - 1) / kFreshCosineEvery);
        for (size_t j = 0; j < kFreshCosineEvery; ++j)
            for (size_t stretch = 0, i = j; i < length; ++stretch, i += kFreshCosineEvery)
            {
                auto& p = phase[stretch];
                // Written out: std::complex's product checks every result for infinities.
                p = j == 0 ? std::polar (1.0, step * ((double) i + 0.5))
                           : std::complex<double> (p.real() * turn.real() - p.imag() * turn.imag(), p.real() * turn.imag() + p.imag() * turn.real());
                w[i] = (float) (0.5 - 0.5 * p.real());
            }
        for (const auto weight : w)
            window.sum += weight;
        return window;
    }

    // The tones of a recording are often of a few lengths, a sample or two apart.
    constexpr size_t kWindowsKept = 8;

    /** The Hann window of `length` samples: one of the last few that this
        thread worked out, or a new one in place of the oldest. It stays as it
        is until the thread's next call. */
    const Window& hannWindow (size_t length)
    {
        thread_local std::array<Window, kWindowsKept> kept;
        thread_local size_t oldest = 0;
        for (const auto& window : kept)
            if (window.weights.size() == length)
                return window;
        auto& window = kept[oldest];
        oldest = (oldest + 1) % kWindowsKept;
        window = makeHannWindow (length);
        return window;
    }

    /** Frequencies a quarter bin apart over ±5 % of a nominal one, and the levels read at them so far. */
    class Grid
    {
    public:
        Grid (double nominalHz, double bin)
            : nominal (nominalHz)
            , step (bin / kScanStepsPerBin)
            , steps ((int) std::ceil (nominalHz * kScanRangePct / 100.0 / step))
            , levels ((size_t) (2 * steps + 1), kUnread)
        {
        }

        double hz (size_t i) const { return nominal + ((int) i - steps) * step; }

        /** The points a bin apart, the nominal frequency among them. */
        std::vector<size_t> bins() const
        {
            std::vector<size_t> at;
            for (auto i = (size_t) steps % kStride; i < levels.size(); i += kStride)
                at.push_back (i);
            return at;
        }

        /** The points between the bins that came within kNearPeak of the best bin. */
        std::vector<size_t> besideBestBins() const
        {
            const auto at = bins();
            auto best = 0.0;
            for (const auto b : at)
                best = std::max (best, levels[b]);
            std::vector<bool> wanted (levels.size(), false);
            for (const auto b : at)
                if (levels[b] >= best * kNearPeak)
                    for (auto i = b >= kStride ? b - kStride + 1 : 0; i < std::min (levels.size(), b + kStride); ++i)
                        wanted[i] = i % kStride != (size_t) steps % kStride;
            std::vector<size_t> points;
            for (size_t i = 0; i < levels.size(); ++i)
                if (wanted[i])
                    points.push_back (i);
            return points;
        }

        /** The points between the nominal frequency's bin and its neighbours,
            where a key's tone is found far more often than anywhere else. */
        std::vector<size_t> besideNominal() const
        {
            std::vector<size_t> points;
            const auto nominalAt = (size_t) steps;
            for (auto i = nominalAt >= kStride ? nominalAt - kStride + 1 : 0; i < std::min (levels.size(), nominalAt + kStride); ++i)
                if (i != nominalAt)
                    points.push_back (i);
            return points;
        }

        bool isRead (size_t i) const { return levels[i] >= 0.0; }
        void forget (size_t i) { levels[i] = kUnread; }

        void set (size_t i, double level) { levels[i] = level; }

        /** The frequency and amplitude of the highest point read, moved to the
            top of a parabola through it and its neighbours. */
        std::pair<double, double> peak() const
        {
            const auto top = (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
            auto offset = 0.0;
            if (top > 0 && top + 1 < (int) levels.size())
            {
                // A parabola through the peak and its neighbours, in dB, finds the top between grid points.
                const auto db = [this] (int i)
                { return 20.0 * std::log10 (std::max (levels[(size_t) i], 1.0e-12)); };
                const auto a = db (top - 1), b = db (top), c = db (top + 1);
                const auto denominator = a - 2.0 * b + c;
                if (denominator < 0.0)
                    offset = 0.5 * (a - c) / denominator;
            }
            return { nominal + ((double) (top - steps) + offset) * step, levels[(size_t) top] };
        }

    private:
        static constexpr size_t kStride = (size_t) kScanStepsPerBin;
        static constexpr double kUnread = -1.0;

        double nominal, step;
        int steps;
        std::vector<double> levels;
    };

    /** The strongest component within ±5 % of each tone's nominal frequency,
        as its frequency and amplitude: the highest of the grid, found without
        reading all of it. Every bin is read first, then the quarter bins around
        each bin that came close to the best: a tone half a bin off reads only
        1.4 dB low through a Hann window, so the grid's peak lies beside one of
        those. Both tones' points are read in one pass of the filters. */
    std::array<std::pair<double, double>, 2> scanPeaks (const float* x, const Window& window, const std::array<double, 2>& nominal, double sampleRate)
    {
        const WindowedSamples windowed (x, window, sampleRate);
        const auto bin = sampleRate / (double) window.weights.size();
        std::array<Grid, 2> grids { Grid (nominal[0], bin), Grid (nominal[1], bin) };
        const auto read = [&] (const std::array<std::vector<size_t>, 2>& which)
        {
            std::vector<double> hz;
            hz.reserve (which[0].size() + which[1].size());
            for (size_t g = 0; g < 2; ++g)
                for (const auto i : which[g])
                    hz.push_back (grids[g].hz (i));
            const auto levels = windowed.amplitudes (hz);
            size_t k = 0;
            for (size_t g = 0; g < 2; ++g)
                for (const auto i : which[g])
                    grids[g].set (i, levels[k++]);
        };
        // Where one pass of the filters has room for them, the points beside
        // the nominal bins are read with the bins, ahead of knowing whether
        // they are wanted: the grid then forgets those that are not, and reads
        // only the wanted ones it lacks, so it ends up as if read in turn.
        std::array<std::vector<size_t>, 2> first { grids[0].bins(), grids[1].bins() };
        std::array<std::vector<size_t>, 2> ahead { grids[0].besideNominal(), grids[1].besideNominal() };
        if (first[0].size() + first[1].size() + ahead[0].size() + ahead[1].size() <= WindowedSamples::frequenciesAtOnce())
            for (size_t g = 0; g < 2; ++g)
                first[g].insert (first[g].end(), ahead[g].begin(), ahead[g].end());
        else
            ahead = {};
        read (first);

        std::array<std::vector<size_t>, 2> rest;
        for (size_t g = 0; g < 2; ++g)
        {
            const auto wanted = grids[g].besideBestBins();
            for (const auto i : ahead[g])
                if (std::find (wanted.begin(), wanted.end(), i) == wanted.end())
                    grids[g].forget (i);
            for (const auto i : wanted)
                if (! grids[g].isRead (i))
                    rest[g].push_back (i);
        }
        read (rest);
        return { grids[0].peak(), grids[1].peak() };
    }
} // namespace

DetectedTone measureTone (const float* samples, size_t numSamples, double sampleRate, int key, double start, double end,
                          const ReceiverLimits& limits)
{
    DetectedTone tone;
    tone.label = dtmf_standard::kLabels[(size_t) key];
    tone.startMs = start / sampleRate * 1000.0;
    tone.toneMs = (end - start) / sampleRate * 1000.0;

    auto first = start, last = end;
    const auto margin = std::min (kEdgeMarginSeconds * sampleRate, 0.1 * (last - first));
    first += margin;
    last -= margin;
    const auto maxLength = kMaxMeasureSeconds * sampleRate;
    if (last - first > maxLength)
    {
        const auto middle = 0.5 * (first + last);
        first = middle - 0.5 * maxLength;
        last = middle + 0.5 * maxLength;
    }

    const auto begin = (size_t) std::clamp (std::ceil (first), 0.0, (double) numSamples);
    const auto stop = std::max (begin, (size_t) std::clamp (std::floor (last), 0.0, (double) numSamples));
    const auto length = std::max (stop - begin, std::min (kMinMeasureSamples, numSamples - begin));
    const auto& window = hannWindow (length);

    const auto lowNominal = kLowHz[(size_t) (key / 4)];
    const auto highNominal = kHighHz[(size_t) (key % 4)];
    const auto [low, high] = scanPeaks (samples + begin, window, { lowNominal, highNominal }, sampleRate);
    const auto [lowHz, lowLevel] = low;
    const auto [highHz, highLevel] = high;

    tone.lowHz = lowHz;
    tone.highHz = highHz;
    tone.lowErrorPct = (lowHz - lowNominal) / lowNominal * 100.0;
    tone.highErrorPct = (highHz - highNominal) / highNominal * 100.0;
    tone.twistDb = 20.0 * std::log10 (std::max (highLevel, 1.0e-12) / std::max (lowLevel, 1.0e-12));

    const auto withinTolerance = [&limits] (double hz, double nominal)
    { return std::abs (hz - nominal) <= nominal * limits.frequencyTolerancePct / 100.0 + limits.frequencyToleranceHz; };

    char reason[128] = {};
    if (! withinTolerance (lowHz, lowNominal))
        std::snprintf (reason, sizeof (reason), "low tone %.1f Hz is %+.2f %% off %g Hz", lowHz, tone.lowErrorPct, lowNominal);
    else if (! withinTolerance (highHz, highNominal))
        std::snprintf (reason, sizeof (reason), "high tone %.1f Hz is %+.2f %% off %g Hz", highHz, tone.highErrorPct, highNominal);
    else if (tone.twistDb > limits.maxTwistDb || tone.twistDb < limits.minTwistDb)
        std::snprintf (reason, sizeof (reason), "twist %+.1f dB is outside %+g to %+g dB", tone.twistDb, limits.minTwistDb, limits.maxTwistDb);
    tone.rejection = reason;
    return tone;
}
} // namespace velatone::render::receiver
