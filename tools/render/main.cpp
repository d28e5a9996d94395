// velatone-render: the Velatone instrument as a command-line renderer. See --help.

#include "render_app.h"

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return velatone::render::runRenderer (args, std::cout, std::cerr);
}
