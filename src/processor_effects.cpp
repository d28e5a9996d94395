#include "processor.h"

#include "processor_reading.h"

#include <cmath>

namespace velatone
{
using detail::readSwitch;

namespace
{
    constexpr float kDialTonePeak = 0.18f;
    constexpr float kMinUsableGain = 0.0001f;
    constexpr float kMinUsableValue = -0.01f;

    bool bufferIsFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (data[i]))
                    return false;
        }
        return true;
    }
} // namespace

void Processor::applyDsp (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto& program = currentProgramRow();

    // A smoothed value that went bad falls back on the current program, quietly.
    auto repair = [] (Smoothed& smoothed, std::atomic<float>* cached, float threshold, float fallback)
    {
        const auto value = smoothed.getCurrentValue();
        if (std::isfinite (value) && value > threshold)
            return value;

        smoothed.setCurrentAndTargetValue (fallback);
        if (cached != nullptr)
            cached->store (fallback, std::memory_order_relaxed);
        return fallback;
    };

    repair (outputGainSmoothed, cachedParams.outputGain, kMinUsableGain, program.outputGain);
    repair (phoneFilterMixSmoothed, cachedParams.phoneFilterMix, kMinUsableValue, program.phoneFilterMix);
    repair (noiseSmoothed, cachedParams.noiseAmount, kMinUsableValue, program.noiseAmount);
    repair (saturationSmoothed, cachedParams.saturationAmount, kMinUsableValue, program.saturationAmount);
    repair (stereoWidthSmoothed, cachedParams.stereoWidthPct, kMinUsableValue, program.stereoWidthPct);

    renderDialTone (buffer, numSamples);

    if (modWheelChanged)
        modWheelGainSmoothed.setTargetValue (modWheelTarget);
    const auto modWheel = modWheelGainSmoothed.getCurrentValue();
    if (! std::isfinite (modWheel) || modWheel <= kMinUsableGain)
        modWheelGainSmoothed.setCurrentAndTargetValue (1.0f);

    if (! bufferIsFinite (buffer, numChannels, numSamples))
    {
        buffer.clear();
        return;
    }

    outputGainSmoothed.skip (numSamples);
    phoneFilterMixSmoothed.skip (numSamples);
    noiseSmoothed.skip (numSamples);
    saturationSmoothed.skip (numSamples);
    stereoWidthSmoothed.skip (numSamples);
    modWheelGainSmoothed.skip (numSamples);
}

void Processor::renderDialTone (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! readSwitch (cachedParams.dialToneOn, false))
    {
        dialToneWasOn = false;
        return;
    }

    if (! dialToneWasOn)
    {
        _dialToneLow.reset();
        _dialToneHigh.reset();
    }

    if (buffer.getNumChannels() > 0)
    {
        buffer.setNotClear();
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto v = (_dialToneLow.processSample (0.0f) + _dialToneHigh.processSample (0.0f)) * 0.5f * kDialTonePeak;
            left[i] += v;
            if (right != nullptr)
                right[i] += v;
        }
    }

    dialToneWasOn = true;
}

void Processor::captureScope (const juce::AudioBuffer<float>&)
{
    // The scope ring arrives with the effects chain.
}

} // namespace velatone
