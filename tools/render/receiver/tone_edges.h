#pragma once

// Where a key's tones begin and end, to the millisecond and between: the level
// of its two tones through a 30 ms Hann window that slides by 1 ms, and the
// points where that level crosses half its peak.

#include <cstddef>
#include <vector>

namespace velatone::render::receiver
{
/** The sliding window's frames: frame k is centred on sample k * hop, the
    signal taken as padded with silence so that a tone at either end is seen whole. */
struct FrameGrid
{
    FrameGrid (double sampleRate, size_t numSamples);

    size_t window = 0; // samples in each frame
    size_t hop = 0;    // samples from one frame's centre to the next
    size_t frames = 0; // frames over the whole signal

    /** The frame whose centre is nearest `sample`, within the signal's frames. */
    size_t frameAt (double sample) const;
};

/** A stretch where a key's tones stand at half their peak level or more, in
    samples, with interpolated edges. */
struct ToneSpan
{
    double start = 0.0, end = 0.0;
    // Its longest part that never dips under half the peak: all of it, unless
    // a shallow dip (a codec's wobble, a short break) runs through it.
    double steadyStart = 0.0, steadyEnd = 0.0;
};

/** Where to look for one key's tones: frames [fromFrame, toFrame], the peak
    level taken as the highest in frames [peakFrom, peakTo], where the key was heard. */
struct SpanSearch
{
    int key = -1;
    size_t fromFrame = 0, toFrame = 0;
    size_t peakFrom = 0, peakTo = 0;
};

/** The spans each search finds, in the searches' order. */
std::vector<std::vector<ToneSpan>> findToneSpans (const float* samples, size_t numSamples, double sampleRate, const FrameGrid& grid,
                                                  const std::vector<SpanSearch>& searches);
} // namespace velatone::render::receiver
