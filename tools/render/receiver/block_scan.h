#pragma once

// The receiver's first look at a recording: the eight tones' levels over short
// blocks that do not overlap, and the blocks where one key's pair stands out
// from the rest. Only around those does the receiver look closely.

#include "dtmf_detector.h"
#include "goertzel.h"

#include <vector>

namespace velatone::render::receiver
{
// Long enough for a filter to tell the neighbouring low tones apart (73 Hz is
// just under one bin), short enough that the shortest tone a receiver must
// hear, 40 ms, holds two whole blocks wherever it falls.
inline constexpr double kBlockSeconds = 0.0125;

size_t blockLength (double sampleRate);

/** The eight nominal tones, or the key's two replaced by the frequencies measured. */
std::array<double, kBankSize> bankFrequencies (int key = -1, double lowHz = 0.0, double highHz = 0.0);

/** What a block must show to count for a key. */
struct BlockTest
{
    double minAmplitude; // each tone's
    double minDominance; // each tone's amplitude over the strongest other tone of its group
    double minPairShare; // the pair's power over the block's
    double minTwistDb = -1000.0, maxTwistDb = 1000.0;
};

/** Whether `levels` show key `key` (0 to 15) under `test`. */
bool showsKey (const BlockLevels& levels, int key, const BlockTest& test);

/** A stretch of blocks that heard one key, with no block between that heard another. */
struct KeyStretch
{
    int key = -1;
    size_t firstBlock = 0, lastBlock = 0;
};

/** The stretches where a key's pair may be, found loosely enough to take in
    every tone that `limits` could accept; in time order. */
std::vector<KeyStretch> findKeyStretches (const float* samples, size_t numSamples, double sampleRate, const ReceiverLimits& limits);
} // namespace velatone::render::receiver
