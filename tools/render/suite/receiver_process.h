#pragma once

// A receiver that is a program of the user's, run once per file: the one place
// that starts it, reads what it prints and ends it.

#include "render_app.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>

namespace velatone::render::suite
{
/** What a receiver's program may print for one file, ample for a list of
    keys: the rest is counted, not kept, and fails the file. */
inline constexpr size_t kMaxReceiverOutputBytes = 64u << 10;

/** How long a receiver's program may take over one file unless
    --receiver-timeout says otherwise, and the most that option takes. */
inline constexpr int kDefaultReceiverTimeoutSeconds = 60;
inline constexpr int kMaxReceiverTimeoutSeconds = 3600;

struct ProgramLimits
{
    std::chrono::milliseconds timeout { std::chrono::seconds (kDefaultReceiverTimeoutSeconds) };
    const CancelFlag* cancel = nullptr; // ends the program early when it rises
};

struct ProgramRun
{
    std::string output; // the first kMaxReceiverOutputBytes of its standard output
    juce::String error; // why the run failed, when it did
    bool interrupted = false;
};

/** Runs `args` (the program is looked up on the search path) with its
    standard input empty and its standard output caught, in a process group
    of its own, so that whatever it starts (a shell script's pipeline, a
    forgotten `sleep`) can be ended with it: at its time limit and when
    `limits.cancel` rises the group gets SIGTERM and, after a short grace,
    SIGKILL, and once the program has exited anything left in its group gets
    SIGKILL. The time limit covers all of it, reading the output included.
    Safe to call from several threads at once: every descriptor is opened
    close-on-exec, so no other program inherits it (JUCE's ChildProcess closes
    its pipe twice, which can close another thread's file). The program gets
    the renderer's environment with each of `environment` ("NAME=VALUE")
    set, in place of any variable of the same name. */
ProgramRun runReceiverProgram (const juce::StringArray& args, const ProgramLimits& limits, const juce::StringArray& environment = {});
} // namespace velatone::render::suite
