/*
 * capture() averages each block down to one channel and moves a wrapping write index past it, and
 * copyTo() unrolls the ring from that index into a plain vector.
 */
#include "scope_ring.h"

namespace velatone::dsp
{
namespace
{
    constexpr int kMask = ScopeRing::kSize - 1;
}

ScopeRing::ScopeRing() noexcept
{
    for (auto& sample : samples)
        sample.store (0.0f, std::memory_order_relaxed);
}

void ScopeRing::capture (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (block.getNumChannels() < 1)
        return;

    auto p = writePosition.load (std::memory_order_relaxed);
    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto value = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        samples[(size_t) p].store (value, std::memory_order_relaxed);
        // With kSize 2048 the mask is 2047, so 2047 + 1 wraps to 0.
        p = (p + 1) & kMask;
    }

    writePosition.store (p, std::memory_order_release);
}

void ScopeRing::copyTo (std::vector<float>& out) const
{
    out.resize ((size_t) kSize);
    // The slot due to be written next holds the oldest sample, so the copy starts at w and ends
    // with the newest, at w - 1.
    const auto w = writePosition.load (std::memory_order_acquire);
    for (int i = 0; i < kSize; ++i)
        out[(size_t) i] = samples[(size_t) ((w + i) & kMask)].load (std::memory_order_relaxed);
}
} // namespace velatone::dsp
