#include "programs/preset_player.h"

#include <cmath>

namespace velatone
{
PresetPlayer::PresetPlayer (juce::AudioProcessorValueTreeState& parameters, ProgramBank& bank, HostNotifier& notifier)
    : tree (parameters)
    , programs (bank)
    , host (notifier)
{
}

presets::Sound PresetPlayer::capture() const
{
    // As the saved state takes them: the sound's own values, which may be ahead
    // of the host's copy (a program, a repair), through the parameter's range.
    auto sound = presets::Sound::defaults();
    for (size_t i = 0; i < params::kTable.size(); ++i)
    {
        const auto* id = params::kTable[i].id;
        auto* param = tree.getParameter (id);
        const auto* raw = tree.getRawParameterValue (id);
        if (! sound.values[i] || param == nullptr || raw == nullptr)
            continue;
        if (const auto value = raw->load (std::memory_order_relaxed); std::isfinite (value))
            sound.values[i] = param->convertFrom0to1 (param->convertTo0to1 (value));
    }
    return sound;
}

void PresetPlayer::apply (const presets::Sound& sound)
{
    programs.keepPresetValues();

    for (size_t i = 0; i < params::kTable.size(); ++i)
        if (const auto& value = sound.values[i]; value && presets::holds (params::kTable[i].id))
            host.set (params::kTable[i].id, *value);
}
} // namespace velatone
