#include "tone_test.h"

#include <cmath>

namespace velatone::test
{
namespace
{
    const std::vector<double>& hannWindow (int numSamples)
    {
        // Frequency searches measure one stretch hundreds of times.
        thread_local std::vector<double> window;
        if ((int) window.size() != numSamples)
        {
            window.resize ((size_t) numSamples);
            for (int i = 0; i < numSamples; ++i)
                window[(size_t) i] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / numSamples);
        }
        return window;
    }

    double windowedMagnitude (const float* samples, int numSamples, double hz, double sampleRate, double& windowSum)
    {
        const auto& window = hannWindow (numSamples);
        const auto coeff = 2.0 * std::cos (juce::MathConstants<double>::twoPi * hz / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        windowSum = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto w = window[(size_t) i];
            windowSum += w;
            const auto s0 = w * samples[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2));
    }
} // namespace

double toneAmplitude (const float* samples, int numSamples, double hz, double sampleRate)
{
    double windowSum = 0.0;
    const auto magnitude = windowedMagnitude (samples, numSamples, hz, sampleRate, windowSum);
    return windowSum > 0.0 ? 2.0 * magnitude / windowSum : 0.0;
}

double peakFrequency (const float* samples, int numSamples, double nearHz, double searchHz, double sampleRate)
{
    auto level = [&] (double hz)
    { return toneAmplitude (samples, numSamples, hz, sampleRate); };

    // A coarse scan finds the main lobe; a golden-section search then finds its top.
    constexpr double coarseStep = 0.5;
    auto best = nearHz - searchHz;
    auto bestLevel = level (best);
    for (auto hz = best + coarseStep; hz <= nearHz + searchHz; hz += coarseStep)
    {
        const auto l = level (hz);
        if (l > bestLevel)
        {
            best = hz;
            bestLevel = l;
        }
    }

    const auto ratio = (std::sqrt (5.0) - 1.0) / 2.0;
    auto lo = best - coarseStep, hi = best + coarseStep;
    auto a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    auto la = level (a), lb = level (b);
    for (int i = 0; i < 40; ++i)
    {
        if (la < lb)
        {
            lo = a;
            a = b;
            la = lb;
            b = lo + ratio * (hi - lo);
            lb = level (b);
        }
        else
        {
            hi = b;
            b = a;
            lb = la;
            a = hi - ratio * (hi - lo);
            la = level (a);
        }
    }
    return (lo + hi) / 2.0;
}

float peakLevel (const float* samples, int numSamples)
{
    auto peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

double centsBetween (double reference, double hz)
{
    return 1200.0 * std::log2 (hz / reference);
}

std::vector<std::string> Capture::notes() const
{
    std::vector<std::string> lines;
    for (const auto& e : midi)
    {
        const auto& m = e.message;
        const auto kind = m.isNoteOn() ? "on " : (m.isNoteOff() ? "off " : "other ");
        lines.push_back (kind + std::to_string (m.getNoteNumber()) + " @" + std::to_string (e.time));
    }
    return lines;
}

juce::MidiMessage noteOn (int note, juce::uint8 velocity, int channel)
{
    return juce::MidiMessage::noteOn (channel, note, velocity);
}

juce::MidiMessage noteOff (int note, int channel)
{
    return juce::MidiMessage::noteOff (channel, note);
}

void ToneTest::start (double newSampleRate, int newBlockSize, int numChannels)
{
    prepare (newSampleRate, newBlockSize);
    buffer.setSize (numChannels, newBlockSize);
    renderBlock();

    // The first block applied the current program; from here on the output gain
    // stays at unity, and its 20 ms ramp is over before anything is measured.
    setPlainValue ("outputGain", 1.0f);
    run (samples (30.0));
}

Capture ToneTest::run (int numSamples, const std::vector<TimedMidi>& input)
{
    Capture capture;
    capture.audio.resize ((size_t) buffer.getNumChannels());
    for (auto& channel : capture.audio)
        channel.reserve ((size_t) numSamples);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);

        juce::MidiBuffer midi;
        for (const auto& e : input)
            if (e.time >= start && e.time < start + length)
                midi.addEvent (e.message, (int) (e.time - start));

        renderBlock (midi, length);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            capture.audio[(size_t) ch].insert (capture.audio[(size_t) ch].end(), data, data + length);
        }

        for (const auto metadata : midi)
            capture.midi.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
    }

    return capture;
}
} // namespace velatone::test
