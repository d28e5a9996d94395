/*
 * Computes a reference workload: enveloped sine pairs summed over the voices, optionally coloured,
 * then quantised and written over a stereo buffer. prepare() builds the voices, oversampler and
 * filters that process() then advances. Phases, envelopes, filter memory and the random generator
 * carry over between blocks, so successive calls continue one signal.
 */
#include "arithmetic_limit.h"

#include <cmath>

namespace velatone::bench
{
void ArithmeticLimit::prepare (double sampleRate, int blockSize, int numVoices, bool withLineChain)
{
    // Row and column tones of the keys held, as the voices would sound them.
    constexpr std::array<float, 4> rows { 697.0f, 770.0f, 852.0f, 941.0f };
    constexpr std::array<float, 4> columns { 1209.0f, 1336.0f, 1477.0f, 1633.0f };
    const auto twoPiOverRate = juce::MathConstants<float>::twoPi / (float) sampleRate;

    voices.assign ((size_t) numVoices, {});
    for (size_t v = 0; v < voices.size(); ++v)
    {
        // The row changes with each voice and the column after every four: voice 5 gets 770 and
        // 1336 Hz, and voice 16 starts again at the first pair.
        voices[v].stepLow = rows[v % 4] * twoPiOverRate;
        voices[v].stepHigh = columns[(v / 4) % 4] * twoPiOverRate;
        voices[v].envelope = 0.5f;
        voices[v].envelopeStep = 1.0e-7f;
    }

    lineChain = withLineChain;
    // The second argument is an exponent: two doublings give 4x, so 512 samples become 2048 per
    // channel.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) blockSize);

    const std::array designs {
        juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 300.0f),
        juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 3400.0f),
        juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, 1850.0f),
    };
    // The coefficients are reference-counted, so both channels share each design while every
    // filter keeps its own state.
    for (auto& channel : filters)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i].coefficients = designs[i];
}

void ArithmeticLimit::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        auto sum = 0.0f;
        for (auto& v : voices)
        {
            sum += v.envelope * (std::sin (v.phaseLow) + std::sin (v.phaseHigh));
            v.envelope -= v.envelopeStep;
            v.phaseLow += v.stepLow;
            v.phaseHigh += v.stepHigh;
            // One subtraction is enough because a step is far below a full turn, about 0.21 for
            // 1633 Hz at 48 kHz.
            if (v.phaseLow > juce::MathConstants<float>::twoPi)
                v.phaseLow -= juce::MathConstants<float>::twoPi;
            if (v.phaseHigh > juce::MathConstants<float>::twoPi)
                v.phaseHigh -= juce::MathConstants<float>::twoPi;
        }
        left[i] = right[i] = sum;
    }

    auto steps = 32767.0f;
    if (lineChain)
    {
        // Each channel draws its own noise, which makes the side signal below nonzero.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] += (2.0f * random.nextFloat() - 1.0f) * 0.05f;
        }

        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler->processSamplesUp (block);
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            auto* data = up.getChannelPointer (ch);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                data[i] = std::tanh (2.0f * data[i]);
        }
        // Writes back into the buffer's own memory, where the filters then run in series.
        oversampler->processSamplesDown (block);

        for (size_t ch = 0; ch < filters.size(); ++ch)
        {
            auto channel = block.getSingleChannelBlock (ch);
            for (auto& filter : filters[ch])
                filter.process (juce::dsp::ProcessContextReplacing<float> (channel));
        }
        steps = 511.0f;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mid = 0.5f * (left[i] + right[i]);
        const auto side = 0.4f * (left[i] - right[i]);
        // Left 1 and right 0 give mid 0.5 and side 0.4, hence 0.9 and 0.1 before rounding and
        // gain.
        left[i] = 0.9f * std::round ((mid + side) * steps) / steps;
        right[i] = 0.9f * std::round ((mid - side) * steps) / steps;
    }
}
} // namespace velatone::bench
