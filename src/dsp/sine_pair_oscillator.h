#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace velatone::dsp
{
/** Two sines summed, each from its own phase, called once per sample with
    nothing in between: no function object, no frequency ramp, no division.

    The values are those of juce::dsp::Oscillator<float> built on std::sin, to the
    bit: a float phase in [0, 2 pi) advanced by 2 pi f / rate, wrapped by
    subtracting 2 pi, and the sine taken of the phase before the step, less pi.
    The frequencies only ever jump (a new key), so the oscillator's smoothing never
    runs and each step is a constant of the note, worked out once in float as the
    framework works it out every sample.
*/
class SinePairOscillator
{
public:
    /** Takes the sample rate and starts both phases from zero. */
    void prepare (double sampleRate) noexcept
    {
        rate = static_cast<float> (sampleRate);
        low.setFrequency (low.frequency, rate);
        high.setFrequency (high.frequency, rate);
        reset();
    }

    /** Sets both tones at once; the phases run on, as a reset is the caller's choice. */
    void setFrequencies (float lowHz, float highHz) noexcept
    {
        low.setFrequency (lowHz, rate);
        high.setFrequency (highHz, rate);
    }

    /** Starts both sines again from the start of their cycle. */
    void reset() noexcept
    {
        low.phase = 0.0f;
        high.phase = 0.0f;
    }

    /** The sum of the two sines at this sample, each between -1 and 1. */
    float next() noexcept { return low.next() + high.next(); }

    /** The same with each sine scaled by its own gain; gains of exactly 1 give
        exactly the plain sum. */
    float next (float lowGain, float highGain) noexcept { return low.next() * lowGain + high.next() * highGain; }

private:
    struct Sine
    {
        // The framework oscillator's starting frequency and rate.
        float frequency = 440.0f;
        float phase = 0.0f;
        float step = juce::MathConstants<float>::twoPi * 440.0f / 48000.0f;

        void setFrequency (float hz, float sampleRate) noexcept
        {
            frequency = hz;
            step = juce::MathConstants<float>::twoPi * hz / sampleRate;
        }

        float next() noexcept
        {
            const auto last = phase;
            auto advanced = last + step;

            while (advanced >= juce::MathConstants<float>::twoPi)
                advanced -= juce::MathConstants<float>::twoPi;

            phase = advanced;

            // The framework adds this to a zero input, which leaves it as it is: the
            // argument is never -0, so neither is its sine.
            return std::sin (last - juce::MathConstants<float>::pi);
        }
    };

    float rate = 48000.0f;
    Sine low, high;
};
} // namespace velatone::dsp
