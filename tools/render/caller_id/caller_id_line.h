#pragma once

// What the line carries around the rings when the exchange sends caller ID:
// the ringing itself is a voltage, not audio, so each ring period is the
// line's silence, timed by the region's ring cadence.
//
// Bell 202: the first ring, then the message 500 ms into the silence after
// it, then the second ring, at least 200 ms after the message's end (the
// silence is longer than the cadence's only when a message needs it). ETSI's
// V.23 and DTMF forms come before the ringing, as on a line that reverses its
// polarity to wake the receiver (a reversal carries no audio): V.23 after the
// dual-tone alerting signal, then two ring periods.

#include "caller_id_request.h"
#include "dsp/call_progress_tones.h"
#include "line_impairments.h"

#include <vector>

namespace velatone::render
{
struct CallerIdLine
{
    std::vector<float> samples; // mono at rate
    double rate = 0.0;
    SampleSpan message;            // where the message sounds
    std::vector<SampleSpan> rings; // the ring periods, silent
};

/** The timings the layout uses, in ms. */
namespace callerIdTiming
{
    inline constexpr double kIdleMs = 100.0;          // the line before the alert or an ETSI message
    inline constexpr double kAfterRingMs = 500.0;     // Bell 202: from the first ring's end to the message
    inline constexpr double kBeforeRingMs = 200.0;    // Bell 202: the least from the message's end to the next ring
    inline constexpr double kAfterAlertMs = 100.0;    // V.23: from the alert's pause to the message
    inline constexpr double kBeforeRingingMs = 500.0; // ETSI: from the message's end to the ringing
} // namespace callerIdTiming

/** The region's ring period and the silence between two, in ms. A cadence
    of two rings close together (the United Kingdom's) is one ring period. */
struct RingCadence
{
    double ringMs, silenceMs;
};
RingCadence ringCadenceOf (dsp::Region region) noexcept;

/** The line of `request` (resolved) at `levelDbm0` (the message's; the
    alert moves with it), at 8000 Hz. */
CallerIdLine callerIdLine (const CallerIdRequest& request, dsp::Region region, double levelDbm0, double fullScaleDbm0);

/** The same line at `sampleRate`, the spans moved with it. */
CallerIdLine resampled (const CallerIdLine& line, double sampleRate);
} // namespace velatone::render
