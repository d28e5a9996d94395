#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace velatone::render::suite
{
/** True when the command line asks for a suite (--suite) or an evaluation (--evaluate). */
bool isSuiteCommand (const juce::StringArray& args);

/** Writes a suite (--suite NAME -o DIR), prints its limits (--suite NAME
    --describe) or evaluates a receiver over one (--evaluate DIR --receiver R).
    Throws RenderError for what it cannot do. */
int runSuiteCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The suites' part of --help, with the limits the commands keep. */
juce::String suiteHelpText();
} // namespace velatone::render::suite
