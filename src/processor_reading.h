#pragma once

#include <atomic>

// How the audio thread reads a cached parameter value: an int or choice is the
// value truncated toward zero, a switch is on above 0.5, and a missing pointer
// reads as the parameter's default.
namespace velatone::detail
{
inline int readInt (const std::atomic<float>* p, int fallback) noexcept
{
    if (p == nullptr)
        return fallback;

    // A host can hand over any float; only a finite value in int range truncates safely.
    const auto value = p->load (std::memory_order_relaxed);
    if (! (value > -1.0e9f && value < 1.0e9f))
        return fallback;
    return (int) value;
}

inline float readFloat (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

inline bool readSwitch (const std::atomic<float>* p, bool fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) > 0.5f : fallback;
}
} // namespace velatone::detail
