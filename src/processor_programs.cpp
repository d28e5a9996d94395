#include "processor.h"

namespace velatone
{
namespace
{
    // Below the line's lowest gain, the output counts as silenced by mistake.
    constexpr float kSilentGain = dsp::OutputGain::kMinGain;
    constexpr auto kGainGlide = dsp::LineChain::glideIndex (params::outputGain);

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
    return juce::jlimit (0, kNumPrograms - 1, handOvers.currentProgram.load());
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
    if (! force && index == handOvers.currentProgram.load())
        return;

    applyProgramValues (index);
    tellHostTheAudioThreadsValues();
}

void Processor::applyProgramValues (int index) noexcept
{
    const auto& row = factoryPrograms[(size_t) index];

    // The parameter first: the block compares it with the current program, so a
    // difference it sees always points to the newer of the two.
    views.program.set (index);
    handOvers.currentProgram.store (index);

    // Heard at once: no ramp from the old program's values.
    for (size_t i = 0; i < dsp::LineChain::kNumGlides; ++i)
        if (const auto value = row.valueOf (dsp::LineChain::kGlides[i].paramId))
            requestSmootherSnap (i, *value);

    auto& line = views.line;
    line.outputGain.set (row.outputGain);
    line.filterOn.set (row.phoneFilterOn);
    line.filterMix.set (row.phoneFilterMix);
    line.noise.set (row.noiseAmount);
    line.saturation.set (row.saturationAmount);
    line.bitDepth.set (row.bitDepthSteps);
    line.width.set (row.stereoWidthPct);
}

void Processor::applyProgramInBlock (int index) noexcept
{
    applyProgramValues (juce::jlimit (0, kNumPrograms - 1, index));
    applySmootherSnaps();
    handOvers.hostSync.raise();
}

void Processor::takeHandOvers() noexcept
{
    sanitizeParameters (false);
    applySmootherSnaps();

    // A MIDI program change from the last block.
    if (const auto program = handOvers.program.take(); program && *program != handOvers.currentProgram.load())
        applyProgramInBlock (*program);

    // A fresh instance that was neither prepared nor restored.
    if (handOvers.applyProgramInFirstBlock.exchange (false))
    {
        applyProgramInBlock (handOvers.currentProgram.load());
        handOvers.programsInitialised.store (true);
    }

    // The current program first, then the parameter, both read here: a program
    // chosen on the message thread names itself in the parameter before it
    // becomes current, so a difference seen here always points to the newer one.
    const auto current = handOvers.currentProgram.load();
    const auto programSelect = views.program.get();
    if (programSelect != current)
    {
        handOvers.program.clear();
        applyProgramInBlock (programSelect);
    }

    // A gain that has slid to near silence brings the program back.
    if (lineChain.glide (kGainGlide).getCurrentValue() < kSilentGain)
        applyProgramInBlock (currentProgramClamped());
}

void Processor::tellHostTheAudioThreadsValues()
{
    // Hosts keep their own copy of every parameter's value; told nothing, a VST3
    // or LV2 host would go on showing (and saving in its automation) the values
    // from before. The audio thread sets these values without telling anyone,
    // since telling the host or an open editor may lock or allocate.
    static constexpr std::array ids { params::programSelect, params::outputGain, params::phoneFilterOn,
                                      params::phoneFilterMix, params::noiseAmount, params::saturationAmount,
                                      params::bitDepthSteps, params::stereoWidthPct, params::arpPatternLength };

    for (const auto* id : ids)
        if (auto* param = parameters.getParameter (id))
            if (const auto* raw = parameters.getRawParameterValue (id))
                setValueIfChanged (*param, param->convertTo0to1 (raw->load (std::memory_order_relaxed)));
}

void Processor::applyQueuedProgramChange()
{
    if (const auto program = handOvers.program.take())
        applyProgramChange (*program, false);
}

} // namespace velatone
