#pragma once

#include <juce_core/juce_core.h>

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
} // namespace velatone::dsp
