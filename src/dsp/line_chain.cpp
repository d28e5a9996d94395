#include "line_chain.h"

#include <cmath>

namespace velatone::dsp
{
namespace
{
    /** The glide's value for the coming piece: one that is not finite or not
        above `floor` goes to the fallback, and says so. */
    float usable (LinearSmoothed& glide, float floor, float fallback, bool& fellBack) noexcept
    {
        const auto value = glide.getCurrentValue();
        if (std::isfinite (value) && value > floor)
            return value;

        glide.setCurrentAndTargetValue (fallback);
        fellBack = true;
        return fallback;
    }

    bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto* data = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (data[i]))
                    return false;
        }
        return true;
    }

    /** The noise takes the chain's source; every other stage starts on its own. */
    template <typename Stage>
    Stage makeStage (juce::Random& noiseSource)
    {
        if constexpr (std::is_constructible_v<Stage, juce::Random&>)
            return Stage { noiseSource };
        else
            return Stage {};
    }

    template <typename... Stage>
    std::tuple<Stage...> makeStages (std::tuple<Stage...>*, juce::Random& noiseSource)
    {
        return { makeStage<Stage> (noiseSource)... };
    }

    /** Where the glides of the stage at `index` start in LineChain::kGlides. */
    template <typename Stages, size_t index>
    constexpr size_t firstGlideOf() noexcept
    {
        return []<size_t... before> (std::index_sequence<before...>)
        {
            return (detail::glidesOf<std::tuple_element_t<before, Stages>>().size() + ... + size_t { 0 });
        }
        (std::make_index_sequence<index> {});
    }
} // namespace

LineChain::LineChain (juce::Random& noiseSource)
    : stages (makeStages ((Stages*) nullptr, noiseSource))
{
    jumpTo (kDefaultGlides);
}

void LineChain::prepare (const juce::dsp::ProcessSpec& spec, const Settings& settings)
{
    std::get<Saturator> (stages).deferOversampler (false);
    prepareStages (spec, settings);
}

void LineChain::prepareWithoutSaturation (const juce::dsp::ProcessSpec& spec, const Settings& settings)
{
    std::get<Saturator> (stages).deferOversampler (true);
    prepareStages (spec, settings);
}

void LineChain::prepareSaturation() { std::get<Saturator> (stages).prepareOversampler(); }

void LineChain::prepareStages (const juce::dsp::ProcessSpec& spec, const Settings& settings)
{
    forEachStage ([&] (auto index)
                  {
                      auto& stage = std::get<index> (stages);
                      const auto& params = std::get<index> (settings.stages);
                      if constexpr (requires { stage.prepare (spec, params); })
                          stage.prepare (spec, params);
                      else
                          stage.prepare (spec); });
    preparedSpec = spec;

    for (size_t i = 0; i < kNumGlides; ++i)
        glides[i].reset (spec.sampleRate, wholeSamplesRamp (kGlides[i].rampSeconds, spec.sampleRate));
}

void LineChain::reset() noexcept
{
    forEachStage ([this] (auto index)
                  { std::get<index> (stages).reset(); });
    for (auto& g : glides)
        g.setCurrentAndTargetValue (g.getTargetValue());
}

void LineChain::setTargets (const GlideValues& targets) noexcept
{
    for (size_t i = 0; i < kNumGlides; ++i)
        glides[i].setTargetValue (targets[i]);
}

void LineChain::jumpTo (const GlideValues& values) noexcept
{
    for (size_t i = 0; i < kNumGlides; ++i)
        glides[i].setCurrentAndTargetValue (values[i]);
}

LineChain::PerGlide<bool> LineChain::process (const juce::dsp::AudioBlock<float>& block, const Settings& settings) noexcept
{
    PerGlide<bool> fellBack {};

    const auto numSamples = block.getNumSamples();
    const auto piece = preparedSpec.maximumBlockSize > 0 ? (size_t) preparedSpec.maximumBlockSize : numSamples;
    if (numSamples <= piece)
    {
        processPiece (block, settings, fellBack);
        return fellBack;
    }

    // A host may hand over more samples than it announced; the oversampler and
    // the dry copy only have room for the announced size.
    for (size_t start = 0; start < numSamples; start += piece)
        processPiece (block.getSubBlock (start, std::min (piece, numSamples - start)), settings, fellBack);
    return fellBack;
}

void LineChain::processPiece (const juce::dsp::AudioBlock<float>& block, const Settings& settings, PerGlide<bool>& fellBack) noexcept
{
    // Each stage runs on one value of each of its glides for the whole piece.
    forEachStage ([&] (auto index)
                  {
                      using Stage = std::tuple_element_t<index, Stages>;
                      auto params = std::get<index> (settings.stages);
                      auto g = firstGlideOf<Stages, index>();
                      for (const auto& glided : detail::glidesOf<Stage>())
                      {
                          params.*glided.value = usable (glides[g], glided.spec.floor, settings.fallback[g], fellBack[g]);
                          ++g;
                      }
                      std::get<index> (stages).process (block, params); });

    if (! isFinite (block))
    {
        block.clear();
        return;
    }

    const auto numSamples = (int) block.getNumSamples();
    for (auto& g : glides)
        g.skip (numSamples);
    forEachStage ([this, numSamples] (auto index)
                  {
                      auto& stage = std::get<index> (stages);
                      if constexpr (requires { stage.advance (numSamples); })
                          stage.advance (numSamples); });
}
} // namespace velatone::dsp
