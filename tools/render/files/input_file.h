#pragma once

#include "render_app.h"

#include <juce_core/juce_core.h>

#include <string>

namespace velatone::render
{
/** What an input may be, for the messages and the limit. */
struct InputKind
{
    const char* name; // "the batch file", "the state file", "the manifest"
    size_t maxBytes;  // larger inputs are refused before they are read
    int exitCode;     // the status a missing or unreadable input ends with
};

/** The limits, stated in --help: far above any real input, low enough that a
    hostile one cannot exhaust memory. */
inline constexpr size_t kMaxBatchFileBytes = 256u << 20;
inline constexpr size_t kMaxStateFileBytes = 4u << 20;
inline constexpr size_t kMaxManifestBytes = 256u << 20;

/** Reads a whole input file. Only a regular file is read: a FIFO, a device or
    a folder would never end, or never start, and is refused without being
    opened for long. Throws RenderError: `kind.exitCode` when the file is
    missing or unreadable, exitInput when it is not a regular file or passes
    `kind.maxBytes` (the message names the limit), and exitInterrupted when
    `cancel` rises while it is read. */
std::string readInputFile (const juce::File& file, const InputKind& kind, const CancelFlag* cancel);

/** A size for messages: "256 MiB", "64 KiB", "512 bytes". */
juce::String describeBytes (size_t bytes);
} // namespace velatone::render
