#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace velatone::dsp
{
/** The dial tone: 350 Hz and 440 Hz together, added to the first two channels
    while it is switched on. Each switch-on starts both sines from phase zero,
    so the tone always begins the same way.
*/
class DialTone
{
public:
    static constexpr float kLowHz = 350.0f;
    static constexpr float kHighHz = 440.0f;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Adds the tone to `block` while `on`; a block with it off ends the tone. */
    void process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept;

private:
    static float sine (float x) { return std::sin (x); }

    juce::dsp::Oscillator<float> low { sine };
    juce::dsp::Oscillator<float> high { sine };
    bool wasOn = false;
};
} // namespace velatone::dsp
