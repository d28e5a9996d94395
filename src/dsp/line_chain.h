#pragma once

#include "codec_stage.h"
#include "line_parts.h"
#include "phone_filter.h"
#include "saturator.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

namespace velatone::dsp
{
namespace detail
{
    /** The glides a stage lists, none for a stage without a kGlides. */
    template <typename Stage>
    constexpr auto glidesOf() noexcept
    {
        if constexpr (requires { Stage::kGlides; })
            return Stage::kGlides;
        else
            return std::array<Glided<typename Stage::Params>, 0> {};
    }

    /** Every stage's glides, stage after stage. */
    template <typename... Stage>
    constexpr auto allGlides (std::tuple<Stage...>*) noexcept
    {
        std::array<GlideSpec, (glidesOf<Stage>().size() + ... + 0)> all {};
        size_t next = 0;
        (
            [&]
            {
                for (const auto& glide : glidesOf<Stage>())
                    all[next++] = glide.spec;
            }(),
            ...);
        return all;
    }

    template <typename... Stage>
    std::tuple<typename Stage::Params...> paramsOf (std::tuple<Stage...>*);
} // namespace detail

//==============================================================================
/** What a telephone line does to the instrument's sound: its stages, one after
    the other. Each stage has the same three calls: prepare (with its Params
    where the preparation depends on them), reset and process with its Params;
    a stage that glides a setting lists it in its kGlides, and the chain keeps
    that glide's smoothed value and hands the stage its value for each piece.

    Blocks longer than the prepared size are processed in pieces of that size.
    A piece that comes out with a sample that is not finite is silenced, and
    the glides hold where they were.
*/
class LineChain
{
public:
    /** In the order the signal passes them. */
    using Stages = std::tuple<Noise, Saturator, PhoneFilter, BitDepth, CodecStage, StereoWidth, OutputGain>;

    /** Every glided setting of the line, in the order of the stages: a glide's
        position here is its index everywhere. */
    static constexpr auto kGlides = detail::allGlides ((Stages*) nullptr);
    static constexpr size_t kNumGlides = kGlides.size();

    template <typename T>
    using PerGlide = std::array<T, kNumGlides>;
    using GlideValues = PerGlide<float>;

    /** The parameters' defaults. */
    static constexpr GlideValues kDefaultGlides = []
    {
        GlideValues values {};
        for (size_t i = 0; i < kNumGlides; ++i)
            values[i] = params::spec (kGlides[i].paramId).def;
        return values;
    }();

    static_assert (
        []
        {
            for (size_t i = 0; i < kNumGlides; ++i)
            {
                if (params::spec (kGlides[i].paramId).kind != params::Kind::real)
                    return false;
                for (size_t j = 0; j < i; ++j)
                    if (std::string_view (kGlides[i].paramId) == kGlides[j].paramId)
                        return false;
            }
            return true;
        }(),
        "a glide follows a real parameter that no other glide follows");

    /** The index of the glide that follows `paramId`; a parameter that no stage
        glides fails to compile where the index is a constant. */
    static constexpr size_t glideIndex (std::string_view paramId)
    {
        for (size_t i = 0; i < kNumGlides; ++i)
            if (paramId == kGlides[i].paramId)
                return i;
        throw "no stage glides this parameter";
    }

    /** The settings of one block: each stage's Params, whose glided members the
        chain fills in, and what a glide that went bad falls back on. */
    struct Settings
    {
        decltype (detail::paramsOf ((Stages*) nullptr)) stages;
        GlideValues fallback = kDefaultGlides;

        template <typename Stage>
        typename Stage::Params& of() noexcept
        {
            return std::get<typename Stage::Params> (stages);
        }
        template <typename Stage>
        const typename Stage::Params& of() const noexcept
        {
            return std::get<typename Stage::Params> (stages);
        }
    };

    /** The noise draws from `noiseSource` (see Noise). */
    explicit LineChain (juce::Random& noiseSource);

    /** Allocates: the oversampler, the filters, the dry copy, every codec. Every glide
        stands where it was, with its ramp set for the new sample rate. */
    void prepare (const juce::dsp::ProcessSpec& spec, const Settings& settings);
    /** The same without the saturator's oversampler, which prepareSaturation()
        builds later; until then a saturation that sounds is shaped at the block's
        own rate, which is not the plug-in's sound. */
    void prepareWithoutSaturation (const juce::dsp::ProcessSpec& spec, const Settings& settings);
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
    LinearSmoothed& glide (size_t index) noexcept { return glides[index]; }
    const LinearSmoothed& glide (size_t index) const noexcept { return glides[index]; }

    /** Processes the block in place; returns which glides fell back. */
    PerGlide<bool> process (const juce::dsp::AudioBlock<float>& block, const Settings& settings) noexcept;

private:
    void prepareStages (const juce::dsp::ProcessSpec& spec, const Settings& settings);
    void processPiece (const juce::dsp::AudioBlock<float>& block, const Settings& settings, PerGlide<bool>& fellBack) noexcept;

    /** Calls `function` with each stage's position, as a constant, in the order of the stages. */
    template <typename Function>
    static void forEachStage (Function&& function)
    {
        [&]<size_t... index> (std::index_sequence<index...>)
        {
            (function (std::integral_constant<size_t, index> {}), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<Stages>> {});
    }

    PerGlide<LinearSmoothed> glides;
    Stages stages;
    juce::dsp::ProcessSpec preparedSpec {}; // pieces are preparedSpec.maximumBlockSize long; 0 until prepared
};
} // namespace velatone::dsp
