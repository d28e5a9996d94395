#pragma once

#include "render_options.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <ostream>

namespace velatone::render
{
/** The whole renderer: reads the command line, renders, checks and writes the
    files, or renders every row of a batch file (--batch). Reports go to `out`,
    errors to `err`; returns the exit status. It initialises JUCE for its
    duration, so it must be called on the main thread. */
int runRenderer (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The same from a program's own arguments (`argv[0]` is the program). Every
    argument must be UTF-8: JUCE's strings cannot hold anything else, and a
    mangled file name or number would be rendered as something else. With a
    ScopedInterruptHandler in place (main() holds one for the whole process),
    SIGINT and SIGTERM stop the render between two blocks: no partial file is
    left, and the status is exitInterrupted. */
int runRenderer (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/** Keeps JUCE's timer thread while it exists. Each processor's parameters start
    a timer, and JUCE stops the thread whenever its last timer goes, polling for
    the thread's end in steps of 2 ms, and starts it again with the next: one
    of these, made after JUCE's initialisation and gone before its shutdown,
    spares renders that follow one another both. */
struct TimerThreadKeeper : juce::Timer
{
    void timerCallback() override {}
};

/** Set to true, from any thread or a signal handler, to stop the renders that
    watch it. */
using CancelFlag = std::atomic<bool>;

/** Called now and then with the share of one render done, 0 to 1. */
using RenderProgress = std::function<void (double fraction)>;

/** Renders one set of options to its files and runs its checks, as one run of
    the renderer does: reports (the --verify table) go to `out`; each error
    goes to `err` as one line, "velatone-render: " and the message. Returns the
    exit status and throws nothing.

    Every file is written whole or not at all. When `cancel` turns true the
    render stops at the next block, removes its temporary files and returns
    exitInterrupted, writing nothing to `err`. `progress`, when given, hears
    how far the render is; nothing is drawn on the terminal. `report`, when
    given, is filled in once the files are written.

    Several threads may call it at once, each with its own options and
    streams, once JUCE is initialised: a juce::ScopedJuceInitialiser_GUI made
    on the main thread (runRenderer makes one) must outlive every call. */
/** What a render tells its caller besides its files. */
struct RenderReport
{
    /** For a packet capture, the keys a receiver that follows RFC 4733 must
        hear in the packets that arrived: one for each event of which any
        packet came (see rtp::keysCarriedBy). */
    juce::String keysCarried;
};

int renderToFiles (const RenderOptions& options, std::ostream& out, std::ostream& err, const CancelFlag* cancel = nullptr,
                   const RenderProgress& progress = {}, RenderReport* report = nullptr);
} // namespace velatone::render
