#pragma once

// Receivers for caller ID in recorded audio: spandsp's ADSI receiver, and the
// renderer's own reading of spandsp's FSK demodulator's bits, which frames
// the bytes and checks the message itself. Each resamples to the line's
// 8 kHz and starts from an idle line; a sample rate that is not positive and
// finite throws std::invalid_argument.

#include "caller_id_message.h"

#include <string>
#include <vector>

namespace velatone::telephony::callerid
{
/** What a receiver made of a recording: each message it decoded whole, and
    how many it received whole (as long as its length byte says) but had to
    drop: a wrong checksum, a field that breaks the message's structure. */
struct Reception
{
    std::vector<Fields> messages;
    int dropped = 0;
};

/** spandsp's ADSI receiver for `standard`: its messages walked with
    adsi_next_field. */
Reception receiveWithSpandsp (Standard standard, const float* samples, int numSamples, double sampleRate);

/** spandsp's FSK demodulator at the standard's figures, its bits read by
    the renderer: after at least ten marks a start bit, eight data bits and
    a stop bit that must be a mark, the length byte, the checksum, and the
    fields each of its type, of the length it claims, once. The carrier
    counts from kOwnCarrierDbm0 up, where spandsp's own modem stops at
    -30 dBm0, short of the -36.2 dBm that a Bell 202 receiver must take. */
Reception receiveFsk (Standard standard, const float* samples, int numSamples, double sampleRate);

inline constexpr float kOwnCarrierDbm0 = -40.0f;

/** The DTMF form's message in `digits` as a DTMF receiver heard them:
    'A', the number's digits, 'C', with nothing else around them. */
Reception readDtmfMessage (const std::string& digits);
} // namespace velatone::telephony::callerid
