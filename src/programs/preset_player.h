#pragma once

#include "programs/preset.h"
#include "programs/program_bank.h"
#include "threads/host_notifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velatone
{
/** The processor's side of the user's presets: the sound a preset takes from
    the parameters, and applying one to them.

    Message thread only. Applying sets each value through its parameter and
    tells the host, as the host's own automation would, so the audio thread
    meets it only where it meets any parameter change: in the values it reads
    at each block. The factory program the preset names becomes current
    first, without its values (see ProgramBank::adopt), so that no block
    applies that program over the preset's values; then the line's glides jump
    to the new values, as they do for a program: a preset is heard at once.
    A block that runs while the values are being set may hear some of them
    before the rest, as with any host that moves several parameters at once.
*/
class PresetPlayer
{
public:
    PresetPlayer (juce::AudioProcessorValueTreeState& parameters, ProgramBank& programs, HostNotifier& host,
                  std::function<void()> snapGlidesToParameters);

    /** Every value a preset holds, as the sound hears it now, on its parameter's steps. */
    presets::Sound capture() const;

    /** Sets the values that `sound` holds; leaves the others alone. */
    void apply (const presets::Sound& sound);

private:
    juce::AudioProcessorValueTreeState& tree;
    ProgramBank& programs;
    HostNotifier& host;
    std::function<void()> snapGlides;
};
} // namespace velatone
