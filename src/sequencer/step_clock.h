#pragma once

#include "sequencer/patterns.h"

#include <array>
#include <cstdint>

namespace velatone::sequencer
{
/** The lengths of the steps and of their notes at one tempo, rate, swing and gate. */
class StepTiming
{
public:
    StepTiming (double bpm, double beatsPerStep, float swingPct, float gatePct, double sampleRate) noexcept;

    /** The exact length in samples of the step `counter` steps after the pattern
        started: swing shortens the first step of each pair by half its share of a
        step and lengthens the second by as much. */
    double length (int counter) const noexcept;

    /** The samples that the note of a step `stepLength` long sounds: its gate, at least one. */
    int gateSamples (double stepLength) const noexcept;

private:
    double samplesPerStep;
    double swing;        // 0 to 1
    double gateFraction; // 0 to 1
};

/** Where one pass over a pattern's steps falls, in samples from its first step's start. */
struct PassTiming
{
    std::array<std::int64_t, ArpSlot::kMaxSteps> stepStarts {};
    int numSteps = 0;
    std::int64_t length = 0; // where the step after the last one would start
};

/** Counts the samples until the next step. A step starts on the first whole
    sample at or after its exact time and the remainder carries on, so that steps
    of a fractional length never drift, however the samples are cut into blocks. */
class StepClock
{
public:
    /** Starts over: the next step begins now, as the first of a swing's pair. */
    void restart() noexcept
    {
        untilNext = 0.0;
        counter = 0;
    }

    /** The next step begins now, keeping its place in the swing's pairs. */
    void stepNow() noexcept { untilNext = 0.0; }

    /** True when the next step begins at the current sample. */
    bool stepDue() const noexcept { return untilNext <= 0.0; }

    /** Begins the next step; returns its exact length. */
    double beginStep (const StepTiming& timing) noexcept;

    /** Moves on to the next step's first sample, or by `limit` samples if that
        comes first; returns how many samples it moved. */
    int advance (int limit) noexcept;

    /** The exact samples from the current one to the next step. */
    double samplesUntilNextStep() const noexcept { return untilNext; }

    /** The first `numSteps` steps (at most ArpSlot::kMaxSteps) after a restart:
        what a clock counts out, step by step, as it plays them. */
    static PassTiming pass (const StepTiming& timing, int numSteps) noexcept;

private:
    double untilNext = 0.0;
    int counter = 0;
};
} // namespace velatone::sequencer
