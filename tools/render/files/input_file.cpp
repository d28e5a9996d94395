/*
 * Reads a whole input through state::readRegularFile and turns each fault it reports into a
 * RenderError, whose exit code comes from the caller's kind or is fixed by the fault.
 */
#include "input_file.h"

#include "render_options.h"
#include "state/regular_file.h"

namespace velatone::render
{
juce::String describeBytes (size_t bytes)
{
    // Only exact multiples get a larger unit, so no size is rounded: 1572864 is no whole number of
    // MiB and gives 1536 KiB, while 1500 gives 1500 bytes.
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return juce::String (bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return juce::String (bytes >> 10) + " KiB";
    return juce::String (bytes) + " bytes";
}

std::string readInputFile (const juce::File& file, const InputKind& kind, const CancelFlag* cancel)
{
    using Fault = state::FileReading::Fault;
    const auto name = juce::String (kind.name) + " " + file.getFullPathName();

    auto reading = state::readRegularFile (file, kind.maxBytes, cancel);
    switch (reading.fault)
    {
        case Fault::none: return std::move (reading.bytes);
        case Fault::cannotOpen:
        case Fault::readFailed: throw RenderError (kind.exitCode, "cannot read " + name + ": " + reading.detail);
        case Fault::folder: throw RenderError (kind.exitCode, "cannot read " + name + ": it is a folder");
        case Fault::notRegular: throw RenderError (exitInput, "cannot read " + name + ": only a regular file is read (not a FIFO, a device or a socket)");
        // Leaves the switch for the throw after it, which names the limit.
        case Fault::tooLarge: break;
        case Fault::cancelled: throw RenderError (exitInterrupted, "interrupted");
    }
    throw RenderError (exitInput, name + " is larger than the limit of " + describeBytes (kind.maxBytes));
}
} // namespace velatone::render
