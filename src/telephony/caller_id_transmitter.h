#pragma once

// Caller ID on the line at 8000 Hz, from spandsp's transmitters: the ADSI
// transmitter for a message as its standard sends it, and for a test signal
// that moves the FSK's frequencies, baud rate or levels, spandsp's FSK
// transmitter sending the same bits with its own modem description.

#include "caller_id_message.h"

#include <optional>
#include <vector>

namespace velatone::telephony::callerid
{
/** An FSK signal off its standard's figures: the tones and the bit rate, and
    the space's level above the mark's. */
struct FskShape
{
    double markHz = 0.0, spaceHz = 0.0, baud = 0.0;
    double twistDb = 0.0;  // space level less mark level; the two sit twistDb / 2 either side of the level asked for
    int checksumError = 0; // added to the message's checksum: a faulty sender's message, which a receiver must drop
};

/** True when the two shapes send the same signal (spandsp takes whole hertz
    and hundredths of a baud). */
bool sameSignal (const FskShape& a, const FskShape& b) noexcept;

/** The standard's own FSK. */
FskShape nominalShape (Standard standard) noexcept;

/** The level spandsp's transmitter sends `standard` at, in dBm0 (each tone's
    for the DTMF form), which the renderer takes as the standard's nominal
    level. */
double nominalLevelDbm0 (Standard standard) noexcept;

/** Channel seizure and marks before an FSK message: 300 bits of alternating
    ones and zeros and 180 of marks, which both standards ask for. */
inline constexpr int kSeizureBits = 300;
inline constexpr int kMarkBits = 180;

/** `message` as its standard sends it at 8000 Hz (1.0 = full scale, a
    full-scale sine at `fullScaleDbm0`), at `levelDbm0`. With `shape` (FSK
    standards only) the bits are sent by spandsp's FSK transmitter at those
    figures; a shape equal to the nominal one gives the ADSI transmitter's
    samples. The message must be sendable (whyNotSendable). */
std::vector<float> transmit (const Message& message, double levelDbm0, double fullScaleDbm0, const std::optional<FskShape>& shape = std::nullopt);

/** ETSI's dual-tone alerting signal (2130 and 2750 Hz) as spandsp's ADSI
    transmitter sends it, with the silence it keeps after it, at 8000 Hz;
    `gainDb` moves both tones from spandsp's level. */
std::vector<float> alertSignal (double gainDb, double fullScaleDbm0);
} // namespace velatone::telephony::callerid
