#pragma once

// What a telephone call does to the finished render after the plug-in has
// played it: a drop-out in each tone, a hum or whistle on the line, hiss, and
// a speech codec. Each is measured against the dBm0 reference, and all of it is
// reproducible from a seed.

#include "line_speech.h"
#include "telephony/codec_names.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <span>
#include <vector>

namespace velatone::render
{
/** One steady sine on the line. */
struct Interference
{
    double hz = 0.0;
    double dbm0 = 0.0;
};

/** The impairments the command line asks for, applied in this order after the
    plug-in's line chain: break, interference, noise, speech, codec. */
struct LineImpairments
{
    std::optional<double> breakMs;            // a silence this long in the middle of every tone
    std::optional<Interference> interference; // over the whole render
    std::optional<double> snrDb;              // white noise this far below the tones, over the whole render
    std::optional<LineSpeech> speech;         // a recording over the whole render, repeated to fill it
    telephony::Codec codec = telephony::Codec::none;

    bool any() const noexcept { return breakMs || interference || snrDb || speech || codec != telephony::Codec::none; }
};

/** Samples [start, end) of the render. */
struct SampleSpan
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

/** The line's noise, reproducible from --seed: apart from the plug-in's own
    noise, which draws from the seed itself. */
juce::Random lineNoiseSource (std::optional<juce::int64> seed);

/** Applies `line` to `audio`, the whole render at `sampleRate`, in which the
    tones are held over `tones` (in order). The noise's power is the tones'
    mean power over those spans (less the breaks) lowered by the ratio, and the
    same noise, interference and `speech` (the line's recording, as
    speechForLine gives it) go to every channel, as on the one line they
    stand for. Throws RenderError (exitUsage) for a break that is not shorter
    than every tone. */
void applyLineImpairments (juce::AudioBuffer<float>& audio, double sampleRate, const std::vector<SampleSpan>& tones,
                           const LineImpairments& line, double fullScaleDbm0, juce::Random& random, std::span<const float> speech = {});
} // namespace velatone::render
