#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace velatone::dsp
{
/** The last few thousand output samples, mixed to mono, for the editor's scope.

    Thread contract: the audio thread alone calls capture(); it writes the
    samples and then publishes the write position (release). The editor calls
    copyTo() at any time; it reads the position (acquire) and copies the ring.
    The entries are relaxed atomics, since a copy may overlap a block being
    written: the editor may see a few samples of the newer block, never a torn
    value, and neither side ever waits.
*/
class ScopeRing
{
public:
    static constexpr int kSize = 2048; // a power of two, so that positions wrap by masking

    ScopeRing() noexcept;

    /** Audio thread: appends the block, the mean of the first two channels (or the first alone). */
    void capture (const juce::dsp::AudioBlock<const float>& block) noexcept;

    /** Any thread but the audio thread: resizes `out` to kSize and fills it, oldest sample first. */
    void copyTo (std::vector<float>& out) const;

private:
    std::array<std::atomic<float>, kSize> samples;
    std::atomic<int> writePosition { 0 };
};
} // namespace velatone::dsp
