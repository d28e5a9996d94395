#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace velatone::render
{
/** The renderer's exit statuses, documented in --help. */
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1,        // an unexpected failure of the renderer itself
    exitUsage = 2,          // unknown option, missing or malformed value, value out of range, no dialable number
    exitInput = 3,          // a state file that cannot be read or is no saved state
    exitOutput = 4,         // an output file that cannot be written
    exitVerifyMismatch = 5, // the decoded digits differ from the number
    exitInterrupted = 130,  // stopped by SIGINT or SIGTERM (128 + SIGINT, as shells report it)
};

/** A failure the renderer reports to its user: the message goes to standard
    error and the process ends with `exitCode`. */
struct RenderError : std::runtime_error
{
    RenderError (int code, const juce::String& message)
        : std::runtime_error (message.toStdString())
        , exitCode (code)
    {
    }
    int exitCode;
};

/** The one path by which the command line's faults reach the user: exit
    status 2, with a message that names the option and what it accepts. */
[[noreturn]] inline void usageError (const juce::String& message) { throw RenderError (exitUsage, message); }
} // namespace velatone::render
