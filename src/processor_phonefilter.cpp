#include "processor.h"

#include "processor_reading.h"

#include <cmath>

namespace velatone
{
using detail::readFloat;

namespace
{
    constexpr float kPassQ = 0.707f;
    constexpr float kBandQ = 1.0f;
    constexpr int kMinDryBufferSamples = 8192;
    // Where a frequency is unusable at preparation time, its default stands in,
    // kept below this fraction of the Nyquist frequency.
    constexpr double kMaxFallbackNyquistFraction = 0.9;

    bool usableFrequency (double hz, double sampleRate) noexcept
    {
        return std::isfinite (hz) && hz > 0.0 && hz < sampleRate / 2.0;
    }

    enum FilterPosition
    {
        highPass,
        lowPass,
        bandPass
    };
} // namespace

void Processor::preparePhoneFilter (double sampleRate, int maximumBlockSize)
{
    phoneDryBuffer.setSize (kMaxEffectChannels, std::max (kMinDryBufferSamples, maximumBlockSize), false, false, true);

    // The same checks as every block's update, so that the filter works at every
    // rate a host may use (8 kHz telephony included): a frequency that does not
    // fit below half the rate is replaced by its default, limited to fit.
    auto usable = [sampleRate] (std::atomic<float>* cached, float fallback)
    {
        const auto hz = (double) readFloat (cached, fallback);
        if (usableFrequency (hz, sampleRate))
            return hz;
        return std::min ((double) fallback, sampleRate / 2.0 * kMaxFallbackNyquistFraction);
    };

    setPhoneFilterCoefficients (sampleRate,
                                usable (cachedParams.phoneFilterHPFreq, params::defaults::phoneFilterHPFreq),
                                usable (cachedParams.phoneFilterLPFreq, params::defaults::phoneFilterLPFreq),
                                usable (cachedParams.phoneFilterBPFreq, params::defaults::phoneFilterBPFreq));

    // Prepared after the coefficients are in place, so that each filter sizes its
    // state for their order now rather than on the audio thread.
    const juce::dsp::ProcessSpec mono { sampleRate, (juce::uint32) maximumBlockSize, 1 };
    for (auto& chain : phoneFilterChain)
    {
        chain.prepare (mono);
        chain.reset();
    }
}

void Processor::updatePhoneFilterCoefficients()
{
    const auto sampleRate = currentSampleRate;
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || preparedBlockSize == 0)
        return;

    const auto hp = (double) readFloat (cachedParams.phoneFilterHPFreq, params::defaults::phoneFilterHPFreq);
    const auto lp = (double) readFloat (cachedParams.phoneFilterLPFreq, params::defaults::phoneFilterLPFreq);
    const auto bp = (double) readFloat (cachedParams.phoneFilterBPFreq, params::defaults::phoneFilterBPFreq);

    if (! usableFrequency (hp, sampleRate) || ! usableFrequency (lp, sampleRate) || ! usableFrequency (bp, sampleRate))
        return;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    if (hp == lastPhoneHpFreq && lp == lastPhoneLpFreq && bp == lastPhoneBpFreq)
        return;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    setPhoneFilterCoefficients (sampleRate, hp, lp, bp);
}

void Processor::setPhoneFilterCoefficients (double sampleRate, double hp, double lp, double bp)
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
    const std::array<std::array<float, 6>, 3> designs { {
        ArrayCoefficients::makeHighPass (sampleRate, (float) hp, kPassQ),
        ArrayCoefficients::makeLowPass (sampleRate, (float) lp, kPassQ),
        ArrayCoefficients::makeBandPass (sampleRate, (float) bp, kBandQ),
    } };

    // The three sets are made once, on preparation; later changes are written
    // into them in place, so a frequency change allocates nothing on the audio
    // thread. The filters' states run on; only their coefficients change.
    for (size_t i = 0; i < designs.size(); ++i)
    {
        if (phoneFilterCoefficients[i] == nullptr)
            phoneFilterCoefficients[i] = new juce::dsp::IIR::Coefficients<float> (designs[i]);
        else
            *phoneFilterCoefficients[i] = designs[i];
    }

    for (auto& chain : phoneFilterChain)
    {
        chain.get<highPass>().coefficients = phoneFilterCoefficients[highPass];
        chain.get<lowPass>().coefficients = phoneFilterCoefficients[lowPass];
        chain.get<bandPass>().coefficients = phoneFilterCoefficients[bandPass];
    }

    lastPhoneHpFreq = hp;
    lastPhoneLpFreq = lp;
    lastPhoneBpFreq = bp;
}

void Processor::applyPhoneFilter (juce::AudioBuffer<float>& buffer, float mix)
{
    if (phoneFilterCoefficients[highPass] == nullptr)
        return; // never prepared

    const auto numChannels = std::min (buffer.getNumChannels(), kMaxEffectChannels);
    const auto numSamples = std::min (buffer.getNumSamples(), phoneDryBuffer.getNumSamples());
    const auto blend = mix < 1.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (blend)
            phoneDryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

        float* channels[] = { buffer.getWritePointer (ch) };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        phoneFilterChain[(size_t) ch].process (juce::dsp::ProcessContextReplacing<float> (block));

        if (blend)
        {
            auto* wet = buffer.getWritePointer (ch);
            const auto* dry = phoneDryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                wet[i] = wet[i] * mix + dry[i] * (1.0f - mix);
        }
    }
}

} // namespace velatone
