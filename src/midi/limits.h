#pragma once

namespace velatone::midi
{
/** The largest value of a MIDI data byte: a controller's value, a velocity. */
inline constexpr float kMaxValue = 127.0f;
} // namespace velatone::midi
