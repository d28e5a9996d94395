#include "processor.h"

#include <cmath>
#include <limits>

namespace velatone
{
namespace
{
    constexpr int kVersionHint = 1;

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const params::Spec& row)
    {
        const juce::ParameterID id { row.id, kVersionHint };
        switch (row.kind)
        {
            case params::Kind::real:
                return std::make_unique<juce::AudioParameterFloat> (id, row.name, juce::NormalisableRange<float> (row.min, row.max, row.step, 1.0f), row.def);
            case params::Kind::integer:
                return std::make_unique<juce::AudioParameterInt> (id, row.name, (int) row.min, (int) row.max, (int) row.def);
            case params::Kind::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, row.name, row.def > 0.5f);
            case params::Kind::choice:
                break;
        }

        juce::StringArray labels;
        for (const auto* label : row.labels)
            labels.add (label);
        return std::make_unique<juce::AudioParameterChoice> (id, row.name, labels, (int) row.def);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::createParams()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : params::kTable)
        layout.add (makeParameter (row));
    return layout;
}

//==============================================================================
void Processor::sanitizeParameters (bool notifyHost)
{
    const auto& fallback = currentProgramRow();

    // Through the bound views: the audio thread never looks a parameter up by name.
    struct Repair
    {
        params::PlainValue& value;
        float fallback;
        int smoothed; // a SmoothedSlot, or -1
    };

    const std::array<Repair, 6> repairs { {
        { views.line.outputGain, fallback.outputGain, smoothedOutputGain },
        { views.line.filterMix, fallback.phoneFilterMix, smoothedPhoneFilterMix },
        { views.line.noise, fallback.noiseAmount, smoothedNoise },
        { views.line.saturation, fallback.saturationAmount, smoothedSaturation },
        { views.line.bitDepth, (float) fallback.bitDepthSteps, -1 },
        { views.line.width, fallback.stereoWidthPct, smoothedStereoWidth },
    } };

    for (const auto& r : repairs)
    {
        const auto& row = r.value.row();
        // A gain of zero is never meant: it is what a broken host or state leaves.
        const auto minimum = &r.value == &views.line.outputGain ? dsp::OutputGain::kMinGain : row.min;

        const auto value = r.value.plain();
        if (std::isfinite (value) && value >= minimum && value <= row.max)
            continue;

        const auto repaired = r.fallback < minimum ? minimum : std::min (r.fallback, row.max);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[r.value.index()]);
        if (param == nullptr)
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (repaired));
        if (notifyHost)
            param->setValueNotifyingHost (normalised);
        else
            param->setValue (normalised);

        if (r.smoothed >= 0)
            requestSmootherSnap ((SmoothedSlot) r.smoothed, repaired);

        r.value.setPlain (repaired);
    }
}

//==============================================================================
void Processor::requestSmootherSnap (SmoothedSlot slot, float value) noexcept
{
    smootherSnaps[(size_t) slot].store (value, std::memory_order_release);
}

void Processor::applySmootherSnaps() noexcept
{
    for (int i = 0; i < numSnappableSmoothers; ++i)
    {
        const auto value = smootherSnaps[(size_t) i].exchange (std::numeric_limits<float>::quiet_NaN(), std::memory_order_acq_rel);
        if (! std::isnan (value))
            smootherFor ((SmoothedSlot) i).setCurrentAndTargetValue (value);
    }
}

Processor::Smoothed& Processor::smootherFor (SmoothedSlot slot) noexcept
{
    auto& glides = lineChain.glides();
    switch (slot)
    {
        case smoothedPhoneFilterMix: return glides.phoneFilterMix;
        case smoothedNoise: return glides.noiseAmount;
        case smoothedSaturation: return glides.saturationAmount;
        case smoothedStereoWidth: return glides.stereoWidthPct;
        case smoothedOutputGain:
        case numSnappableSmoothers:
        default: return glides.outputGain;
    }
}

//==============================================================================
void Processor::enqueueParamUpdate (int index, float value) noexcept
{
    if (index < 0 || index >= params::count)
        return;

    const auto scope = paramUpdateFifo.write (1);
    if (scope.blockSize1 < 1)
        return;

    paramUpdates[(size_t) scope.startIndex1] = { index, juce::jlimit (0.0f, 1.0f, value) };
    // No trigger from here: the message thread's poll drains the queue.
}

void Processor::applyQueuedParamUpdates()
{
    const auto ready = paramUpdateFifo.getNumReady();
    const auto scope = paramUpdateFifo.read (ready);

    auto apply = [this] (const ParamUpdate& update)
    {
        if (auto* param = getParameters()[update.index])
            param->setValueNotifyingHost (update.value);
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        apply (paramUpdates[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (paramUpdates[(size_t) (scope.startIndex2 + i)]);
}

} // namespace velatone
