#include "mf_detector.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velatone::render
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kWindowMs = 20.0;
    constexpr double kHopMs = 5.0;
    // A click starts where the line first passes a tenth of the loudest click,
    // at least this long after the click before it has died away.
    constexpr double kClickThreshold = 0.1;
    constexpr double kClickQuietMs = 8.0;
    // A signal's frequencies are measured from this far inside each of its
    // edges, where the envelope has settled, when that leaves this much.
    constexpr double kEdgeMarginMs = 2.0;
    constexpr double kShortestMiddleMs = 8.0;

    double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

    /** The frequencies of every signal of the system, each once, in ascending order. */
    std::vector<double> frequencySet (signalling::System system)
    {
        std::vector<double> set;
        for (const auto& signal : signalling::tableOf (system).keys)
            for (const auto hz : { signal.lowHz, signal.highHz })
                if (hz > 0.0 && std::find (set.begin(), set.end(), hz) == set.end())
                    set.push_back (hz);
        std::sort (set.begin(), set.end());
        return set;
    }

    /** Each frequency's amplitude (a sine of amplitude A reads A) in the Hann
        window of `length` samples from `x`. */
    std::vector<double> amplitudes (const float* x, int length, const std::vector<double>& set, double rate)
    {
        std::vector<double> out;
        for (const auto hz : set)
        {
            const auto coeff = 2.0 * std::cos (2.0 * kPi * hz / rate);
            double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const auto w = 0.5 - 0.5 * std::cos (2.0 * kPi * i / length);
                windowSum += w;
                const auto s0 = w * x[i] + coeff * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            out.push_back (2.0 * std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / windowSum);
        }
        return out;
    }

    /** The magnitude at `hz` of the Hann-windowed `length` samples from `x`. */
    double magnitudeAt (const float* x, int length, double hz, double rate)
    {
        const auto coeff = 2.0 * std::cos (2.0 * kPi * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * kPi * i / length);
            const auto s0 = w * x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
    }

    // A tone's frequency is sought this close to its nominal one, as a share of
    // the way to the nearest other frequency of the set, on a grid this fine,
    // then between the grid's points by a parabola through the three highest.
    constexpr double kSearchShareOfSpacing = 0.45;
    constexpr double kSearchStepHz = 1.0;

    /** The frequency of the strongest component near `nominal` in the
        `length` samples from `x`: a tone's, where one sounds there. */
    double measuredFrequency (const float* x, int length, double nominal, const std::vector<double>& set, double rate)
    {
        auto spacing = nominal;
        for (auto hz : set)
            if (std::abs (hz - nominal) > kSearchStepHz)
                spacing = std::min (spacing, std::abs (hz - nominal));
        const auto steps = (int) (kSearchShareOfSpacing * spacing / kSearchStepHz);
        std::vector<double> magnitudes;
        for (int i = -steps; i <= steps; ++i)
            magnitudes.push_back (magnitudeAt (x, length, nominal + i * kSearchStepHz, rate));
        const auto peak = (size_t) std::distance (magnitudes.begin(), std::max_element (magnitudes.begin(), magnitudes.end()));
        auto shift = 0.0;
        if (peak > 0 && peak + 1 < magnitudes.size())
        {
            const auto a = magnitudes[peak - 1], b = magnitudes[peak], c = magnitudes[peak + 1];
            const auto curve = a - 2.0 * b + c;
            shift = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
        }
        return nominal + ((double) peak - steps + shift) * kSearchStepHz;
    }

    size_t indexIn (const std::vector<double>& set, double hz)
    {
        return (size_t) std::distance (set.begin(), std::find (set.begin(), set.end(), hz));
    }

    struct Frame
    {
        int key = -1; // the key whose signal the window holds, or -1
        double low = 0.0, high = 0.0;
    };

    Frame classify (signalling::System system, const std::vector<double>& set, const std::vector<double>& amp, double minAmplitude,
                    const SignalReceiverLimits& limits)
    {
        const auto indexOf = [&] (double hz)
        { return (size_t) std::distance (set.begin(), std::find (set.begin(), set.end(), hz)); };
        for (int k = 0; k < signalling::kNumKeys; ++k)
        {
            const auto& signal = signalling::signalOf (system, k);
            if (! signal.sounds())
                continue;
            const auto lowIndex = indexOf (signal.lowHz);
            const auto highIndex = signal.isPair() ? indexOf (signal.highHz) : lowIndex;
            const auto low = amp[lowIndex], high = amp[highIndex];
            const auto weaker = std::min (low, high);
            if (weaker < minAmplitude || std::abs (toDb (high / low)) > limits.maxTwistDb)
                continue;
            auto clear = true;
            for (size_t i = 0; i < set.size() && clear; ++i)
                if (i != lowIndex && i != highIndex)
                    clear = toDb (weaker / std::max (amp[i], 1.0e-12)) >= limits.otherToneMarginDb;
            if (clear)
                return { k, low, high };
        }
        return {};
    }
} // namespace

std::string SignalDetection::keys() const
{
    std::string text;
    for (const auto& s : signals)
        text += s.key;
    return text;
}

SignalDetection detectToneSignals (signalling::System system, const float* samples, size_t numSamples, double sampleRate, double fullScaleDbm0,
                                   const SignalReceiverLimits& limits)
{
    SignalDetection result;
    const auto set = frequencySet (system);
    const auto window = (int) std::lround (kWindowMs * 0.001 * sampleRate);
    const auto hop = std::max (1, (int) std::lround (kHopMs * 0.001 * sampleRate));
    if (set.empty() || window < 2 || numSamples < (size_t) window)
        return result;

    const auto minAmplitude = std::pow (10.0, (limits.minLevelDbm0 - fullScaleDbm0) / 20.0);
    const auto levelOf = [fullScaleDbm0] (double amplitude)
    { return toDb (amplitude) + fullScaleDbm0; };
    const auto msOf = [sampleRate] (double sample)
    { return sample * 1000.0 / sampleRate; };

    std::vector<Frame> frames;
    std::vector<std::vector<double>> frameAmplitudes;
    for (size_t start = 0; start + (size_t) window <= numSamples; start += (size_t) hop)
    {
        frameAmplitudes.push_back (amplitudes (samples + start, window, set, sampleRate));
        frames.push_back (classify (system, set, frameAmplitudes.back(), minAmplitude, limits));
    }

    // A Hann window centred on a tone's edge holds half of its weight in the
    // tone: each edge is where the signal's weaker tone passes half its peak,
    // between the centres of two windows.
    const auto edgeOf = [&] (int key, size_t inside, bool rising, double peak) -> double
    {
        const auto& signal = signalling::signalOf (system, key);
        const auto indexOf = [&] (double hz)
        { return (size_t) std::distance (set.begin(), std::find (set.begin(), set.end(), hz)); };
        const auto lowIndex = indexOf (signal.lowHz), highIndex = signal.isPair() ? indexOf (signal.highHz) : lowIndex;
        const auto level = [&] (size_t f)
        { return std::min (frameAmplitudes[f][lowIndex], frameAmplitudes[f][highIndex]); };
        const auto centre = [&] (size_t f)
        { return (double) f * hop + window / 2.0; };
        // From the run's first (or last) window at half the peak, out to the
        // last window that still is: the run may start where the window first
        // caught the tone, or after a neighbour's tail kept it from counting.
        auto f = inside;
        while (level (f) < 0.5 * peak && (rising ? f + 1 < frames.size() : f > 0))
            f = rising ? f + 1 : f - 1;
        while (rising ? f > 0 && level (f - 1) >= 0.5 * peak : f + 1 < frames.size() && level (f + 1) >= 0.5 * peak)
            f = rising ? f - 1 : f + 1;
        const auto outside = rising ? (f > 0 ? f - 1 : f) : (f + 1 < frames.size() ? f + 1 : f);
        // A tone that sounds at the audio's very edge began (or ends) there.
        if (outside == f)
            return rising ? 0.0 : (double) numSamples;
        const auto share = (level (f) - 0.5 * peak) / std::max (level (f) - level (outside), 1.0e-12);
        return centre (f) + (rising ? -share : share) * hop;
    };

    // Runs of one key, bridged over pauses too short to end a signal: a
    // pause of the shortest length leaves this many windows wholly in it.
    struct Run
    {
        int key;
        size_t first, end; // its windows
        double peakLow, peakHigh, start, stop;
    };
    std::vector<Run> runs;
    const auto maxBridge = std::max (1, (int) std::lround ((limits.minPauseMs - kWindowMs) / kHopMs) + 1);
    for (size_t i = 0; i < frames.size();)
    {
        if (frames[i].key < 0)
        {
            ++i;
            continue;
        }
        const auto key = frames[i].key;
        const auto& signal = signalling::signalOf (system, key);
        const auto lowIndex = indexIn (set, signal.lowHz), highIndex = signal.isPair() ? indexIn (set, signal.highHz) : lowIndex;
        Run run { key, i, i, 0.0, 0.0, 0.0, 0.0 };
        // A window where both tones still sound at half their peak or more
        // is no pause, whatever else the line did to it (a codec's wobble in
        // twist or a neighbour's leakage): it keeps the signal whole.
        const auto stillSounding = [&] (size_t f)
        { return frameAmplitudes[f][lowIndex] >= 0.5 * run.peakLow && frameAmplitudes[f][highIndex] >= 0.5 * run.peakHigh; };
        for (auto j = i, quiet = (size_t) 0; j < frames.size(); ++j)
        {
            if (frames[j].key == key)
            {
                run.end = j + 1;
                quiet = 0;
                run.peakLow = std::max (run.peakLow, frames[j].low);
                run.peakHigh = std::max (run.peakHigh, frames[j].high);
            }
            else if (frames[j].key >= 0 || (! stillSounding (j) && (int) ++quiet > maxBridge))
            {
                break;
            }
        }
        const auto peak = signal.isPair() ? std::min (run.peakLow, run.peakHigh) : run.peakLow;
        run.start = edgeOf (key, run.first, true, peak);
        run.stop = edgeOf (key, run.end - 1, false, peak);
        // A dip of the line (a codec's lost frame) that the windows saw as a
        // pause is one by its measured length only: shorter, it bridges.
        if (! runs.empty() && runs.back().key == key && msOf (run.start - runs.back().stop) < limits.minPauseMs)
        {
            auto& last = runs.back();
            last.end = run.end;
            last.stop = run.stop;
            last.peakLow = std::max (last.peakLow, run.peakLow);
            last.peakHigh = std::max (last.peakHigh, run.peakHigh);
        }
        else
            runs.push_back (run);
        i = run.end;
    }

    for (const auto& [key, first, end, peakLow, peakHigh, start, stop] : runs)
    {
        const auto& signal = signalling::signalOf (system, key);
        // The frequencies over the tone's middle, clear of its edges' spread
        // of energy; a tone too short to have a middle is measured whole.
        // The whole middle, dips and all: a codec's frame that moved a tone
        // for a while weighs as little as it lasted.
        const auto edgeMargin = kEdgeMarginMs * 0.001 * sampleRate;
        const auto whole = std::clamp (stop - start, 1.0, (double) numSamples);
        const auto middle = whole - 2.0 * edgeMargin >= kShortestMiddleMs * 0.001 * sampleRate;
        const auto from = (size_t) std::clamp (start + (middle ? edgeMargin : 0.0), 0.0, (double) numSamples - whole);
        const auto length = (int) std::min ((double) numSamples - (double) from, middle ? whole - 2.0 * edgeMargin : whole);
        const auto lowHz = measuredFrequency (samples + from, length, signal.lowHz, set, sampleRate);
        const auto highHz = signal.isPair() ? measuredFrequency (samples + from, length, signal.highHz, set, sampleRate) : 0.0;
        const auto within = [&] (double measured, double nominal)
        { return ! limits.frequencyWindow || std::abs (measured - nominal) <= nominal * limits.frequencyWindow->pct / 100.0 + limits.frequencyWindow->hz; };
        const auto onFrequency = within (lowHz, signal.lowHz) && (! signal.isPair() || within (highHz, signal.highHz));
        if (msOf (stop - start) < limits.minToneMs || ! onFrequency)
            continue;

        HeardSignal heard;
        heard.lowHz = lowHz;
        heard.highHz = highHz;
        heard.key = signalling::kKeyCharacters[(size_t) key];
        heard.startMs = msOf (start);
        heard.toneMs = msOf (stop - start);
        // The level: the mean over the windows wholly inside the tone, where
        // a close neighbour's leakage beats up and down and averages out.
        auto sumLow = 0.0, sumHigh = 0.0;
        auto inside = 0;
        for (auto f = first; f < end; ++f)
            if (frames[f].key == key && (double) f * hop >= start && (double) f * hop + window <= stop)
            {
                sumLow += frames[f].low;
                sumHigh += frames[f].high;
                ++inside;
            }
        heard.lowDbm0 = levelOf (inside > 0 ? sumLow / inside : peakLow);
        heard.highDbm0 = signal.isPair() ? levelOf (inside > 0 ? sumHigh / inside : peakHigh) : 0.0;
        result.signals.push_back (heard);
    }

    for (size_t i = 0; i < result.signals.size(); ++i)
    {
        auto& s = result.signals[i];
        const auto next = i + 1 < result.signals.size() ? result.signals[i + 1].startMs : msOf ((double) numSamples);
        s.gapMs = std::max (0.0, next - s.startMs - s.toneMs);
    }
    return result;
}

SignalDetection detectPulses (const float* samples, size_t numSamples, double sampleRate, double interDigitMs)
{
    SignalDetection result;
    auto peak = 0.0f;
    for (size_t i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    if (! (peak > 0.0f))
        return result;

    struct Click
    {
        size_t sample;
        bool isBreak;
    };
    std::vector<Click> clicks;
    const auto threshold = kClickThreshold * peak;
    const auto quiet = (size_t) std::lround (kClickQuietMs * 0.001 * sampleRate);
    std::optional<size_t> lastLoud;
    for (size_t i = 0; i < numSamples; ++i)
    {
        if (std::abs (samples[i]) <= threshold)
            continue;
        if (! lastLoud || i - *lastLoud >= quiet)
            clicks.push_back ({ i, samples[i] < 0.0f });
        lastLoud = i;
    }

    const auto msOf = [sampleRate] (size_t sample)
    { return (double) sample * 1000.0 / sampleRate; };
    for (size_t i = 0; i < clicks.size();)
    {
        // A digit: its breaks, each with the make after it, until a long pause.
        if (! clicks[i].isBreak)
        {
            ++i;
            continue;
        }
        std::vector<std::pair<size_t, size_t>> pulses;
        auto j = i;
        while (j < clicks.size() && clicks[j].isBreak)
        {
            const auto make = j + 1 < clicks.size() && ! clicks[j + 1].isBreak ? clicks[j + 1].sample : clicks[j].sample;
            pulses.push_back ({ clicks[j].sample, make });
            j += make != clicks[j].sample ? 2u : 1u;
            if (j < clicks.size() && msOf (clicks[j].sample - make) > interDigitMs)
                break;
        }

        HeardSignal heard;
        heard.pulses = (int) pulses.size();
        heard.key = heard.pulses == 10 ? '0' : (heard.pulses < 10 ? (char) ('0' + heard.pulses) : '?');
        heard.startMs = msOf (pulses.front().first);
        heard.toneMs = msOf (pulses.back().second - pulses.front().first);
        if (pulses.size() > 1)
        {
            const auto periodSamples = (double) (pulses.back().first - pulses.front().first) / (double) (pulses.size() - 1);
            heard.pulsesPerSecond = sampleRate / periodSamples;
            auto breaks = 0.0;
            for (const auto& [b, m] : pulses)
                breaks += (double) (m - b);
            heard.breakPct = 100.0 * breaks / (double) pulses.size() / periodSamples;
        }
        result.signals.push_back (heard);
        i = j;
    }
    for (size_t i = 0; i < result.signals.size(); ++i)
    {
        auto& s = result.signals[i];
        const auto next = i + 1 < result.signals.size() ? result.signals[i + 1].startMs : msOf (numSamples);
        s.gapMs = std::max (0.0, next - s.startMs - s.toneMs);
    }
    return result;
}
} // namespace velatone::render
