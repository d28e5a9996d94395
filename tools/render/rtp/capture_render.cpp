#include "capture_render.h"

#include "render_options.h"
#include "telephony/levels.h"

#include <cmath>

namespace velatone::render::rtp
{
namespace
{
    // Apart from the plug-in's noise and the line's, which draw from the seed too.
    constexpr juce::int64 kStreamSalt = 0x52545020;  // "RTP "
    constexpr juce::int64 kNetworkSalt = 0x4e657420; // "Net "

    /** How long a key's tone sounds on after its note ends: the voice's release
        and the line's filters, with room to spare. */
    constexpr std::int64_t kToneTailSamples = kAudioClockHz / 20; // 50 ms

    double levelDbm0 (std::span<const float> audio, const SampleSpan& span, double fullScaleDbm0)
    {
        // The middle half of the tone, clear of the attack and the release.
        const auto length = span.end - span.start;
        const auto from = (size_t) std::clamp<std::int64_t> (span.start + length / 4, 0, (std::int64_t) audio.size());
        const auto to = (size_t) std::clamp<std::int64_t> (span.end - length / 4, (std::int64_t) from, (std::int64_t) audio.size());
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) audio[i] * audio[i];
        const auto meanSquare = to > from ? sum / (double) (to - from) : 0.0;
        // A full-scale sine has a mean square of one half and the level fullScaleDbm0.
        return meanSquare > 0.0 ? fullScaleDbm0 + 10.0 * std::log10 (2.0 * meanSquare) : -1000.0;
    }
} // namespace

std::vector<KeyPress> keyPresses (std::span<const float> audio, const std::vector<SampleSpan>& spans, const juce::String& labels,
                                  double fullScaleDbm0)
{
    if ((size_t) labels.length() != spans.size())
        throw RenderError (exitFailure, "the render's " + juce::String ((int) spans.size()) + " held keys do not match its " + juce::String (labels.length())
                                            + " labels");
    std::vector<KeyPress> keys;
    for (size_t i = 0; i < spans.size(); ++i)
    {
        const auto event = eventForLabel ((char) labels[(int) i]);
        if (! event)
            throw RenderError (exitFailure, "the render holds a key that is no telephone event: " + labels.substring ((int) i, (int) i + 1));
        keys.push_back ({ *event, spans[i].start, spans[i].end - spans[i].start, volumeForLevel (levelDbm0 (audio, spans[i], fullScaleDbm0)) });
    }
    return keys;
}

void muteKeys (std::vector<float>& audio, std::span<const KeyPress> keys, int ptimeMs)
{
    const auto packet = (std::int64_t) ptimeMs * kAudioClockHz / 1000;
    for (const auto& key : keys)
    {
        const auto from = std::clamp<std::int64_t> (key.startSample / packet * packet, 0, (std::int64_t) audio.size());
        const auto end = key.startSample + key.lengthSamples + kToneTailSamples;
        const auto to = std::clamp<std::int64_t> ((end + packet - 1) / packet * packet, from, (std::int64_t) audio.size());
        std::fill (audio.begin() + from, audio.begin() + to, 0.0f);
    }
}

void chooseStreamIdentity (StreamSettings& settings, std::optional<juce::int64> seed)
{
    auto random = seed ? juce::Random (*seed ^ kStreamSalt) : juce::Random();
    settings.ssrc = (std::uint32_t) random.nextInt64();
    settings.firstSequence = (std::uint16_t) random.nextInt (0x10000);
    settings.firstTimestamp = (std::uint32_t) random.nextInt64();
}

RenderedStream streamOfRender (std::vector<float> audio, const std::vector<SampleSpan>& spans, const juce::String& labels, const CaptureRequest& request,
                               std::optional<juce::int64> seed, double fullScaleDbm0)
{
    auto keys = keyPresses (audio, spans, labels, fullScaleDbm0);
    if (request.stream.mode == DtmfMode::rfc4733)
        muteKeys (audio, keys, request.stream.ptimeMs);
    auto stream = request.stream;
    chooseStreamIdentity (stream, seed);
    auto sent = makeStream (audio, keys, stream);
    const auto networkSeed = seed ? *seed ^ kNetworkSalt : juce::Random().nextInt64();
    auto packets = applyDamage (std::move (sent), request.damage, networkSeed);
    return { std::move (keys), std::move (packets) };
}
} // namespace velatone::render::rtp
