#include "dtmf_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velatone::render
{
namespace
{
    using dtmf_standard::kHighHz;
    using dtmf_standard::kLowHz;

    constexpr int kNumTones = 8; // four low, then four high
    // Long enough to tell neighbouring low tones apart (73 Hz) through a Hann
    // window; the hop sets the resolution of the edges before interpolation.
    constexpr double kWindowSeconds = 0.030;
    constexpr double kHopSeconds = 0.001;
    // The strongest tone of a group must stand this far above the group's next one.
    constexpr double kDominanceRatio = 2.0;
    // The tone pair must carry this share of a frame's power; the rest is noise,
    // distortion or a signal that is no DTMF at all.
    constexpr double kMinTonePowerShare = 0.4;
    // A tone begins and ends where the window holds half of it: there its level is
    // half the steady level, whatever the window's shape.
    constexpr double kEdgeLevel = 0.5;
    // Frequencies are measured away from the edges, on at most this much of the tone.
    constexpr double kEdgeMarginSeconds = 0.005;
    constexpr double kMaxMeasureSeconds = 0.2;
    constexpr int kMinMeasureSamples = 64;
    constexpr double kScanRangePct = 5.0;
    constexpr double kScanStepsPerBin = 4.0;

    double nominalHz (int tone) { return tone < 4 ? kLowHz[(size_t) tone] : kHighHz[(size_t) (tone - 4)]; }

    std::vector<float> hannWindow (size_t length)
    {
        std::vector<float> w (length);
        for (size_t i = 0; i < length; ++i)
            w[i] = (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * ((double) i + 0.5) / (double) length));
        return w;
    }

    /** Amplitude of the component at `hz` in the windowed samples, by the Goertzel
        algorithm; a sine of amplitude a centred on `hz` reads a. */
    double windowedAmplitude (const float* x, const std::vector<float>& window, double windowSum, double hz, double sampleRate)
    {
        const auto coeff = 2.0 * std::cos (2.0 * std::numbers::pi * hz / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < window.size(); ++i)
        {
            const auto s0 = (double) (x[i] * window[i]) + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const auto power = std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2);
        return 2.0 * std::sqrt (power) / windowSum;
    }

    struct Frame
    {
        std::array<double, kNumTones> amplitude {};
        double meanSquare = 0.0;
    };

    /** The key whose tone pair dominates the frame, or -1. */
    int frameKey (const Frame& f, double minAmplitude)
    {
        auto strongest = [&f] (int first, double& best, double& second)
        {
            auto index = first;
            best = second = 0.0;
            for (int t = first; t < first + 4; ++t)
            {
                const auto a = f.amplitude[(size_t) t];
                if (a > best)
                {
                    second = best;
                    best = a;
                    index = t;
                }
                else if (a > second)
                {
                    second = a;
                }
            }
            return index;
        };

        double low = 0.0, lowNext = 0.0, high = 0.0, highNext = 0.0;
        const auto row = strongest (0, low, lowNext);
        const auto column = strongest (4, high, highNext) - 4;

        if (low < minAmplitude || high < minAmplitude)
            return -1;
        if (low < kDominanceRatio * lowNext || high < kDominanceRatio * highNext)
            return -1;
        if ((low * low + high * high) * 0.5 < kMinTonePowerShare * f.meanSquare)
            return -1;
        return row * 4 + column;
    }

    struct Segment
    {
        int key = -1;
        double start = 0.0, end = 0.0; // samples
    };

    struct Measured
    {
        Segment segment;
        DetectedTone tone;
    };

    /** The frequency and amplitude of the strongest component within ±5 % of `nominal`. */
    std::pair<double, double> scanPeak (const float* x, const std::vector<float>& window, double windowSum,
                                        double nominal, double sampleRate)
    {
        const auto bin = sampleRate / (double) window.size();
        const auto step = bin / kScanStepsPerBin;
        const auto range = nominal * kScanRangePct / 100.0;
        const auto steps = (int) std::ceil (range / step);

        std::vector<double> levels;
        for (int i = -steps; i <= steps; ++i)
            levels.push_back (windowedAmplitude (x, window, windowSum, nominal + i * step, sampleRate));

        const auto peak = (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
        auto offset = 0.0;
        if (peak > 0 && peak + 1 < (int) levels.size())
        {
            // A parabola through the peak and its neighbours, in dB, finds the top between grid points.
            const auto db = [&levels] (int i)
            { return 20.0 * std::log10 (std::max (levels[(size_t) i], 1.0e-12)); };
            const auto a = db (peak - 1), b = db (peak), c = db (peak + 1);
            const auto denominator = a - 2.0 * b + c;
            if (denominator < 0.0)
                offset = 0.5 * (a - c) / denominator;
        }
        return { nominal + ((double) (peak - steps) + offset) * step, levels[(size_t) peak] };
    }

    DetectedTone measure (const float* samples, size_t numSamples, double sampleRate, const Segment& s,
                          const ReceiverLimits& limits)
    {
        DetectedTone tone;
        tone.label = dtmf_standard::kLabels[(size_t) s.key];
        tone.startMs = s.start / sampleRate * 1000.0;
        tone.toneMs = (s.end - s.start) / sampleRate * 1000.0;

        auto first = s.start, last = s.end;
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
        const auto end = std::max (begin, (size_t) std::clamp (std::floor (last), 0.0, (double) numSamples));
        const auto length = std::max (end - begin, (size_t) std::min<size_t> (kMinMeasureSamples, numSamples - begin));
        const auto window = hannWindow (length);
        double windowSum = 0.0;
        for (const auto w : window)
            windowSum += w;

        const auto lowNominal = kLowHz[(size_t) (s.key / 4)];
        const auto highNominal = kHighHz[(size_t) (s.key % 4)];
        const auto [lowHz, lowLevel] = scanPeak (samples + begin, window, windowSum, lowNominal, sampleRate);
        const auto [highHz, highLevel] = scanPeak (samples + begin, window, windowSum, highNominal, sampleRate);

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

    /** Splits the frames around a run of one key into the stretches where that key's
        tones stand at half their peak level or more, with interpolated edges. */
    void findSegments (const std::vector<Frame>& frames, int key, int firstFrame, int lastFrame, int reach, double hop,
                       std::vector<Segment>& out)
    {
        const auto low = (size_t) (key / 4), high = (size_t) (4 + key % 4);
        double lowPeak = 0.0, highPeak = 0.0;
        for (auto f = firstFrame; f <= lastFrame; ++f)
        {
            lowPeak = std::max (lowPeak, frames[(size_t) f].amplitude[low]);
            highPeak = std::max (highPeak, frames[(size_t) f].amplitude[high]);
        }
        if (lowPeak <= 0.0 || highPeak <= 0.0)
            return;

        const auto presence = [&] (int f)
        { return 0.5 * (frames[(size_t) f].amplitude[low] / lowPeak + frames[(size_t) f].amplitude[high] / highPeak); };
        const auto crossing = [&] (int before)
        {
            const auto p0 = presence (before), p1 = presence (before + 1);
            return ((double) before + (kEdgeLevel - p0) / (p1 - p0)) * hop;
        };

        const auto from = std::max (0, firstFrame - reach);
        const auto to = std::min ((int) frames.size() - 1, lastFrame + reach);
        std::optional<double> start;
        for (auto f = from; f <= to; ++f)
        {
            const auto on = presence (f) >= kEdgeLevel;
            if (on && ! start)
                start = f == from ? (double) f * hop : crossing (f - 1);
            if (! on && start)
            {
                out.push_back ({ key, *start, crossing (f - 1) });
                start.reset();
            }
        }
        if (start)
            out.push_back ({ key, *start, (double) to * hop });
    }
} // namespace

std::optional<ReceiverProfile> findReceiverProfile (std::string_view name)
{
    for (const auto& p : kReceiverProfiles)
        if (p.name == name)
            return p;
    return std::nullopt;
}

std::string DetectionResult::labels() const
{
    std::string text;
    for (const auto& d : digits)
        text += d.label;
    return text;
}

DetectionResult detectDtmf (const float* samples, size_t numSamples, double sampleRate, const ReceiverProfile& profile,
                            const ReceiverLimits& limits)
{
    DetectionResult result;
    if (numSamples == 0 || ! (sampleRate > 0.0))
        return result;

    const auto windowLength = std::max<size_t> (16, (size_t) std::lround (kWindowSeconds * sampleRate));
    const auto hop = std::max<size_t> (1, (size_t) std::lround (kHopSeconds * sampleRate));
    const auto window = hannWindow (windowLength);
    double windowSum = 0.0, windowPower = 0.0;
    for (const auto w : window)
    {
        windowSum += w;
        windowPower += (double) w * w;
    }

    // Frame k is centred on sample k * hop; the signal is taken as padded with
    // silence, so that a tone at the very start or end is seen whole. Only the
    // frames that reach past an end are copied, into a window of their own:
    // a copy of the whole render would double what --verify holds.
    const auto halfWindow = windowLength / 2;
    std::vector<float> edgeFrame (windowLength);
    const auto frameSamples = [&] (size_t k) -> const float*
    {
        const auto centre = k * hop;
        if (centre >= halfWindow && centre - halfWindow + windowLength <= numSamples)
            return samples + (centre - halfWindow);
        std::fill (edgeFrame.begin(), edgeFrame.end(), 0.0f);
        for (size_t i = 0; i < windowLength; ++i)
            if (const auto at = centre + i; at >= halfWindow && at - halfWindow < numSamples)
                edgeFrame[i] = samples[at - halfWindow];
        return edgeFrame.data();
    };

    const auto numFrames = numSamples / hop + 1;
    std::vector<Frame> frames (numFrames);
    std::vector<int> keys (numFrames, -1);
    const auto minAmplitude = std::pow (10.0, limits.minToneLevelDb / 20.0);

    for (size_t k = 0; k < numFrames; ++k)
    {
        const auto* x = frameSamples (k);
        auto& frame = frames[k];
        double sum = 0.0;
        for (size_t i = 0; i < windowLength; ++i)
        {
            const auto v = (double) (x[i] * window[i]);
            sum += v * v;
        }
        frame.meanSquare = sum / windowPower;
        for (int t = 0; t < kNumTones; ++t)
            frame.amplitude[(size_t) t] = windowedAmplitude (x, window, windowSum, nominalHz (t), sampleRate);
        keys[k] = frameKey (frame, minAmplitude);
    }

    // Runs of frames that hear one key; runs of the same key close enough to share
    // a window are looked at together, so that a dip between them is measured.
    const auto reach = (int) (windowLength / hop) + 2;
    std::vector<Segment> segments;
    for (size_t k = 0; k < numFrames;)
    {
        if (keys[k] < 0)
        {
            ++k;
            continue;
        }
        const auto key = keys[k];
        auto last = k;
        for (auto j = k + 1; j < numFrames && (int) (j - last) <= reach; ++j)
        {
            if (keys[j] == key)
                last = j;
            else if (keys[j] >= 0)
                break;
        }
        findSegments (frames, key, (int) k, (int) last, reach, (double) hop, segments);
        k = last + 1;
    }

    std::sort (segments.begin(), segments.end(), [] (const Segment& a, const Segment& b)
               { return a.start < b.start; });

    // Tones with a wrong frequency or twist are no tones to the receiver: silence.
    std::vector<Measured> heard;
    for (const auto& s : segments)
    {
        if (! heard.empty() && heard.back().segment.key == s.key && s.start < heard.back().segment.end)
            continue; // the same tone found from two runs
        auto tone = measure (samples, numSamples, sampleRate, s, limits);
        if (! tone.rejection.empty())
            result.rejected.push_back (tone);
        else
            heard.push_back ({ s, tone });
    }

    // A pause shorter than the profile's minimum does not part two tones of one key.
    const auto minPause = profile.minPauseMs / 1000.0 * sampleRate;
    std::vector<Measured> tones;
    for (const auto& h : heard)
    {
        if (! tones.empty() && tones.back().segment.key == h.segment.key && h.segment.start - tones.back().segment.end < minPause)
        {
            auto& joined = tones.back();
            if (h.tone.toneMs > joined.tone.toneMs)
            {
                const auto startMs = joined.tone.startMs;
                joined.tone = h.tone;
                joined.tone.startMs = startMs;
            }
            joined.segment.end = h.segment.end;
            joined.tone.toneMs = (joined.segment.end - joined.segment.start) / sampleRate * 1000.0;
            continue;
        }
        tones.push_back (h);
    }

    std::optional<double> lastDigitEnd;
    std::vector<double> digitEnds;
    for (auto& t : tones)
    {
        char reason[128] = {};
        if (t.tone.toneMs < profile.minToneMs)
            std::snprintf (reason, sizeof (reason), "tone %.1f ms is shorter than %g ms", t.tone.toneMs, profile.minToneMs);
        else if (lastDigitEnd && t.segment.start - *lastDigitEnd < minPause)
            std::snprintf (reason, sizeof (reason), "pause %.1f ms before it is shorter than %g ms",
                           (t.segment.start - *lastDigitEnd) / sampleRate * 1000.0, profile.minPauseMs);

        t.tone.rejection = reason;
        if (! t.tone.rejection.empty())
        {
            result.rejected.push_back (t.tone);
            continue;
        }
        result.digits.push_back (t.tone);
        digitEnds.push_back (t.segment.end);
        lastDigitEnd = t.segment.end;
    }

    for (size_t i = 0; i < result.digits.size(); ++i)
    {
        const auto nextStart = i + 1 < result.digits.size() ? result.digits[i + 1].startMs / 1000.0 * sampleRate : (double) numSamples;
        result.digits[i].gapMs = std::max (0.0, nextStart - digitEnds[i]) / sampleRate * 1000.0;
    }

    std::sort (result.rejected.begin(), result.rejected.end(),
               [] (const DetectedTone& a, const DetectedTone& b)
               { return a.startMs < b.startMs; });
    return result;
}
} // namespace velatone::render
