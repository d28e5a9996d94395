#pragma once

#include "threads/hand_overs.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velatone
{
/** Where the processor tells the host (and through its listeners an open
    editor) of parameter values it sets itself, rather than the user through a
    control.

    Telling the host may lock, allocate or write to a socket, so only the message
    thread does it. The audio thread sets the values the sound needs at once
    quietly, through the parameter views, and asks for the telling through the
    hand-overs (HandOvers::parameterChanges for a change the host must make,
    HandOvers::hostSync for values the block already made); the hand-over
    watcher carries both out on the message thread with deliver().
*/
class HostNotifier
{
public:
    HostNotifier (juce::AudioProcessorValueTreeState& parameters, HandOvers& threads)
        : tree (parameters)
        , handOvers (threads)
    {
    }

    //==============================================================================
    // Audio thread: requests only.

    /** Asks the message thread to set parameter `index` (normalised `value`) and
        tell the host; dropped when the queue is full. */
    void queueChange (int index, float value) noexcept;

    /** Asks the message thread to tell the host the values the block set on its
        own (a program, a pattern slot's length). */
    void queueBlockValues() noexcept { handOvers.hostSync.raise(); }

    //==============================================================================
    // Message thread.

    /** Carries out the queued changes, oldest first, then tells the block's own values if asked. */
    void deliver();
    /** Carries out the queued changes alone. */
    void applyQueuedChanges();

    /** Tells the host the values the block may set on its own, each only when
        the host's copy differs. */
    void tellBlockValues();

    /** After a restore: every parameter reports exactly its restored value. */
    void tellRestoredValues();

    /** Sets a parameter from its plain value and tells the host. */
    void set (const char* id, float plain);

    /** LV2 only: has the wrapper send the host every parameter's value, changed or not. */
    void announceToLv2Host();

private:
    juce::AudioProcessorValueTreeState& tree;
    HandOvers& handOvers;
};
} // namespace velatone
