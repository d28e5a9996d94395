#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velatone::test
{
/** Amplitude of the component at `hz` in `samples`, by the Goertzel algorithm
    (a full-scale sine reads 1.0 when the window holds whole periods). */
inline double goertzelAmplitude (const float* samples, int numSamples, double hz, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const auto coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const auto power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (0.0, power)) / numSamples;
}

inline double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

inline double toDecibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** The lag, between 0 and maxLag samples, at which `later` best matches
    `earlier`: the peak of their cross-correlation, refined between samples by
    a parabola through it and its neighbours. */
inline double delayOf (const std::vector<float>& earlier, const std::vector<float>& later, int maxLag)
{
    std::vector<double> correlation ((size_t) maxLag + 1, 0.0);
    for (int lag = 0; lag <= maxLag; ++lag)
        for (size_t i = 0; i + (size_t) lag < later.size() && i < earlier.size(); ++i)
            correlation[(size_t) lag] += (double) earlier[i] * later[i + (size_t) lag];
    const auto best = (size_t) std::distance (correlation.begin(), std::max_element (correlation.begin(), correlation.end()));
    if (best == 0 || best == correlation.size() - 1)
        return (double) best;
    const auto a = correlation[best - 1], b = correlation[best], c = correlation[best + 1];
    return (double) best + 0.5 * (a - c) / (a - 2.0 * b + c);
}

/** Fills every channel of `buffer` with a sine of `amplitude` at `hz`. */
inline void fillSine (juce::AudioBuffer<float>& buffer, double hz, double sampleRate, float amplitude, int startPhaseSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (i + startPhaseSample) / sampleRate));
}
} // namespace velatone::test
