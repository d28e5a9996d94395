#pragma once

// The level of a key's two tones through a Hann window that slides over the
// signal frame by frame, kept as running sums rather than summed afresh for
// each frame, and computed for a few searches at once.

#include "tone_edges.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace velatone::render::receiver
{
// Each resonator waits on its own previous sample; while it waits, the
// processor works on other searches'. Two fill the time of a processor with
// vectors of two doubles, four one with vectors of four (wide_vectors.h).
inline constexpr size_t kMostSearchesAtOnce = 4;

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

    /** How many searches pay to run at once on this processor. */
    static size_t searchesAtOnce();

    /** The frame levels of each search, of at most kMostSearchesAtOnce
        searches: each the same, bit for bit, however many run with it. */
    std::vector<FrameLevels> levels (const float* samples, size_t numSamples, std::span<const SpanSearch* const> searches);

    struct KeyTerms; // a key's resonators: their frequencies and the Hann window's weights

private:
    const KeyTerms& termsFor (int key);
    template <size_t N>
    std::vector<FrameLevels> levelsOf (const float* samples, size_t numSamples, std::span<const SpanSearch* const> searches);

    const FrameGrid& grid;
    double sampleRate;
    std::array<std::unique_ptr<KeyTerms>, 16> terms; // each key's, worked out when first asked for
};
} // namespace velatone::render::receiver
