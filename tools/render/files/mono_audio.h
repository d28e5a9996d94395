#pragma once

// Recorded audio as the receivers and the line's speech take it: one channel,
// from any regular file libsndfile reads.

#include "render_app.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velatone::render
{
struct MonoAudio
{
    std::vector<float> samples; // the channels mixed to one, 1.0 = full scale
    double sampleRate = 0.0;
};

/** Opens `file` for reading when it is a regular file: a FIFO or a device
    would keep a reader waiting for ever (O_NONBLOCK lets the open itself
    return at once). Returns the descriptor, or -1 with `error` set. */
int openRegularFile (const juce::File& file, juce::String& error);

/** The audio of a regular file in any format libsndfile reads, its channels
    mixed to one. Stops early when `cancel` rises. Returns nothing, with
    `error` set, for a file it cannot read. */
std::optional<MonoAudio> readMonoAudio (const juce::File& file, const CancelFlag* cancel, juce::String& error);
} // namespace velatone::render
