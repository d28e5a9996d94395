#pragma once

#include <array>
#include <cstddef>

namespace velatone::sequencer
{
/** The order in which the steps of a pattern are played. */
enum class PlayMode
{
    Forward,
    Reverse,
    PingPong,
    Random
};

/** One choice of the play mode parameter. */
struct PlayModeChoice
{
    PlayMode mode;
    const char* name;
};

/** The play modes in parameter order, each at its enum value: the parameter's
    choices are these names. */
inline constexpr std::array<PlayModeChoice, 4> kPlayModes { {
    { PlayMode::Forward, "Forward" },
    { PlayMode::Reverse, "Reverse" },
    { PlayMode::PingPong, "PingPong" },
    { PlayMode::Random, "Random" },
} };

static_assert (
    []
    {
        for (std::size_t i = 0; i < kPlayModes.size(); ++i)
            if ((std::size_t) kPlayModes[i].mode != i)
                return false;
        return true;
    }(),
    "a play mode's choice index is its enum value");

/** True for the modes whose first pass after a restart plays the steps as
    written, first to last; Reverse starts on the last step, Random anywhere. */
constexpr bool firstPassPlaysAsWritten (PlayMode mode) noexcept { return mode == PlayMode::Forward || mode == PlayMode::PingPong; }
} // namespace velatone::sequencer
