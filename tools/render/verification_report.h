#pragma once

// What --verify prints of the receivers it ran over a render, and whether
// each heard the number.

#include "dtmf_detector.h"
#include "render_options.h"
#include "rtp/network_damage.h"

#include <ostream>

namespace velatone::render
{
/** Prints what the renderer's own receiver heard, its first and last lines
    under `label`; returns true when it decoded `expected`. */
bool reportVerification (const DetectionResult& result, const RenderOptions& options, const juce::String& expected, std::ostream& out,
                         const char* label = "verify");

/** Prints what spandsp's receiver heard; returns true when it decoded `expected`. */
bool reportSecondOpinion (const juce::String& decoded, const juce::String& expected, std::ostream& out);

/** Hears the packets of a capture as a receiver at its far end would: the
    telephone events as RFC 4733 asks, and with --dtmf-mode inband or both the
    audio through the renderer's own receiver (and spandsp's with
    --verify-with), a press heard on both paths counted once. Prints it all and
    returns the receivers that did not hear `expected`. */
juce::StringArray verifyCapture (const std::vector<rtp::ArrivedPacket>& packets, const RenderOptions& options, const juce::String& expected,
                                 std::ostream& out);
} // namespace velatone::render
