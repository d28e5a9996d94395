#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

namespace velatone::dsp
{
/** A band-limiting kernel for one fixed change of rate, sampled once at every
    phase the change meets, so that reading the input at a position costs only
    multiply-adds over one row.

    Output sample n sits at input position n * step / phases: a whole input
    sample and a phase, the fraction in phases-ths of a sample. Row p holds the
    kernel's weights of the input samples around a position of phase p, from
    firstTap() samples before (or after, if positive) its whole sample, for
    length() samples; weights beyond the kernel's reach are zero.

    prepare() allocates; everything else neither allocates nor waits.
*/
class PolyphaseKernel
{
public:
    /** A position in the input: `sample` plus `phase` / phases(). */
    struct Position
    {
        juce::int64 sample = 0;
        int phase = 0;
    };

    /** Samples `kernel` (its argument an offset from the position, in input
        samples; zero from `reach` on) for output steps of `step` / `phases`
        input samples. */
    void prepare (int step, int phases, double reach, const std::function<float (double)>& kernel);

    /** The input position of output sample `index` (which may be negative). */
    Position positionOf (juce::int64 index) const noexcept;

    /** Moves `position` on by one output sample. */
    void advance (Position& position) const noexcept
    {
        position.sample += wholeStep;
        position.phase += phaseStep;
        if (position.phase >= numPhases)
        {
            position.phase -= numPhases;
            ++position.sample;
        }
    }

    /** The offset from a position's whole sample to the first input sample a row weighs. */
    int firstTap() const noexcept { return first; }

    /** Input samples a row weighs. */
    int length() const noexcept { return rowLength; }

    /** The kernel at a position of `phase` over each of `numWindows` signals:
        windows[w] holds length() input samples of one, from the sample
        firstTap() from the position's; out[w] takes the result. Signals read
        together share each row's trip from memory. */
    void apply (int phase, const float* const* windows, float* out, int numWindows) const noexcept;

private:
    using Weigh = void (*) (const float* row, const float* const* windows, float* out, int length) noexcept;
    Weigh weighOne = nullptr, weighTwo = nullptr;
    std::vector<float> rows;
    int numPhases = 1;
    int wholeStep = 1, phaseStep = 0;
    int first = 0;
    int rowLength = 0;
};

/** The same kind of kernel laid out for outputs read in order: kWidth
    consecutive outputs at a time, each input sample weighed for all of them
    at once, so that no output needs a sum of its own taps across a register.

    Output n sits at input position n * step / phases, as for PolyphaseKernel.
    The pattern of positions repeats every `phases` outputs, so groups start at
    each multiple of it and every kWidth outputs after; the last group of a
    repeat may hold fewer. A group's weights are those of its place in the repeat.

    prepare() allocates; everything else neither allocates nor waits.
*/
class PolyphaseGroups
{
public:
    static constexpr int kWidth = 8;

    /** Samples `kernel` (its argument an offset from the position, in input
        samples; zero from `reach` on) for output steps of `step` / `phases`
        input samples. */
    void prepare (int step, int phases, double reach, const std::function<float (double)>& kernel);

    struct Group
    {
        juce::int64 firstInput = 0; // the first input sample its window holds
        int place = 0;              // its place in the repeat
        int lane = 0;               // the output's place in it
        int size = kWidth;          // its outputs
    };

    /** The group that output `index` (which may be negative) belongs to. */
    Group groupOf (juce::int64 index) const noexcept;

    /** Input samples a group's window holds. */
    int length() const noexcept { return groupLength; }

    using Outputs = std::array<float, kWidth>;

    /** Every output of `group`, for each of `numWindows` signals: windows[w]
        holds length() input samples of one from group.firstInput, and out[w]
        takes its outputs by lane (lanes past group.size hold nothing useful). */
    void apply (const Group& group, const float* const* windows, Outputs* out, int numWindows) const noexcept;

    using Weigh = void (*) (const float* weights, const float* const* windows, Outputs* out, int length) noexcept;

private:
    Weigh weighOne = nullptr, weighTwo = nullptr;
    std::vector<float> weights;            // by place, then input sample, then lane
    std::vector<juce::int64> groupSamples; // each place's first output's whole input sample, in the repeat
    int numPhases = 1;
    int step = 1;
    int first = 0;
    int groupLength = 0;
};
} // namespace velatone::dsp
