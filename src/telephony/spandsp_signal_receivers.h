#pragma once

// spandsp's receivers for the telephone's other signals, listening to recorded
// audio as spandsp_receiver.h's DTMF receiver does: each call resamples to the
// line's 8 kHz, starts from an idle line and throws std::invalid_argument for a
// sample rate that is not positive and finite.

#include <cstdint>
#include <string>
#include <vector>

namespace velatone::telephony
{
/** `numSamples` mono samples at `sampleRate` as the line's 16-bit samples at
    8 kHz, as spandsp's receivers take them. */
std::vector<std::int16_t> linePcm (const float* samples, int numSamples, double sampleRate);

/** Which multifrequency code a receiver listens for. */
enum class MfCode
{
    bellMf,     // MF R1 (and CCITT No. 5's register signals, which share its frequencies)
    r2Forward,  // R2's forward signals, 1380 to 1980 Hz
    r2Backward, // R2's backward signals, 540 to 1140 Hz
};

/** The signals spandsp's receiver for `code` heard in `numSamples` mono samples
    at `sampleRate` (1.0 = full scale), in order, as spandsp names them: Bell MF
    as 0-9 with KP *, ST #, ST' A, ST'' B and ST''' C; R2 as 1-9, 0 for signal
    10 and B-F for 11 to 15. The R2 receiver reports each signal as it starts
    (its own debouncing is none: a signal must hold for two of its 16.6 ms
    blocks to count here, as R2 receivers' recognition times require). */
std::string decodeMf (MfCode code, const float* samples, int numSamples, double sampleRate);

/** The modem connect tones spandsp's detector tells apart (its
    MODEM_CONNECT_TONES_... codes, by name). */
enum class ConnectTone
{
    none,
    faxCalling,               // CNG: 1100 Hz, 0.5 s on, 3 s off
    answer,                   // ANS (and a fax's CED): 2100 Hz
    answerReversing,          // ANS with phase reversals
    answerModulated,          // ANSam: ANS with 15 Hz amplitude modulation
    answerModulatedReversing, // ANSam with phase reversals
};

/** spandsp's own name of the tone, for messages. */
std::string nameOf (ConnectTone tone);

/** One tone as the detector reported it. */
struct HeardConnectTone
{
    ConnectTone tone = ConnectTone::none;
    double seconds = 0.0; // where in the audio it was reported
};

/** What spandsp's modem connect tone detector, set to listen for `listenFor`,
    reported, in order, the tones' ends left out. */
std::vector<HeardConnectTone> detectConnectTones (ConnectTone listenFor, const float* samples, int numSamples, double sampleRate);
} // namespace velatone::telephony
