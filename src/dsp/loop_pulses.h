#pragma once

#include "telephony/signalling_systems.h"

#include <array>

namespace velatone::dsp
{
/** The clicks of loop-disconnect dialling as the line carries them: the loop
    current switched off and on by the dial, heard through a line transformer.
    The transformer passes no direct current, so each switching is a step that
    it turns into a thump that dies away, and its leakage inductance rings with
    the winding's capacitance for a few milliseconds after each edge. A break
    is the harder edge (the current collapses through the inductance); a make
    charges the line again and is softer. The band above the speech channel is
    cut, as the line cuts it.

    A train starts with the loop made, breaks `pulses` times at the timing's
    rate and ratio, and stays made afterwards, sounding on only while the last
    edge dies away.
*/
class LoopPulses
{
public:
    /** How long the last edge's click sounds on after the train: by then it has died away 40 dB down. */
    static constexpr double kTailMs = 30.0;

    /** The peak of a break's click at full level, before the caller's gain. */
    static constexpr float kBreakPeak = 0.9f;

    /** Works out the filters for `sampleRate`; never allocates. */
    void prepare (double sampleRate) noexcept;

    /** Starts a train of `pulses` breaks at `timing`. */
    void start (int pulses, const signalling::PulseTiming& timing) noexcept;

    /** Ends the train at once. */
    void stop() noexcept;

    /** True from start() until the last edge has died away. */
    bool isActive() const noexcept { return active; }

    /** The next sample of the line, between about -1 and 1. */
    float next() noexcept;

    /** Samples from the start until the last make's click has died away. */
    double lengthInSamples (int pulses, const signalling::PulseTiming& timing) const noexcept;

private:
    /** A second-order section, direct form II transposed, in double so that
        a filter of low frequency at a high rate stays exact. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
        void clear() noexcept { z1 = z2 = 0.0; }
    };

    bool loopMadeAt (double sample) const noexcept;

    double rate = 48000.0;
    Section transformer; // the high-pass of the transformer's magnetising inductance
    Section ringing;     // the leakage inductance's resonance, excited by each edge
    Section band;        // the line's upper band edge
    double outputScale = 1.0;

    signalling::PulseTiming timing;
    int pulses = 0;
    double position = 0.0; // samples since the start
    double endSample = 0.0;
    bool active = false;
    bool wasMade = true;
};
} // namespace velatone::dsp
