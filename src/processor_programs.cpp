#include "processor.h"

namespace velatone
{
namespace
{
    // A host hears of a value only when it changes. Some hosts prepare a plug-in
    // before they restore its state and deliver what they were told to the
    // first block after the restore: an unchanged program value told at the
    // first preparation would then overwrite the restored one.
    void setValueIfChanged (juce::RangedAudioParameter& param, float normalised)
    {
        normalised = juce::jlimit (0.0f, 1.0f, normalised);
        if (! juce::exactlyEqual (param.getValue(), normalised))
            param.setValueNotifyingHost (normalised);
    }
} // namespace

int Processor::currentProgramClamped() const noexcept
{
    return juce::jlimit (0, kNumPrograms - 1, currentProgram.load());
}

const FactoryProgram& Processor::currentProgramRow() const noexcept
{
    return factoryPrograms[(size_t) currentProgramClamped()];
}

int Processor::getNumPrograms() { return kNumPrograms; }

int Processor::getCurrentProgram() { return currentProgramClamped(); }

void Processor::setCurrentProgram (int index) { applyProgramChange (index, false); }

const juce::String Processor::getProgramName (int index)
{
    return factoryPrograms[(size_t) juce::jlimit (0, kNumPrograms - 1, index)].name;
}

void Processor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void Processor::applyProgramChange (int index, bool force)
{
    index = juce::jlimit (0, kNumPrograms - 1, index);
    if (! force && index == currentProgram.load())
        return;

    // The parameter first: the block compares it with the current program.
    syncProgramParam (index);
    currentProgram.store (index);

    const auto& row = factoryPrograms[(size_t) index];

    struct Setting
    {
        const char* id;
        float value;
        std::atomic<float>* cached;
    };

    const std::array<Setting, 7> settings { {
        { params::outputGain, row.outputGain, cachedParams.outputGain },
        { params::phoneFilterOn, row.phoneFilterOn ? 1.0f : 0.0f, cachedParams.phoneFilterOn },
        { params::phoneFilterMix, row.phoneFilterMix, cachedParams.phoneFilterMix },
        { params::noiseAmount, row.noiseAmount, cachedParams.noiseAmount },
        { params::saturationAmount, row.saturationAmount, cachedParams.saturationAmount },
        { params::bitDepthSteps, (float) row.bitDepthSteps, cachedParams.bitDepthSteps },
        { params::stereoWidthPct, row.stereoWidthPct, cachedParams.stereoWidthPct },
    } };

    for (const auto& s : settings)
        if (auto* param = parameters.getParameter (s.id))
            setValueIfChanged (*param, param->convertTo0to1 (s.value));

    // Heard at once: no ramp from the old program's values.
    requestSmootherSnap (smoothedOutputGain, row.outputGain);
    requestSmootherSnap (smoothedPhoneFilterMix, row.phoneFilterMix);
    requestSmootherSnap (smoothedNoise, row.noiseAmount);
    requestSmootherSnap (smoothedSaturation, row.saturationAmount);
    requestSmootherSnap (smoothedStereoWidth, row.stereoWidthPct);

    for (const auto& s : settings)
        if (s.cached != nullptr)
            s.cached->store (s.value, std::memory_order_relaxed);
}

void Processor::syncProgramParam (int index)
{
    if (auto* param = parameters.getParameter (params::programSelect))
    {
        // Hosts keep their own copy of every parameter's value; told nothing, a
        // VST3 or LV2 host would go on showing (and saving in its automation)
        // the program that was selected before.
        setValueIfChanged (*param, param->convertTo0to1 ((float) index));
        // The audio thread compares this value with the current program at every block.
        if (cachedParams.programSelect != nullptr)
            cachedParams.programSelect->store ((float) index, std::memory_order_relaxed);
    }
}

void Processor::requestProgramChange (int index)
{
    pendingProgram.store (juce::jlimit (0, kNumPrograms - 1, index));
    programChangeUpdater.triggerAsyncUpdate();
}

void Processor::applyQueuedProgramChange()
{
    const auto program = pendingProgram.exchange (-1);
    if (program >= 0)
        applyProgramChange (program, false);
}

void Processor::ProgramChangeUpdater::handleAsyncUpdate() { owner.applyQueuedProgramChange(); }

} // namespace velatone
