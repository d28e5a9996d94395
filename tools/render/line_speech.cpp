#include "line_speech.h"

#include "files/mono_audio.h"
#include "render_error.h"
#include "telephony/levels.h"
#include "telephony/resampler.h"
#include "telephony/speech_level.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velatone::render
{
namespace
{
    constexpr int kMaxLevelSteps = 8;
    constexpr double kLevelToleranceDb = 0.01;
} // namespace

std::vector<float> speechForLine (const LineSpeech& speech, double sampleRate, double fullScaleDbm0, const CancelFlag* cancel)
{
    const auto name = "--speech " + speech.file.getFullPathName();
    juce::String error;
    auto audio = readMonoAudio (speech.file, cancel, error);
    if (cancel != nullptr && cancel->load())
        throw RenderError (exitInterrupted, "interrupted");
    if (! audio)
        throw RenderError (exitInput, name + ": " + error);
    if (! (audio->sampleRate > 0.0) || audio->samples.size() > (size_t) std::numeric_limits<int>::max())
        throw RenderError (exitInput, name + ": the recording has no sample rate, or is too long to hold");

    auto samples = std::move (audio->samples);
    if (std::abs (audio->sampleRate - sampleRate) > 0.0)
        samples = telephony::resampleWhole (samples.data(), (int) samples.size(), audio->sampleRate, sampleRate,
                                            telephony::resampledLength ((int) samples.size(), audio->sampleRate, sampleRate));

    // Measured at the line's rate, as the receiver will hear it.
    const auto level = telephony::measureSpeechLevel (samples, sampleRate);
    if (! level)
        throw RenderError (exitInput, name + ": nothing in the recording is loud enough to measure its active level");
    // The measurement counts against the usual full scale; the line's may differ.
    const auto offsetDb = fullScaleDbm0 - telephony::kFullScaleSineDbm0;
    for (auto& s : samples)
        s = std::isfinite (s) ? s : 0.0f;

    // A loud level drives the peaks past full scale, where a digital line
    // clips them: the gain is found so that the level holds as the line carries
    // it, clipped, which takes a step or two more once clipping sets in.
    auto gainDb = speech.activeDbm0 - (level->activeDbm0 + offsetDb);
    std::vector<float> carried (samples.size());
    for (int step = 0; step < kMaxLevelSteps; ++step)
    {
        const auto gain = (float) std::pow (10.0, gainDb / 20.0);
        auto clipped = false;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto v = samples[i] * gain;
            carried[i] = std::clamp (v, -1.0f, 1.0f);
            clipped = clipped || std::abs (v) > 1.0f;
        }
        if (! clipped)
            break;
        const auto heard = telephony::measureSpeechLevel (carried, sampleRate);
        if (! heard)
            break;
        const auto errorDb = speech.activeDbm0 - (heard->activeDbm0 + offsetDb);
        if (std::abs (errorDb) < kLevelToleranceDb)
            break;
        gainDb += errorDb;
    }
    const auto gain = (float) std::pow (10.0, gainDb / 20.0);
    for (auto& s : samples)
        s *= gain;
    return samples;
}
} // namespace velatone::render
