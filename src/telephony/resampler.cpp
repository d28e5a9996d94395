#include "resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velatone::telephony
{
namespace
{
    bool isUsableRate (double rate) { return std::isfinite (rate) && rate > 0.0; }

    size_t toSize (int count) { return (size_t) std::max (0, count); }
} // namespace

struct Resampler::Converter
{
    Converter (double inputRate, double outputRate, int channels)
        : numChannels (channels)
    {
        // Channels in their own buffers, as JUCE keeps them; one thread, so that
        // a converter never competes with the audio for the other cores.
        const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const auto quality = soxr_quality_spec (SOXR_HQ, 0);
        const auto runtime = soxr_runtime_spec (1);
        soxr_error_t error = nullptr;
        handle = soxr_create (inputRate, outputRate, (unsigned) channels, &error, &io, &quality, &runtime);
        if (error != nullptr || handle == nullptr)
        {
            soxr_delete (handle);
            throw std::runtime_error (std::string ("cannot create the resampler: ") + soxr_strerror (error));
        }
    }

    ~Converter() { soxr_delete (handle); }

    Converter (const Converter&) = delete;
    Converter& operator= (const Converter&) = delete;

    /** One call of the converter; `input` null marks the end of the input. */
    Progress run (const float* const* input, int numInput, float* const* output, int outputCapacity)
    {
        // The converter takes its output channels as an untyped pointer to the
        // array of channel pointers; it writes the samples, never the array.
        size_t consumed = 0, produced = 0;
        const auto error = soxr_process (handle, input, toSize (numInput), input != nullptr ? &consumed : nullptr,
                                         const_cast<float**> (output), toSize (outputCapacity), &produced);
        if (error != nullptr)
            return {};

        // A NaN or an infinity in the input spreads over a filter's length; that
        // stretch comes out as silence.
        for (int ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < produced; ++i)
                if (! std::isfinite (output[ch][i]))
                    output[ch][i] = 0.0f;

        return { (int) consumed, (int) produced };
    }

    soxr_t handle = nullptr;
    int numChannels = 0;
};

Resampler::Resampler (double inputRate, double outputRate, int channels)
    : numChannels (channels)
{
    if (! isUsableRate (inputRate) || ! isUsableRate (outputRate))
        throw std::invalid_argument ("resampling needs positive, finite sample rates");
    if (channels < 1)
        throw std::invalid_argument ("resampling needs at least one channel");
    converter = std::make_unique<Converter> (inputRate, outputRate, channels);
}

Resampler::~Resampler() = default;
Resampler::Resampler (Resampler&&) noexcept = default;
Resampler& Resampler::operator= (Resampler&&) noexcept = default;

Resampler::Progress Resampler::process (const float* const* input, int numInput, float* const* output, int outputCapacity)
{
    if (input == nullptr)
        return {};
    return converter->run (input, numInput, output, outputCapacity);
}

int Resampler::flush (float* const* output, int outputCapacity) { return converter->run (nullptr, 0, output, outputCapacity).produced; }

void Resampler::reset() { soxr_clear (converter->handle); }

double Resampler::delaySamples() const { return soxr_delay (converter->handle); }

//==============================================================================
int resampledLength (int numSamples, double fromRate, double toRate)
{
    if (! isUsableRate (fromRate) || ! isUsableRate (toRate))
        throw std::invalid_argument ("resampling needs positive, finite sample rates");
    return (int) std::lround (std::max (0, numSamples) * toRate / fromRate);
}

std::vector<float> resampleWhole (const float* samples, int numSamples, double fromRate, double toRate, int outputLength)
{
    numSamples = std::max (0, numSamples);
    std::vector<float> out (toSize (outputLength), 0.0f);

    if (juce::exactlyEqual (fromRate, toRate))
    {
        std::copy_n (samples, std::min (numSamples, (int) out.size()), out.begin());
        return out;
    }

    Resampler resampler (fromRate, toRate, 1);
    auto written = 0;
    const auto room = [&]
    { return (int) out.size() - written; };

    for (auto taken = 0; taken < numSamples && room() > 0;)
    {
        const float* input = samples + taken;
        float* output = out.data() + written;
        const auto progress = resampler.process (&input, numSamples - taken, &output, room());
        if (progress.consumed == 0 && progress.produced == 0)
            break;
        taken += progress.consumed;
        written += progress.produced;
    }

    while (room() > 0)
    {
        float* output = out.data() + written;
        const auto produced = resampler.flush (&output, room());
        if (produced == 0)
            break;
        written += produced;
    }
    return out;
}

juce::AudioBuffer<float> resampleWhole (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate)
{
    const auto length = resampledLength (buffer.getNumSamples(), fromRate, toRate);
    juce::AudioBuffer<float> out (buffer.getNumChannels(), length);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto channel = resampleWhole (buffer.getReadPointer (ch), buffer.getNumSamples(), fromRate, toRate, length);
        out.copyFrom (ch, 0, channel.data(), length);
    }
    return out;
}
} // namespace velatone::telephony
