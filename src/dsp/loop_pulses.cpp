#include "loop_pulses.h"

#include <algorithm>
#include <cmath>

namespace velatone::dsp
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // A line transformer of a telephone: its magnetising inductance against the
    // line's resistance puts its low corner near 150 Hz, and its leakage
    // inductance rings with the winding capacitance around 1.3 kHz.
    constexpr double kTransformerHz = 150.0;
    constexpr double kRingingHz = 1300.0;
    constexpr double kRingingQ = 5.0;
    constexpr double kBandEdgeHz = 3400.0;
    constexpr double kButterworthQ = 0.70710678118654752;

    // How hard each edge rings, and how much of the step's thump is heard.
    constexpr double kBreakRing = 1.0;
    constexpr double kMakeRing = 0.45;
    constexpr double kThumpShare = 0.55;
    constexpr double kRingShare = 0.6;

    struct Coefficients
    {
        double b0, b1, b2, a1, a2;
    };

    // The biquads of the RBJ audio-EQ cookbook.
    Coefficients highPass (double hz, double q, double rate)
    {
        const auto w = 2.0 * kPi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        return { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    Coefficients lowPass (double hz, double q, double rate)
    {
        const auto w = 2.0 * kPi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    // Constant 0 dB peak gain.
    Coefficients bandPass (double hz, double q, double rate)
    {
        const auto w = 2.0 * kPi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        return { alpha / a0, 0.0, -alpha / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    template <typename Section>
    void set (Section& s, const Coefficients& c)
    {
        s.b0 = c.b0;
        s.b1 = c.b1;
        s.b2 = c.b2;
        s.a1 = c.a1;
        s.a2 = c.a2;
        s.clear();
    }
} // namespace

void LoopPulses::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    const auto nyquistShare = 0.45 * rate;
    set (transformer, highPass (std::min (kTransformerHz, nyquistShare), kButterworthQ, rate));
    set (ringing, bandPass (std::min (kRingingHz, nyquistShare), kRingingQ, rate));
    set (band, lowPass (std::min (kBandEdgeHz, nyquistShare), kButterworthQ, rate));
    // An edge is one sample's impulse: scaled by the rate, its ringing has the
    // same height at every rate, as an analogue edge would.
    outputScale = rate * kRingingQ / (2.0 * kPi * std::min (kRingingHz, nyquistShare));
    stop();
}

void LoopPulses::start (int count, const signalling::PulseTiming& newTiming) noexcept
{
    timing = newTiming;
    pulses = std::max (0, count);
    position = 0.0;
    endSample = lengthInSamples (pulses, timing);
    wasMade = true;
    transformer.clear();
    ringing.clear();
    band.clear();
    active = pulses > 0;
}

void LoopPulses::stop() noexcept
{
    active = false;
    pulses = 0;
}

double LoopPulses::lengthInSamples (int count, const signalling::PulseTiming& t) const noexcept
{
    return (t.trainMs (count) + kTailMs) * 0.001 * rate;
}

bool LoopPulses::loopMadeAt (double sample) const noexcept
{
    const auto ms = sample * 1000.0 / rate;
    if (ms >= timing.trainMs (pulses))
        return true;
    const auto phase = std::fmod (ms, timing.periodMs);
    return phase >= timing.breakMs();
}

float LoopPulses::next() noexcept
{
    if (! active)
        return 0.0f;

    const auto made = loopMadeAt (position);
    // The current as the loop carries it, less its steady value, so that a made
    // loop at rest is silence.
    const auto current = made ? 0.0 : -1.0;
    auto edge = 0.0;
    if (made != wasMade)
        edge = made ? kMakeRing : -kBreakRing;
    wasMade = made;

    const auto thump = transformer.process (current);
    const auto ring = ringing.process (edge * outputScale);
    const auto out = band.process (kThumpShare * thump + kRingShare * ring);

    position += 1.0;
    if (position >= endSample)
        active = false;
    return (float) (out * kBreakPeak);
}
} // namespace velatone::dsp
