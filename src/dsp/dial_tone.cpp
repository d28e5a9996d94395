#include "dial_tone.h"

namespace velatone::dsp
{
namespace
{
    constexpr float kPeak = 0.18f;      // of the dial tone's two sines together
    constexpr double kGateRampMs = 1.0; // a cadence's edges, short enough to keep its timing, long enough not to click
} // namespace

void DialTone::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gateStep = (float) (1.0 / std::max (1.0, kGateRampMs * 0.001 * sampleRate));
    low.prepare (spec);
    high.prepare (spec);
    low.setFrequency (tone->lowHz, true);
    high.setFrequency (tone->highHz, true);
    reset();
}

void DialTone::reset() noexcept
{
    low.reset();
    high.reset();
    wasOn = false;
}

void DialTone::setTone (LineTone newTone, Region region) noexcept
{
    const auto* chosen = &callProgressTone (newTone, region);
    if (chosen == tone)
        return;

    tone = chosen;
    levelGain = juce::Decibels::decibelsToGain (tone->levelDb);
    low.setFrequency (tone->lowHz, true);
    high.setFrequency (tone->hasTwoFrequencies() ? tone->highHz : 0.0f, true);
    wasOn = false;
}

void DialTone::restart() noexcept
{
    low.reset();
    high.reset();
    part = 0;
    partSamplesLeft = tone->cadenceMs[0] * 0.001 * sampleRate;
    gate = 1.0f;
    modulationPhase = 0.0;
    reversal = 1.0f;
    reversalSamplesLeft = tone->phaseReversalMs * 0.001 * sampleRate;
}

float DialTone::nextShape() noexcept
{
    auto shape = reversal;
    if (tone->reversesPhase())
    {
        // A sine's sign flipped is the sine half a cycle on: the jump V.25 asks for.
        reversalSamplesLeft -= 1.0;
        if (reversalSamplesLeft < 0.5)
        {
            reversal = -reversal;
            reversalSamplesLeft += tone->phaseReversalMs * 0.001 * sampleRate;
        }
    }
    if (tone->isModulated())
    {
        shape *= 1.0f + tone->modulationDepth * (float) std::sin (juce::MathConstants<double>::twoPi * modulationPhase);
        modulationPhase += tone->modulationHz / sampleRate;
        modulationPhase -= std::floor (modulationPhase);
    }
    return shape;
}

float DialTone::nextGate() noexcept
{
    while (partSamplesLeft < 0.5)
    {
        part = (part + 1) % tone->cadenceMs.size();
        if (part > 0 && tone->cadenceMs[part] <= 0.0f)
            part = 0; // a cadence of two parts repeats after its second
        partSamplesLeft += tone->cadenceMs[part] * 0.001 * sampleRate;
    }
    partSamplesLeft -= 1.0;

    // Even parts sound; the gate ramps towards where its part stands.
    if (part % 2 == 0)
        gate = std::min (1.0f, gate + gateStep);
    else
        gate = std::max (0.0f, gate - gateStep);
    return gate;
}

void DialTone::process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept
{
    if (! on)
    {
        wasOn = false;
        return;
    }

    if (! wasOn)
        restart();

    if (block.getNumChannels() > 0)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;
        const auto steady = tone->isSteady();
        const auto pair = tone->hasTwoFrequencies();
        const auto shaped = tone->isModulated() || tone->reversesPhase();

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // A tone of one frequency has the level of one of the pair's sines.
            const auto sines = pair ? low.processSample (0.0f) + high.processSample (0.0f) : low.processSample (0.0f);
            auto v = sines * 0.5f * kPeak * levelGain;
            if (! steady)
                v *= nextGate();
            if (shaped)
                v *= nextShape();
            left[i] += v;
            if (right != nullptr)
                right[i] += v;
        }
    }

    wasOn = true;
}
} // namespace velatone::dsp
