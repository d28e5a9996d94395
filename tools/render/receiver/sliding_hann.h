#pragma once

// The level of a key's two tones through a Hann window that slides over the
// signal frame by frame, kept as running sums rather than summed afresh for
// each frame, and computed for a few searches at once.

#include "tone_edges.h"

#include <array>
#include <memory>
#include <vector>

namespace velatone::render::receiver
{
// Each resonator waits on its own previous sample; while it waits, the
// processor works on another search's. Two searches fill the time.
inline constexpr size_t kSearchesAtOnce = 2;

/** A key's two tones' amplitudes in each frame of a search, frame `fromFrame`
    first, up to a common factor. */
struct FrameLevels
{
    std::vector<double> low, high;
};

/** The sliding window over one signal, for searches of any key. */
class SlidingHann
{
public:
    SlidingHann (const FrameGrid& grid, double sampleRate);
    ~SlidingHann();

    /** The frame levels of each search given (null for none). */
    std::array<FrameLevels, kSearchesAtOnce> levels (const float* samples, size_t numSamples,
                                                     const std::array<const SpanSearch*, kSearchesAtOnce>& searches);

    struct KeyTerms; // a key's resonators: their frequencies and the Hann window's weights

private:
    const KeyTerms& termsFor (int key);

    const FrameGrid& grid;
    double sampleRate;
    std::array<std::unique_ptr<KeyTerms>, 16> terms; // each key's, worked out when first asked for
};
} // namespace velatone::render::receiver
