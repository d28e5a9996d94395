#include "line_impairments.h"

#include "render_options.h"
#include "telephony/codec_round_trip.h"
#include "telephony/levels.h"

#include <cmath>
#include <stdexcept>

namespace velatone::render
{
namespace
{
    /** The part of each tone that the break silences: centred on the tone, the
        earlier sample taking the odd one out. */
    std::vector<SampleSpan> breakSpans (const std::vector<SampleSpan>& tones, double breakMs, double sampleRate)
    {
        const auto length = (juce::int64) std::llround (breakMs * 0.001 * sampleRate);
        std::vector<SampleSpan> breaks;
        if (length <= 0)
            return breaks;

        for (const auto& tone : tones)
        {
            const auto toneLength = tone.end - tone.start;
            if (length >= toneLength)
                usageError (juce::String::formatted ("--break-ms %g must be shorter than every tone: the tone at %.1f ms lasts %.1f ms", breakMs,
                                                     (double) tone.start * 1000.0 / sampleRate, (double) toneLength * 1000.0 / sampleRate));
            const auto start = tone.start + (toneLength - length) / 2;
            breaks.push_back ({ start, start + length });
        }
        return breaks;
    }

    void silence (juce::AudioBuffer<float>& audio, const std::vector<SampleSpan>& spans)
    {
        for (const auto& s : spans)
            audio.clear ((int) s.start, (int) (s.end - s.start));
    }

    /** Mean power per sample and channel over `tones`, leaving out `breaks` (which lie within them). */
    double meanTonePower (const juce::AudioBuffer<float>& audio, const std::vector<SampleSpan>& tones, const std::vector<SampleSpan>& breaks)
    {
        double sum = 0.0;
        juce::int64 count = 0;
        for (const auto& tone : tones)
        {
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                const auto* data = audio.getReadPointer (ch);
                for (auto i = tone.start; i < tone.end; ++i)
                    sum += (double) data[i] * data[i];
            }
            count += tone.end - tone.start;
        }
        for (const auto& b : breaks)
            count -= b.end - b.start; // silent, so it added nothing to the sum
        return count > 0 ? sum / ((double) count * audio.getNumChannels()) : 0.0;
    }

    /** Adds `makeSample (i)` to sample i of every channel. */
    template <typename Generator>
    void addToEveryChannel (juce::AudioBuffer<float>& audio, Generator&& makeSample)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto value = (float) makeSample (i);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                audio.getWritePointer (ch)[i] += value;
        }
    }

    /** A standard normal draw (Box-Muller); 1 - u keeps the logarithm finite. */
    double gaussian (juce::Random& random)
    {
        const auto u = 1.0 - random.nextDouble();
        const auto v = random.nextDouble();
        return std::sqrt (-2.0 * std::log (u)) * std::cos (juce::MathConstants<double>::twoPi * v);
    }
} // namespace

juce::Random lineNoiseSource (std::optional<juce::int64> seed)
{
    constexpr juce::int64 kLineNoiseSalt = 0x4c696e65; // "Line"
    return seed ? juce::Random (*seed ^ kLineNoiseSalt) : juce::Random();
}

void applyLineImpairments (juce::AudioBuffer<float>& audio, double sampleRate, const std::vector<SampleSpan>& tones,
                           const LineImpairments& line, double fullScaleDbm0, juce::Random& random, std::span<const float> speech)
{
    std::vector<SampleSpan> breaks;
    if (line.breakMs)
    {
        breaks = breakSpans (tones, *line.breakMs, sampleRate);
        silence (audio, breaks);
    }

    // The ratio is of noise to the tones alone, measured before the interference joins them.
    const auto tonePower = line.snrDb ? meanTonePower (audio, tones, breaks) : 0.0;

    if (line.interference)
    {
        const auto peak = telephony::dbm0ToPeak (line.interference->dbm0, fullScaleDbm0);
        const auto step = juce::MathConstants<double>::twoPi * line.interference->hz / sampleRate;
        addToEveryChannel (audio, [&] (int i)
                           { return peak * std::sin (step * i); });
    }

    if (line.snrDb)
    {
        const auto noiseRms = std::sqrt (tonePower / std::pow (10.0, *line.snrDb / 10.0));
        addToEveryChannel (audio, [&] (int)
                           { return noiseRms * gaussian (random); });
    }

    // A recording shorter than the render starts again at once, so that every
    // key a talk-down test sends has speech under it.
    if (! speech.empty())
        addToEveryChannel (audio, [&] (int i)
                           { return speech[(size_t) i % speech.size()]; });

    if (line.codec != telephony::Codec::none)
    {
        try
        {
            telephony::applyCodecRoundTrip (audio, sampleRate, line.codec);
        }
        catch (const std::invalid_argument& e)
        {
            throw RenderError (exitFailure, juce::String ("the codec round trip failed: ") + e.what());
        }
    }
}
} // namespace velatone::render
