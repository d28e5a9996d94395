#pragma once

#include "state/json_text.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace velatone::render
{
// The limits of JSON text, shared with the plug-in's presets.
using state::kMaxJsonExponentDigits;
using state::kMaxJsonIntegerDigits;
using state::kMaxJsonNesting;

/** Parses JSON text read from a file that anyone can edit (see
    state::parseJsonText). Throws RenderError (exitInput) with `what` and the
    problem, naming the line. */
juce::var parseJsonInput (std::string_view text, const juce::String& what);
} // namespace velatone::render
