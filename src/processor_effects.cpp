#include "processor.h"

#include "processor_reading.h"

#include <cmath>

namespace velatone
{
using detail::readInt;
using detail::readSwitch;

namespace
{
    constexpr float kDialTonePeak = 0.18f;
    constexpr float kMinUsableGain = 0.0001f;
    constexpr float kMinUsableValue = -0.01f;
    constexpr float kEffectThreshold = 0.0001f;
    constexpr float kMinDrive = 1.0f;
    constexpr float kDriveRange = 10.0f;
    constexpr int kMaxBits = 24;
    constexpr float kMinOutputGain = 0.05f;
    constexpr float kMaxOutputGain = 4.0f;
    constexpr float kMaxWidthPct = 200.0f;
    constexpr size_t kOversamplingFactorLog2 = 2; // four times the sample rate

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

//==============================================================================
void Processor::prepareEffects (double sampleRate, int maximumBlockSize)
{
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) kMaxEffectChannels, kOversamplingFactorLog2,
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) maximumBlockSize);
    oversampler->reset();

    currentSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
}

void Processor::applyDspInChunks (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto chunk = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    if (numSamples <= chunk)
    {
        applyDsp (buffer);
        return;
    }

    // A host may hand over more samples than it announced; the oversampler and
    // the dry copy only have room for the announced size, so the chain runs on
    // views of that size. The views refer to the buffer's own memory.
    for (int start = 0; start < numSamples; start += chunk)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, std::min (chunk, numSamples - start));
        applyDsp (view);
    }
}

void Processor::applyDsp (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto& program = currentProgramRow();

    // A smoothed value that went bad falls back on the current program, quietly.
    auto repaired = [] (Smoothed& smoothed, std::atomic<float>* cached, float threshold, float fallback)
    {
        const auto value = smoothed.getCurrentValue();
        if (std::isfinite (value) && value > threshold)
            return value;

        smoothed.setCurrentAndTargetValue (fallback);
        if (cached != nullptr)
            cached->store (fallback, std::memory_order_relaxed);
        return fallback;
    };

    const auto gain = repaired (outputGainSmoothed, cachedParams.outputGain, kMinUsableGain, program.outputGain);
    const auto mix = repaired (phoneFilterMixSmoothed, cachedParams.phoneFilterMix, kMinUsableValue, program.phoneFilterMix);
    const auto noise = repaired (noiseSmoothed, cachedParams.noiseAmount, kMinUsableValue, program.noiseAmount);
    const auto saturation = repaired (saturationSmoothed, cachedParams.saturationAmount, kMinUsableValue, program.saturationAmount);
    const auto width = repaired (stereoWidthSmoothed, cachedParams.stereoWidthPct, kMinUsableValue, program.stereoWidthPct);

    renderDialTone (buffer, numSamples);

    if (modWheelChanged)
        modWheelGainSmoothed.setTargetValue (modWheelTarget);
    auto modWheel = modWheelGainSmoothed.getCurrentValue();
    if (! std::isfinite (modWheel) || modWheel <= kMinUsableGain)
    {
        modWheelGainSmoothed.setCurrentAndTargetValue (1.0f);
        modWheel = 1.0f;
    }

    applyNoise (buffer, noise);
    applySaturation (buffer, saturation);

    if (readSwitch (cachedParams.phoneFilterOn, false) && mix > kEffectThreshold)
        applyPhoneFilter (buffer, mix);

    applyQuantize (buffer, readInt (cachedParams.bitDepthSteps, params::defaults::bitDepthSteps));
    applyStereoWidth (buffer, width);
    applyOutputGain (buffer, gain, modWheel);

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

//==============================================================================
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

void Processor::applyNoise (juce::AudioBuffer<float>& buffer, float amount)
{
    if (! (amount > kEffectThreshold))
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] += (2.0f * random.nextFloat() - 1.0f) * amount;
    }
}

void Processor::applySaturation (juce::AudioBuffer<float>& buffer, float amount)
{
    if (! (amount > kEffectThreshold) || ! std::isfinite (amount))
        return;

    const auto drive = kMinDrive + kDriveRange * amount;
    const auto norm = std::tanh (drive);
    if (! std::isfinite (norm) || norm <= kEffectThreshold)
        return;

    // tanh(d x) / tanh(d): keeps +-1 at +-1 and raises small signals by d / tanh(d).
    auto shape = [drive, norm] (float* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const auto y = std::tanh (drive * data[i]) / norm;
            data[i] = std::isfinite (y) ? y : 0.0f;
        }
    };

    const auto numChannels = std::min (buffer.getNumChannels(), kMaxEffectChannels);

    if (oversampler == nullptr)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            shape (buffer.getWritePointer (ch), (size_t) buffer.getNumSamples());
        return;
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) buffer.getNumSamples());
    auto upsampled = oversampler->processSamplesUp (block);
    for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
        shape (upsampled.getChannelPointer (ch), upsampled.getNumSamples());
    oversampler->processSamplesDown (block);
}

void Processor::applyQuantize (juce::AudioBuffer<float>& buffer, int bits)
{
    bits = std::min (bits, kMaxBits);
    if (bits < 2)
        bits = 1;

    if (bits != quantBits)
    {
        quantStep = 2.0f / (std::exp2 ((float) bits) - 1.0f);
        quantBits = bits;
    }

    // 2^bits evenly spaced levels from -1 to +1, both ends included; zero is not one of them.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto u = juce::jlimit (-1.0f, 1.0f, data[i]) + 1.0f;
            data[i] = std::round (u / quantStep) * quantStep - 1.0f;
        }
    }
}

void Processor::applyStereoWidth (juce::AudioBuffer<float>& buffer, float widthPct)
{
    if (buffer.getNumChannels() < 2)
        return;

    const auto k = widthPct < 0.0f ? 0.0f : std::min (widthPct, kMaxWidthPct) / 100.0f;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = (left[i] - right[i]) * 0.5f * k;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void Processor::applyOutputGain (juce::AudioBuffer<float>& buffer, float gain, float modWheel)
{
    auto total = juce::jlimit (kMinOutputGain, kMaxOutputGain, gain) * modWheel;
    total = juce::jlimit (kMinOutputGain, kMaxOutputGain, total);

    if (! std::isfinite (total))
    {
        buffer.clear();
        return;
    }

    buffer.applyGain (total);
}

//==============================================================================
void Processor::captureScope (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1)
        return;

    constexpr int mask = kScopeSize - 1;
    auto p = scopeWritePos.load (std::memory_order_relaxed);
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getNumChannels() >= 2 ? buffer.getReadPointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto value = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        scopeBuffer[(size_t) p].store (value, std::memory_order_relaxed);
        p = (p + 1) & mask;
    }

    scopeWritePos.store (p, std::memory_order_release);
}

void Processor::getScopeSnapshot (std::vector<float>& out) const
{
    out.resize ((size_t) kScopeSize);
    const auto w = scopeWritePos.load (std::memory_order_acquire);
    for (int i = 0; i < kScopeSize; ++i)
        out[(size_t) i] = scopeBuffer[(size_t) ((w + i) & (kScopeSize - 1))].load (std::memory_order_relaxed);
}

} // namespace velatone
