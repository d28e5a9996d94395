#pragma once

// The caller ID receivers a cid suite is heard with: the renderer's own
// (spandsp's FSK demodulator with the renderer's reading of its bits) and
// spandsp's ADSI receiver. Each tells a file's standard by the folder it
// lies in, and prints each message it decoded as a cmd: receiver does.

#include "receivers.h"
#include "telephony/caller_id_message.h"

#include <memory>
#include <optional>

namespace velatone::render::suite
{
/** A message as receivers print it, one line: the date and time, a space, the
    number, and a comma and the name when it has one ("01011200
    5550199,Jane Doe"); for the DTMF form the number alone. */
juce::String messageLine (const telephony::callerid::Fields& fields);

/** What a cmd: receiver printed, one message a line (blank lines and the
    spaces around a line left out), as one text with "; " between the
    messages; nothing when the output is not printable text. */
std::optional<juce::String> messagesIn (std::string_view printed);

/** The standard a cid suite's row is of: its property's name before the
    first dash ("bell202-mark"); none for a reference, whose folder names it. */
std::optional<telephony::callerid::Standard> standardOfRow (const juce::String& property);

/** "own" or "spandsp" for a cid suite. */
std::unique_ptr<SuiteReceiver> makeCallerIdReceiver (const juce::String& name, const CancelFlag* cancel);
} // namespace velatone::render::suite
