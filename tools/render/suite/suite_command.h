#pragma once

#include "command_line/command_line.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace velatone::render::suite
{
/** Writes a suite (--suite NAME -o DIR), prints its limits (--suite NAME
    --describe) or evaluates a receiver over one (--evaluate DIR --receiver R).
    Throws RenderError for what it cannot do. */
int runSuiteCommand (const CommandLineValues& values, std::ostream& out, std::ostream& err);
} // namespace velatone::render::suite
