#include "phone_filter.h"

#include <cmath>

namespace velatone::dsp
{
namespace
{
    constexpr float kPassQ = 0.707f;
    constexpr float kBandQ = 1.0f;
    // Room for the dry copy of a long block even when the host announced a short one.
    constexpr int kMinDrySamples = 8192;
    // A default standing in for an unusable frequency stays below this fraction of half the rate.
    constexpr double kMaxFallbackNyquistFraction = 0.9;

    bool usable (double hz, double sampleRate) noexcept
    {
        return std::isfinite (hz) && hz > 0.0 && hz < sampleRate / 2.0;
    }

    enum Position
    {
        highPass,
        lowPass,
        bandPass
    };
} // namespace

void PhoneFilter::prepare (const juce::dsp::ProcessSpec& spec, const Frequencies& hz)
{
    sampleRate = spec.sampleRate;
    dry.setSize (kMaxChannels, std::max (kMinDrySamples, (int) spec.maximumBlockSize), false, false, true);

    auto orFallback = [this] (float value, float fallback)
    {
        if (usable ((double) value, sampleRate))
            return (double) value;
        return std::min ((double) fallback, sampleRate / 2.0 * kMaxFallbackNyquistFraction);
    };

    const Frequencies defaults;
    setCoefficients (orFallback (hz.highPass, defaults.highPass),
                     orFallback (hz.lowPass, defaults.lowPass),
                     orFallback (hz.bandPass, defaults.bandPass));

    // Prepared after the coefficients are in place, so that each filter sizes its
    // state for their order now rather than on the audio thread.
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (auto& chain : chains)
        chain.prepare (mono);
    reset();
}

void PhoneFilter::reset() noexcept
{
    for (auto& chain : chains)
        chain.reset();
}

void PhoneFilter::setFrequencies (const Frequencies& hz) noexcept
{
    if (coefficients[highPass] == nullptr)
        return; // never prepared

    const auto hp = (double) hz.highPass, lp = (double) hz.lowPass, bp = (double) hz.bandPass;
    if (! usable (hp, sampleRate) || ! usable (lp, sampleRate) || ! usable (bp, sampleRate))
        return;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    if (hp == lastHighPass && lp == lastLowPass && bp == lastBandPass)
        return;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    setCoefficients (hp, lp, bp);
}

void PhoneFilter::setCoefficients (double hp, double lp, double bp)
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
    const std::array<std::array<float, 6>, 3> designs { {
        ArrayCoefficients::makeHighPass (sampleRate, (float) hp, kPassQ),
        ArrayCoefficients::makeLowPass (sampleRate, (float) lp, kPassQ),
        ArrayCoefficients::makeBandPass (sampleRate, (float) bp, kBandQ),
    } };

    // The three sets are made once, on preparation; later changes are written
    // into them in place, so a frequency change allocates nothing on the audio
    // thread.
    for (size_t i = 0; i < designs.size(); ++i)
    {
        if (coefficients[i] == nullptr)
            coefficients[i] = new juce::dsp::IIR::Coefficients<float> (designs[i]);
        else
            *coefficients[i] = designs[i];
    }

    for (auto& chain : chains)
    {
        chain.get<highPass>().coefficients = coefficients[highPass];
        chain.get<lowPass>().coefficients = coefficients[lowPass];
        chain.get<bandPass>().coefficients = coefficients[bandPass];
    }

    lastHighPass = hp;
    lastLowPass = lp;
    lastBandPass = bp;
}

void PhoneFilter::process (const juce::dsp::AudioBlock<float>& block, float mix) noexcept
{
    if (coefficients[highPass] == nullptr)
        return; // never prepared

    const auto numChannels = std::min (block.getNumChannels(), (size_t) kMaxChannels);
    const auto numSamples = std::min (block.getNumSamples(), (size_t) dry.getNumSamples());
    const auto blend = mix < 1.0f;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* wet = block.getChannelPointer (ch);
        auto* dryChannel = dry.getWritePointer ((int) ch);
        if (blend)
            std::copy (wet, wet + numSamples, dryChannel);

        auto channel = block.getSingleChannelBlock (ch).getSubBlock (0, numSamples);
        chains[ch].process (juce::dsp::ProcessContextReplacing<float> (channel));

        if (blend)
            for (size_t i = 0; i < numSamples; ++i)
                wet[i] = wet[i] * mix + dryChannel[i] * (1.0f - mix);
    }
}
} // namespace velatone::dsp
