#include "programs/program_bank.h"

namespace velatone
{
ProgramBank::ProgramBank (params::Views& v, HandOvers& h, HostNotifier& n, std::function<void()> snapGlidesToParameters)
    : views (v)
    , handOvers (h)
    , host (n)
    , snapGlides (std::move (snapGlidesToParameters))
{
}

//==============================================================================
void ProgramBank::choose (int index, bool force)
{
    index = clampProgram (index);
    if (! force && index == handOvers.currentProgram.load())
        return;

    applyValues (index);
    host.tellBlockValues();
}

void ProgramBank::takeWaitingChange()
{
    if (const auto program = handOvers.program.take())
        choose (*program, false);
}

void ProgramBank::prepare()
{
    if (! handOvers.programsInitialised.load())
    {
        choose (handOvers.currentProgram.load(), true);
        handOvers.programsInitialised.store (true);
        handOvers.applyProgramInFirstBlock.store (false);
    }
    takeWaitingChange();
}

void ProgramBank::keepRestoredValues() noexcept
{
    adoptSelected();
    handOvers.applyProgramInFirstBlock.store (false);
}

void ProgramBank::keepPresetValues() noexcept
{
    keepRestoredValues();
    markRestored();
}

void ProgramBank::markRestored() noexcept
{
    adoptSelected();
    handOvers.programsInitialised.store (true);
}

//==============================================================================
void ProgramBank::applyValues (int index) noexcept
{
    const auto& row = factoryProgram (index);

    views.program.set (index);
    handOvers.currentProgram.store (index);

    auto& line = views.line;
    line.outputGain.set (row.outputGain);
    line.filterOn.set (row.phoneFilterOn);
    line.filterMix.set (row.phoneFilterMix);
    line.noise.set (row.noiseAmount);
    line.saturation.set (row.saturationAmount);
    line.bitDepth.set (row.bitDepthSteps);
    line.width.set (row.stereoWidthPct);

    // Heard at once: no ramp from the old program's values.
    snapGlides();
}

void ProgramBank::applyInBlock (int index) noexcept
{
    applyValues (clampProgram (index));
    host.queueBlockValues();
}

bool ProgramBank::applyWaitingInBlock() noexcept
{
    auto applied = false;

    // A MIDI program change from the last block.
    if (const auto program = handOvers.program.take(); program && *program != handOvers.currentProgram.load())
    {
        applyInBlock (*program);
        applied = true;
    }

    // A fresh instance that was neither prepared nor restored.
    if (handOvers.applyProgramInFirstBlock.exchange (false))
    {
        applyInBlock (handOvers.currentProgram.load());
        handOvers.programsInitialised.store (true);
        applied = true;
    }

    // The current program first, then the parameter (see the class comment).
    const auto current = handOvers.currentProgram.load();
    const auto selected = views.program.get();
    if (selected != current)
    {
        handOvers.program.clear();
        applyInBlock (selected);
        applied = true;
    }
    return applied;
}
} // namespace velatone
