#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace velatone::render
{
/** The whole renderer: reads the command line, renders, checks and writes the
    files. Reports go to `out`, errors to `err`; returns the exit status. */
int runRenderer (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace velatone::render
