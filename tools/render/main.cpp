// velatone-render: the Velatone instrument as a command-line renderer. See --help.

#include "render_app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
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
