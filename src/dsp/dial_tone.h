#pragma once

#include "call_progress_tones.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace velatone::dsp
{
/** The line's call-progress tone (the dial tone unless another is chosen),
    or a fax or modem tone, added to the first two channels while it is
    switched on. Each switch-on, and each change of tone, starts the sines from
    phase zero and the cadence from the start of its first "on" (and the
    modulation and phase reversals from theirs), so the tone always begins the
    same way.
*/
class DialTone
{
public:
    static constexpr float kLowHz = 350.0f;
    static constexpr float kHighHz = 440.0f;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Chooses the tone; a different one starts over at the next block. */
    void setTone (LineTone tone, Region region) noexcept;

    /** Adds the tone to `block` while `on`; a block with it off ends the tone. */
    void process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept;

private:
    static float sine (float x) { return std::sin (x); }

    void restart() noexcept;
    /** The cadence's gate for the next sample: 1 in an "on", 0 in an "off", with short ramps between. */
    float nextGate() noexcept;
    /** The modulation and phase reversals' factor for the next sample. */
    float nextShape() noexcept;

    juce::dsp::Oscillator<float> low { sine };
    juce::dsp::Oscillator<float> high { sine };
    const CallProgressTone* tone = &callProgressTone (LineTone::dial, Region::northAmerica);
    float levelGain = 1.0f;
    double sampleRate = 44100.0;
    bool wasOn = false;

    // The cadence: which of its four parts sounds, how many samples of it are
    // left, and the gate's current value and ramp step.
    size_t part = 0;
    double partSamplesLeft = 0.0;
    float gate = 1.0f;
    float gateStep = 1.0f;

    // The modulating sine's phase, in cycles, and the phase reversals' sign
    // and the samples until the next.
    double modulationPhase = 0.0;
    float reversal = 1.0f;
    double reversalSamplesLeft = 0.0;
};
} // namespace velatone::dsp
