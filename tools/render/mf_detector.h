#pragma once

// The renderer's own receiver for the signalling systems other than DTMF
// (dtmf_detector.h hears DTMF): multifrequency signals heard by their
// frequencies, one or two of the system's set, and dial pulses by their
// clicks. It reads the frequencies from the signalling table and nothing
// else of the synthesiser, and reports what a receiver of the system would
// make of a recording.

#include "telephony/signalling_systems.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velatone::render
{
/** One signal the receiver heard. */
struct HeardSignal
{
    char key = '\0'; // the keypad character of the key that sends it
    double startMs = 0.0;
    double toneMs = 0.0;  // a dialled digit: from its first break to its last make
    double gapMs = 0.0;   // silence after it, up to the next signal or the end of the audio
    double lowDbm0 = 0.0; // each tone's level; a single tone's in lowDbm0
    double highDbm0 = 0.0;
    double lowHz = 0.0; // each tone's frequency, measured over the signal's steady middle; a single tone's in lowHz
    double highHz = 0.0;
    int pulses = 0; // a dialled digit: its breaks, its rate and its break ratio
    double pulsesPerSecond = 0.0;
    double breakPct = 0.0;
};

struct SignalDetection
{
    std::vector<HeardSignal> signals;

    /** The keypad characters of the signals, in order. */
    std::string keys() const;
};

/** How far a tone may lie from its nominal frequency: a share of it and a number of hertz, added. */
struct FrequencyWindow
{
    double pct = 0.0;
    double hz = 0.0;
};

/** What the receiver takes as a signal. */
struct SignalReceiverLimits
{
    double minToneMs = 30.0;                        // shorter runs are not signals
    double minPauseMs = 20.0;                       // a shorter break in a signal is bridged
    double minLevelDbm0 = -35.0;                    // each tone of a signal
    double maxTwistDb = 10.0;                       // between the two tones of a pair, either way
    double otherToneMarginDb = 15.0;                // every other frequency of the set this far below the signal's weaker tone
    std::optional<FrequencyWindow> frequencyWindow; // each tone's measured frequency within it; unset, not checked
};

/** Hears the tone signals of `system` (MF R1, R2 either way, SS5's register
    and line signals) in `samples` (mono, 1.0 = full scale, a full-scale sine
    at `fullScaleDbm0`): each 20 ms window every 5 ms is measured at every
    frequency of the system's set, and a run of windows that hold exactly one
    signal's tones is that signal, once its measured length (from where its
    weaker tone rises through half its level to where it falls through it) is
    at least the shortest and its frequencies, measured over its middle, lie
    within the window. */
SignalDetection detectToneSignals (signalling::System system, const float* samples, size_t numSamples, double sampleRate, double fullScaleDbm0,
                                   const SignalReceiverLimits& limits = {});

/** Hears loop-disconnect dialling: every click that starts downwards is a
    break, the next that starts upwards its make, and a pause longer than
    `interDigitMs` ends a digit (ten breaks are 0). */
SignalDetection detectPulses (const float* samples, size_t numSamples, double sampleRate, double interDigitMs = 300.0);
} // namespace velatone::render
