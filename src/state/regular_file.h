#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

namespace velatone::state
{
/** A whole file read, or why it was not. */
struct FileReading
{
    enum class Fault
    {
        none,
        cannotOpen, // missing, unreadable: `detail` is the system's reason
        folder,
        notRegular, // a FIFO, a device or a socket
        tooLarge,
        readFailed, // `detail` is the system's reason
        cancelled,
    };

    std::string bytes;
    Fault fault = Fault::none;
    juce::String detail;

    bool ok() const noexcept { return fault == Fault::none; }
};

/** Reads a whole file of at most `maxBytes`. Only a regular file is read: a
    FIFO, a device or a folder would never end, or never start, and is refused
    without being waited on. A file that grows while it is read is held to the
    same limit. `cancel`, when given, is looked at between pieces of a large read. */
FileReading readRegularFile (const juce::File& file, size_t maxBytes, const std::atomic<bool>* cancel = nullptr);
} // namespace velatone::state
