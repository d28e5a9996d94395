#pragma once

// --verify for the signalling systems other than DTMF: the renderer's own
// receiver for the system (mf_detector.h) and, with --verify-with spandsp,
// spandsp's receiver for it, each against the number's signals.

#include "render_options.h"
#include "telephony/signalling_systems.h"
#include "telephony/spandsp_signal_receivers.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velatone::render
{
/** The keys of `expected` (keypad characters) that send a signal in `system`:
    the others are silent, and no receiver hears them. */
juce::String soundingKeys (signalling::System system, const juce::String& expected);

/** spandsp's receiver for the system, where it has one (none for DTMF, which
    spandsp_receiver.h hears, nor for pulses). */
std::optional<telephony::MfCode> spandspCodeFor (signalling::System system);

/** The keypad characters of what spandsp's receiver reported (its codes, as
    decodeMf names them); '?' for a code no key of `system` has. */
juce::String keysOfCodes (signalling::System system, const std::string& codes);

/** Hears `mono` (the render at options.sampleRate) as a receiver of `system`
    would and prints what each receiver made of it; returns the receivers that
    did not hear `expected`. Throws RenderError (exitUsage) for --verify-with
    spandsp where spandsp has no receiver for the system (pulse dialling). */
juce::StringArray verifySignalling (signalling::System system, const std::vector<float>& mono, const RenderOptions& options, const juce::String& expected,
                                    std::ostream& out);
} // namespace velatone::render
