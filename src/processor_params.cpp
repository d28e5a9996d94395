#include "processor.h"

#include <cmath>
#include <limits>

namespace velatone
{
namespace
{
    constexpr int kVersionHint = 1;

    template <const char* const& id>
    constexpr int kIndexOf = params::indexOf (id);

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

// Once, at construction: the tree keeps each parameter's value at one address for
// its whole life, and a state restore changes the values there, never the
// addresses, so the audio thread reads these pointers without a lock.
void Processor::updateCachedParams()
{
    auto raw = [this] (const char* id)
    { return parameters.getRawParameterValue (id); };

    auto& c = cachedParams;
    c.outputGain = raw (params::outputGain);
    c.toneMode = raw (params::toneMode);
    c.toneDurationMs = raw (params::toneDurationMs);
    c.attackMs = raw (params::attackMs);
    c.releaseMs = raw (params::releaseMs);
    c.baseMidiNote = raw (params::baseMidiNote);
    c.phoneFilterOn = raw (params::phoneFilterOn);
    c.phoneFilterMix = raw (params::phoneFilterMix);
    c.noiseAmount = raw (params::noiseAmount);
    c.saturationAmount = raw (params::saturationAmount);
    c.bitDepthSteps = raw (params::bitDepthSteps);
    c.stereoWidthPct = raw (params::stereoWidthPct);
    c.arpEnabled = raw (params::arpEnabled);
    c.arpTempoBpm = raw (params::arpTempoBpm);
    c.arpRateDivision = raw (params::arpRateDivision);
    c.arpPatternSlot = raw (params::arpPatternSlot);
    c.arpPatternLength = raw (params::arpPatternLength);
    c.arpPlayMode = raw (params::arpPlayMode);
    c.arpSyncToHost = raw (params::arpSyncToHost);
    c.arpSyncReset = raw (params::arpSyncReset);
    c.arpRetrigMode = raw (params::arpRetrigMode);
    c.arpLatch = raw (params::arpLatch);
    c.arpRecord = raw (params::arpRecord);
    c.arpGatePct = raw (params::arpGatePct);
    c.arpMidiChannel = raw (params::arpMidiChannel);
    c.programSelect = raw (params::programSelect);
    c.swingPct = raw (params::swingPct);
    c.intonationCents = raw (params::intonationCents);
    c.dialToneOn = raw (params::dialToneOn);
    c.phoneFilterHPFreq = raw (params::phoneFilterHPFreq);
    c.phoneFilterLPFreq = raw (params::phoneFilterLPFreq);
    c.phoneFilterBPFreq = raw (params::phoneFilterBPFreq);
}

//==============================================================================
void Processor::sanitizeParameters (bool notifyHost)
{
    const auto& fallback = currentProgramRow();

    // Found at compile time: the audio thread never looks a parameter up by name.
    struct Repair
    {
        int index;
        std::atomic<float>* cached;
        float fallback;
        int smoothed; // a SmoothedSlot, or -1
    };

    const std::array<Repair, 6> repairs { {
        { kIndexOf<params::outputGain>, cachedParams.outputGain, fallback.outputGain, smoothedOutputGain },
        { kIndexOf<params::phoneFilterMix>, cachedParams.phoneFilterMix, fallback.phoneFilterMix, smoothedPhoneFilterMix },
        { kIndexOf<params::noiseAmount>, cachedParams.noiseAmount, fallback.noiseAmount, smoothedNoise },
        { kIndexOf<params::saturationAmount>, cachedParams.saturationAmount, fallback.saturationAmount, smoothedSaturation },
        { kIndexOf<params::bitDepthSteps>, cachedParams.bitDepthSteps, (float) fallback.bitDepthSteps, -1 },
        { kIndexOf<params::stereoWidthPct>, cachedParams.stereoWidthPct, fallback.stereoWidthPct, smoothedStereoWidth },
    } };

    for (const auto& r : repairs)
    {
        const auto& row = params::kTable[(size_t) r.index];
        // A gain of zero is never meant: it is what a broken host or state leaves.
        const auto minimum = r.index == kIndexOf<params::outputGain> ? dsp::OutputGain::kMinGain : row.min;

        const auto value = r.cached != nullptr ? r.cached->load (std::memory_order_relaxed) : r.fallback;
        if (std::isfinite (value) && value >= minimum && value <= row.max)
            continue;

        const auto repaired = r.fallback < minimum ? minimum : std::min (r.fallback, row.max);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[r.index]);
        if (param == nullptr)
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (repaired));
        if (notifyHost)
            param->setValueNotifyingHost (normalised);
        else
            param->setValue (normalised);

        if (r.smoothed >= 0)
            requestSmootherSnap ((SmoothedSlot) r.smoothed, repaired);

        if (r.cached != nullptr)
            r.cached->store (repaired, std::memory_order_relaxed);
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
