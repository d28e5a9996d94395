#pragma once

#include "codec_stage.h"
#include "line_parts.h"
#include "phone_filter.h"
#include "saturator.h"

#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace velatone::dsp
{
/** One thing for each of the line's five settings that glide to a new value
    rather than jump: a value, a smoother, a flag. */
template <typename T>
struct PerGlide
{
    T outputGain;
    T phoneFilterMix;
    T noiseAmount;
    T saturationAmount;
    T stereoWidthPct;
};

using GlideValues = PerGlide<float>;

/** The parameters' defaults. */
inline constexpr GlideValues kDefaultGlides { params::defaults::outputGain, params::defaults::phoneFilterMix,
                                              params::defaults::noiseAmount, params::defaults::saturationAmount,
                                              params::defaults::stereoWidthPct };

//==============================================================================
/** What a telephone line does to the instrument's sound, in this order: noise,
    saturation, the phone filter, bit depth, a codec, stereo width and output gain.

    Blocks longer than the prepared size are processed in pieces of that size.
    A piece that comes out with a sample that is not finite is silenced, and
    the glides hold where they were.
*/
class LineChain
{
public:
    using Smoothed = LinearSmoothed;
    using Glides = PerGlide<Smoothed>;

    /** The settings of one block besides the glides' targets. */
    struct Settings
    {
        bool phoneFilterOn = params::defaults::phoneFilterOn;
        PhoneFilter::Frequencies phoneFilterHz;
        int bitDepthSteps = params::defaults::bitDepthSteps;
        telephony::Codec codec = telephony::Codec::none;
        std::optional<float> modWheel; // the wheel's new gain, in a block where it moved
        GlideValues fallback;          // what a glide that went bad falls back on
    };

    /** The noise draws from `noiseSource` (see Noise). */
    explicit LineChain (juce::Random& noiseSource) noexcept;

    /** Allocates: the oversampler, the filters, the dry copy, every codec. Every glide
        stands where it was, with its ramp set for the new sample rate. */
    void prepare (const juce::dsp::ProcessSpec& spec, const PhoneFilter::Frequencies& hz);
    /** The same without the saturator's oversampler, which prepareSaturation()
        builds later; until then a saturation that sounds is shaped at the block's
        own rate, which is not the plug-in's sound. */
    void prepareWithoutSaturation (const juce::dsp::ProcessSpec& spec, const PhoneFilter::Frequencies& hz);
    /** Builds the oversampler that prepareWithoutSaturation() left out, for the
        last prepared size; does nothing when it exists. Not for the audio thread. */
    void prepareSaturation();
    /** Clears the filters' memories and ends every glide at its target. */
    void reset() noexcept;

    /** The values the glides head for, from the next block on. */
    void setTargets (const GlideValues& targets) noexcept;
    /** Puts every glide at `values` at once. */
    void jumpTo (const GlideValues& values) noexcept;
    /** Audio thread only, like everything here. */
    Glides& glides() noexcept { return glide; }
    const Glides& glides() const noexcept { return glide; }

    /** Processes the block in place; returns which glides fell back. */
    PerGlide<bool> process (const juce::dsp::AudioBlock<float>& block, const Settings& settings) noexcept;

private:
    void processPiece (const juce::dsp::AudioBlock<float>& block, const Settings& settings, PerGlide<bool>& fellBack) noexcept;

    Glides glide;
    Noise noise;
    Saturator saturator;
    PhoneFilter phoneFilter;
    BitDepth bitDepth;
    CodecStage codec;
    OutputGain outputGain;
    juce::dsp::ProcessSpec preparedSpec {}; // pieces are preparedSpec.maximumBlockSize long; 0 until prepared
};
} // namespace velatone::dsp
