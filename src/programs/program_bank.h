#pragma once

#include "parameter_views.h"
#include "programs/factory_programs.h"
#include "threads/hand_overs.h"
#include "threads/host_notifier.h"

#include <functional>

namespace velatone
{
/** The factory programs in play: which one is current, applying one, and the
    program changes that arrive from the host, the editor and MIDI.

    Two values name a program. The `programSelect` parameter is what the host and
    the editor set and what the state saves; the current program is the one whose
    values were last applied (HandOvers::currentProgram), and the block compares
    the two to find a program chosen through the parameter. The ordering rule
    that keeps that comparison right across threads: whoever makes a program
    current sets the parameter first and the current program after it, and the
    block reads them in the opposite order, the current program first. A
    difference the block sees then always points to the newer of the two, and
    a program never goes back to an older one. Every write of the current
    program is in this class, and each one follows the rule.

    Applying a program sets its seven values at once, through the parameter
    views, so that the very next block hears them, and has the line's glides
    jump to them (no ramp from the old program). Telling the host is left to the
    message thread (see HostNotifier).
*/
class ProgramBank
{
public:
    /** `snapGlidesToParameters` has the line's glides jump to their parameters'
        values at the start of the next block; it may be called from either thread. */
    ProgramBank (params::Views& views, HandOvers& handOvers, HostNotifier& host, std::function<void()> snapGlidesToParameters);

    //==============================================================================
    // Any thread.

    /** The program last applied. */
    int current() const noexcept { return clampProgram (handOvers.currentProgram.load()); }
    const FactoryProgram& currentRow() const noexcept { return factoryProgram (current()); }
    /** False until a preparation or a restore has settled the first program. */
    bool isInitialised() const noexcept { return handOvers.programsInitialised.load(); }
    /** True while a MIDI program change waits for a block or the message thread. */
    bool changeWaits() const noexcept { return handOvers.program.isWaiting(); }

    //==============================================================================
    // Message thread (and the host's own calls, such as preparing).

    /** Applies program `index` (clamped) and tells the host; without force, the
        current program is left alone. */
    void choose (int index, bool force);
    /** Applies a MIDI program change that no block has taken yet. */
    void takeWaitingChange();
    /** A preset is about to set the sound's values, as a restore does: the
        program the parameter names becomes current without its values being
        applied, and the programs count as settled, so that no first block or
        preparation applies one over the preset's values. */
    void keepPresetValues() noexcept;
    /** The program the parameter names becomes current, its values not applied
        (as preparing starts, and as a restore ends). */
    void adoptSelected() noexcept { handOvers.currentProgram.store (views.program.get()); }
    /** Preparing, once the sound is prepared: a fresh instance, which no state has
        been restored into, takes its program's values, and a MIDI program change
        that waits is applied. */
    void prepare();
    /** Restoring: the program the restored parameter names becomes current, and
        the restored values stand: the program is only remembered, not applied
        over them, not even by a fresh instance's first block. */
    void keepRestoredValues() noexcept;
    /** After a restore: the program is settled, and no later preparation applies it. */
    void markRestored() noexcept;

    //==============================================================================
    // Audio thread.

    /** A MIDI program change, applied by the next block or by the message thread,
        whichever comes first; program numbers past the last program choose it. */
    void queueFromMidi (int programNumber) noexcept { handOvers.program.put (clampProgram (programNumber)); }
    /** Block start: a MIDI program change, a fresh instance's first program, and a
        program chosen through the parameter. True when one was applied; its
        glides then wait as snaps, for the block to take at once. */
    bool applyWaitingInBlock() noexcept;
    /** Applies program `index` in the block, and asks the message thread to tell the host. */
    void applyInBlock (int index) noexcept;

private:
    /** The program's values, and the parameter then the current program (see the class comment). */
    void applyValues (int index) noexcept;

    params::Views& views;
    HandOvers& handOvers;
    HostNotifier& host;
    std::function<void()> snapGlides;
};
} // namespace velatone
