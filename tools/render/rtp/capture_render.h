#pragma once

// A render as the network carries it: the line's audio at 8 kHz and the keys
// held in it become one RTP stream, damaged as the network would, ready for a
// capture file.

#include "capture_request.h"
#include "line_impairments.h"
#include "network_damage.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velatone::render::rtp
{
/** The keys of a render as events: `labels` are the keys held over `spans`, in
    order, and each key's volume is its tones' level measured in `audio` (8 kHz
    mono) over the middle of its span. Throws RenderError (exitFailure) when the
    labels and spans do not pair up, which would be the renderer's fault. */
std::vector<KeyPress> keyPresses (std::span<const float> audio, const std::vector<SampleSpan>& spans, const juce::String& labels,
                                  double fullScaleDbm0);

/** Silences the audio wherever an event carries a key, from the packet in which
    it starts to the one after its tone has died away, as a gateway does that
    takes the tones out of the audio when it sends them as events. */
void muteKeys (std::vector<float>& audio, std::span<const KeyPress> keys, int ptimeMs);

/** The SSRC, the first sequence number and the first timestamp, random as RFC
    3550 asks, and from the seed when there is one, so that a seeded render
    writes the same capture every time. */
void chooseStreamIdentity (StreamSettings& settings, std::optional<juce::int64> seed);

/** A render's stream as it arrived, and the keys its packets came from. */
struct RenderedStream
{
    std::vector<KeyPress> keys;
    std::vector<ArrivedPacket> packets;
};

/** The stream that arrives at the receiver, from the render's 8 kHz mono audio,
    with its identity chosen from the seed. */
RenderedStream streamOfRender (std::vector<float> audio, const std::vector<SampleSpan>& spans, const juce::String& labels,
                               const CaptureRequest& request, std::optional<juce::int64> seed, double fullScaleDbm0);
} // namespace velatone::render::rtp
