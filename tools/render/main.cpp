// velatone-render: the Velatone instrument as a command-line renderer. See --help.

#include "render_app.h"

#include <iostream>

int main (int argc, char* argv[])
{
    return velatone::render::runRenderer (argc, argv, std::cout, std::cerr);
}
