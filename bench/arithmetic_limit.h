#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace velatone::bench
{
/** The bare arithmetic that a block of the instrument's sound requires, with
    nothing around it: two sines per voice per sample under an envelope, and for
    a coloured program the line chain's work (the 4x oversampler with tanh, the
    phone filter's three biquads, noise, quantising, width, gain). The
    processor's time is reported as a ratio to this, measured in the same run. */
class ArithmeticLimit
{
public:
    void prepare (double sampleRate, int blockSize, int voices, bool lineChain);
    void process (juce::AudioBuffer<float>& buffer);

private:
    struct Voice
    {
        float phaseLow = 0.0f, phaseHigh = 0.0f, stepLow = 0.0f, stepHigh = 0.0f;
        float envelope = 0.0f, envelopeStep = 0.0f;
    };

    std::vector<Voice> voices;
    bool lineChain = false;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::array<std::array<juce::dsp::IIR::Filter<float>, 3>, 2> filters;
    juce::Random random { 1 };
};
} // namespace velatone::bench
