#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace velatone::render
{
/** The whole renderer: reads the command line, renders, checks and writes the
    files. Reports go to `out`, errors to `err`; returns the exit status. */
int runRenderer (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The same from a program's own arguments (`argv[0]` is the program). Every
    argument must be UTF-8: JUCE's strings cannot hold anything else, and a
    mangled file name or number would be rendered as something else. */
int runRenderer (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace velatone::render
