#pragma once

#include "dtmfvoice.h"
#include "telephony/codec_names.h"
#include "telephony/levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace velatone::test
{
/** The codecs that change the sound. */
inline constexpr std::array kLineCodecs { telephony::Codec::pcmu, telephony::Codec::pcma, telephony::Codec::g726_32, telephony::Codec::gsm };

inline std::string codecLabel (telephony::Codec codec) { return std::string (telephony::codecName (codec)); }

/** Every key, row by row. */
inline constexpr std::string_view kAllKeys = "123A456B789C*0#D";

/** How a dialler sends its keys: each key's two tones at their levels for
    toneMs, then silence for gapMs. */
struct Dialling
{
    double rowDbm0 = -10.0;
    double columnDbm0 = -10.0;
    double toneMs = 100.0;
    double gapMs = 100.0;
};

/** `keys` dialled at `sampleRate`, the first tone from sample 0. */
inline std::vector<float> dial (std::string_view keys, double sampleRate, const Dialling& dialling = {})
{
    const auto toneSamples = (size_t) std::lround (dialling.toneMs * 0.001 * sampleRate);
    const auto gapSamples = (size_t) std::lround (dialling.gapMs * 0.001 * sampleRate);
    const auto rowPeak = telephony::dbm0ToPeak (dialling.rowDbm0);
    const auto columnPeak = telephony::dbm0ToPeak (dialling.columnDbm0);

    std::vector<float> out;
    for (const auto key : keys)
    {
        const auto label = std::find_if (dtmf::kLabels.begin(), dtmf::kLabels.end(), [key] (const char* l)
                                         { return l[0] == key; });
        const auto index = (size_t) (label - dtmf::kLabels.begin());
        const auto row = juce::MathConstants<double>::twoPi * dtmf::kLowFreqs[index / 4] / sampleRate;
        const auto column = juce::MathConstants<double>::twoPi * dtmf::kHighFreqs[index % 4] / sampleRate;
        for (size_t i = 0; i < toneSamples; ++i)
            out.push_back ((float) (rowPeak * std::sin (row * (double) i) + columnPeak * std::sin (column * (double) i)));
        out.resize (out.size() + gapSamples, 0.0f);
    }
    return out;
}

/** A sine at `hz` with peak `peak`, `numSamples` long. */
inline std::vector<float> sine (double hz, double sampleRate, double peak, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (peak * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate));
    return out;
}

inline juce::AudioBuffer<float> monoBuffer (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    return buffer;
}
} // namespace velatone::test
