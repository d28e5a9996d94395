#pragma once

#include "glide.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace velatone::dsp
{
/** The telephone line's band: per channel a high-pass, a low-pass and a
    band-pass in series, with the dry signal blended back in below a mix of 1.
    Both channels share the three coefficient sets, so they filter alike.
*/
class PhoneFilter
{
public:
    static constexpr int kMaxChannels = 2;
    static constexpr float kMinAudibleMix = 0.0001f;

    /** Corner and centre frequencies, in Hz. */
    struct Frequencies
    {
        float highPass = params::defaults::phoneFilterHPFreq;
        float lowPass = params::defaults::phoneFilterLPFreq;
        float bandPass = params::defaults::phoneFilterBPFreq;
    };

    /** The filter as a stage of the line: off, or at a mix at or below
        kMinAudibleMix, it is not run and its memories wait where they were. */
    struct Params
    {
        bool on = params::defaults::phoneFilterOn;
        float mix = params::defaults::phoneFilterMix;
        Frequencies hz;
    };
    static constexpr std::array kGlides { Glided<Params> { { params::phoneFilterMix, kEffectRampSeconds, kMinUsableAmount }, &Params::mix } };

    /** Allocates. A frequency that does not fit below half the sample rate is
        replaced by its default, limited to fit, so that the filter works at
        every rate a host may use (8 kHz telephony included). */
    void prepare (const juce::dsp::ProcessSpec& spec, const Frequencies& hz);
    void prepare (const juce::dsp::ProcessSpec& spec, const Params& params) { prepare (spec, params.hz); }

    /** Clears the filters' memories. */
    void reset() noexcept;

    /** Recomputes the coefficients when the frequencies changed and all of them
        fit below half the sample rate; otherwise keeps the ones in use. Never
        allocates, and leaves the filters' memories running. */
    void setFrequencies (const Frequencies& hz) noexcept;

    /** Filters the first two channels; `mix` is the filtered share. */
    void process (const juce::dsp::AudioBlock<float>& block, float mix) noexcept;
    /** Follows the frequencies, and filters when on. */
    void process (const juce::dsp::AudioBlock<float>& block, const Params& params) noexcept;

private:
    // High-pass, low-pass and band-pass, in the order the signal passes them.
    static constexpr size_t kSections = 3;

    /** The two memories of one second-order section. */
    struct SectionMemory
    {
        float lv1 = 0.0f, lv2 = 0.0f;
    };
    using ChannelMemory = std::array<SectionMemory, kSections>;

    void setCoefficients (double hp, double lp, double bp);
    void filterChannel (float* data, size_t numSamples, ChannelMemory& memory) const noexcept;

    std::array<ChannelMemory, kMaxChannels> memories {};
    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, kSections> coefficients;
    juce::AudioBuffer<float> dry;
    double sampleRate = 0.0;
    double lastHighPass = 0.0, lastLowPass = 0.0, lastBandPass = 0.0;
};
} // namespace velatone::dsp
