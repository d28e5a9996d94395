// velatone-render: the Velatone instrument as a command-line renderer. See --help.

#include "interruption.h"
#include "render_app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
    // For the whole process, JUCE's start and shutdown included: a signal that
    // came after the renders had stopped, with the handler gone, would kill the
    // process with the signal instead of ending it with 130.
    const velatone::render::ScopedInterruptHandler interruptHandler;
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const velatone::render::TimerThreadKeeper timerThread;
    const auto status = velatone::render::runRenderer (argc, argv, std::cout, std::cerr);

#if VELATONE_QUICK_EXIT
    // Every file is written and closed: the process ends here, without JUCE's
    // shutdown, whose wait for the timer thread alone is a tenth of a short
    // render started from a script. The sanitizer builds end normally, so that
    // their checks at exit still run.
    std::cout.flush();
    std::fflush (nullptr);
    std::_Exit (status);
#else
    return status;
#endif
}
