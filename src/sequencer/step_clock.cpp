#include "step_clock.h"

#include <cmath>
#include <limits>

namespace velatone::sequencer
{
namespace
{
    constexpr double kSecondsPerMinute = 60.0;
} // namespace

StepTiming::StepTiming (double bpm, double beatsPerStep, float swingPct, float gatePct, double sampleRate) noexcept
    : samplesPerStep (std::max (1.0, kSecondsPerMinute / std::max (bpm, 1.0) * beatsPerStep * sampleRate))
    , swing (juce::jlimit (0.0, 1.0, (double) swingPct / 100.0))
    , gateFraction (juce::jlimit (0.0, 100.0, (double) gatePct) * 0.01)
{
    if (! std::isfinite (swing))
        swing = 0.0;
    if (! std::isfinite (gateFraction))
        gateFraction = 1.0;
}

double StepTiming::length (int counter) const noexcept
{
    if (swing <= 0.0)
        return samplesPerStep;
    return samplesPerStep * ((counter % 2) != 0 ? 1.0 + swing / 2.0 : 1.0 - swing / 2.0);
}

int StepTiming::gateSamples (double stepLength) const noexcept { return std::max (1, (int) std::round (stepLength * gateFraction)); }

//==============================================================================
double StepClock::beginStep (const StepTiming& timing) noexcept
{
    const auto length = timing.length (counter);
    ++counter;
    untilNext += length;
    return length;
}

int StepClock::advance (int limit) noexcept
{
    const auto samples = std::min ((int) std::ceil (untilNext), limit);
    untilNext -= samples;
    return samples;
}

PassTiming StepClock::pass (const StepTiming& timing, int numSteps) noexcept
{
    PassTiming pass;
    pass.numSteps = juce::jlimit (0, ArpSlot::kMaxSteps, numSteps);

    StepClock clock;
    for (int k = 0; k < pass.numSteps; ++k)
    {
        pass.stepStarts[(size_t) k] = pass.length;
        clock.beginStep (timing);
        while (! clock.stepDue())
            pass.length += clock.advance (std::numeric_limits<int>::max());
    }
    return pass;
}
} // namespace velatone::sequencer
