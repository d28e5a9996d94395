#pragma once

// --verify for the signalling systems other than DTMF: the renderer's own
// receiver for the system (mf_detector.h) and, with --verify-with spandsp,
// spandsp's receiver for it, each against the number's signals.

#include "render_options.h"
#include "telephony/signalling_systems.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace velatone::render
{
/** The keys of `expected` (keypad characters) that send a signal in `system`:
    the others are silent, and no receiver hears them. */
juce::String soundingKeys (signalling::System system, const juce::String& expected);

/** Hears `mono` (the render at options.sampleRate) as a receiver of `system`
    would and prints what each receiver made of it; returns the receivers that
    did not hear `expected`. Throws RenderError (exitUsage) for --verify-with
    spandsp where spandsp has no receiver for the system (pulse dialling). */
juce::StringArray verifySignalling (signalling::System system, const std::vector<float>& mono, const RenderOptions& options, const juce::String& expected,
                                    std::ostream& out);
} // namespace velatone::render
