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

    /** One step of a second-order section in transposed direct form II, in
        juce::dsp::IIR::Filter's arithmetic, so that the cascade sounds the same
        to the bit as three of those filters one after the other. */
    struct Section
    {
        float b0, b1, b2, a1, a2;

        explicit Section (const float* normalised) noexcept
            : b0 (normalised[0])
            , b1 (normalised[1])
            , b2 (normalised[2])
            , a1 (normalised[3])
            , a2 (normalised[4])
        {
        }

        float process (float input, float& lv1, float& lv2) const noexcept
        {
            const auto output = (input * b0) + lv1;
            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
            return output;
        }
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
    reset();
}

void PhoneFilter::reset() noexcept { memories = {}; }

void PhoneFilter::setFrequencies (const Frequencies& hz) noexcept
{
    if (coefficients[0] == nullptr)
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
    // thread. The filters' memories run on; only their coefficients change.
    for (size_t i = 0; i < designs.size(); ++i)
    {
        if (coefficients[i] == nullptr)
            coefficients[i] = new juce::dsp::IIR::Coefficients<float> (designs[i]);
        else
            *coefficients[i] = designs[i];
    }

    lastHighPass = hp;
    lastLowPass = lp;
    lastBandPass = bp;
}

void PhoneFilter::process (const juce::dsp::AudioBlock<float>& block, float mix) noexcept
{
    if (coefficients[0] == nullptr)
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

        filterChannel (wet, numSamples, memories[ch]);

        if (blend)
            for (size_t i = 0; i < numSamples; ++i)
                wet[i] = wet[i] * mix + dryChannel[i] * (1.0f - mix);
    }
}

void PhoneFilter::process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept
{
    setFrequencies (params.hz);
    if (params.on && params.mix > kMinAudibleMix)
        process (block, params.mix);
}

void PhoneFilter::filterChannel (float* data, size_t numSamples, ChannelMemory& memory) const noexcept
{
    // The three sections run in one pass: each sample goes through all three
    // before the next, so the processor overlaps their feedback loops.
    const Section highPass (coefficients[0]->getRawCoefficients());
    const Section lowPass (coefficients[1]->getRawCoefficients());
    const Section bandPass (coefficients[2]->getRawCoefficients());
    auto [h1, h2] = memory[0];
    auto [l1, l2] = memory[1];
    auto [b1, b2] = memory[2];

    for (size_t i = 0; i < numSamples; ++i)
        data[i] = bandPass.process (lowPass.process (highPass.process (data[i], h1, h2), l1, l2), b1, b2);

    // Like the library's filters, memories too small to matter become zero at
    // the end of each block, so that silence does not decay into denormals.
    for (auto* value : { &h1, &h2, &l1, &l2, &b1, &b2 })
        juce::dsp::util::snapToZero (*value);
    memory = { { { h1, h2 }, { l1, l2 }, { b1, b2 } } };
}
} // namespace velatone::dsp
