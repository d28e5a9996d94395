#pragma once

#include "programs/preset.h"
#include "programs/program_bank.h"
#include "threads/host_notifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velatone
{
/** The processor's side of the user's presets: the sound a preset takes from
    the parameters, and applying one to them.

    Message thread only. Applying sets each value through its parameter and
    tells the host, as the host's own automation would, so the audio thread
    meets it only where it meets any parameter change: in the values it reads
    at each block. First the program bank keeps the values from now on, as
    after a restore (ProgramBank::keepPresetValues): a program chosen just
    before becomes current without its values, and no first block applies
    one. The line glides to the new values as it does for any automation
    (dsp/glide.h: a few tens of milliseconds), so a preset loaded while a key
    sounds does not click, and a render given a preset is the one given the
    same values one by one. A block that runs while the values are being set
    may hear some of them before the rest, as with any host that moves
    several parameters at once.
*/
class PresetPlayer
{
public:
    PresetPlayer (juce::AudioProcessorValueTreeState& parameters, ProgramBank& programs, HostNotifier& host);

    /** Every value a preset holds, as the sound hears it now, on its parameter's steps. */
    presets::Sound capture() const;

    /** Sets the values that `sound` holds; leaves the others alone. */
    void apply (const presets::Sound& sound);

private:
    juce::AudioProcessorValueTreeState& tree;
    ProgramBank& programs;
    HostNotifier& host;
};
} // namespace velatone
