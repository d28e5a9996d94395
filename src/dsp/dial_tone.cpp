#include "dial_tone.h"

namespace velatone::dsp
{
namespace
{
    constexpr float kPeak = 0.18f; // of the two sines together
}

void DialTone::prepare (const juce::dsp::ProcessSpec& spec)
{
    low.prepare (spec);
    high.prepare (spec);
    low.setFrequency (kLowHz, true);
    high.setFrequency (kHighHz, true);
    reset();
}

void DialTone::reset() noexcept
{
    low.reset();
    high.reset();
    wasOn = false;
}

void DialTone::process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept
{
    if (! on)
    {
        wasOn = false;
        return;
    }

    if (! wasOn)
    {
        low.reset();
        high.reset();
    }

    if (block.getNumChannels() > 0)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto v = (low.processSample (0.0f) + high.processSample (0.0f)) * 0.5f * kPeak;
            left[i] += v;
            if (right != nullptr)
                right[i] += v;
        }
    }

    wasOn = true;
}
} // namespace velatone::dsp
