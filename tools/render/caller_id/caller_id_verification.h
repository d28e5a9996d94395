#pragma once

// --verify for caller ID: the message decoded back by the renderer's own
// receiver and by spandsp's ADSI receiver, each checked field by field
// against what was sent.

#include "render_options.h"
#include "telephony/caller_id_receivers.h"

#include <ostream>
#include <vector>

namespace velatone::render
{
enum class CallerIdReceiver
{
    own,     // spandsp's FSK demodulator read by the renderer (telephony::callerid::receiveFsk), or for DTMF the renderer's own DTMF receiver
    spandsp, // spandsp's ADSI receiver
};

/** What `receiver` decoded of `standard`'s caller ID in `mono` at `sampleRate`. */
telephony::callerid::Reception hearCallerId (CallerIdReceiver receiver, telephony::callerid::Standard standard, const std::vector<float>& mono,
                                             double sampleRate);

/** True when `heard` is the message `sent` and nothing else: one message,
    every field as sent, none dropped. */
bool heardAsSent (const telephony::callerid::Reception& heard, const telephony::callerid::Fields& sent) noexcept;

/** What the receiver made of it, for a report: each message's fields, or
    "nothing". */
std::string describe (const telephony::callerid::Reception& heard);

/** Hears `mono` (the line at options.sampleRate) with both receivers and
    prints what each decoded against what was sent; returns the receivers
    that did not decode the message. */
juce::StringArray verifyCallerId (const std::vector<float>& mono, const RenderOptions& options, std::ostream& out);
} // namespace velatone::render
