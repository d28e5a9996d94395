#pragma once

// A call's RTP stream as a capture file, and back: the frames a capture tool
// on the receiver's side would have seen.

#include "capture_file.h"
#include "event_receiver.h"
#include "network_damage.h"

#include <vector>

namespace velatone::render::rtp
{
struct StreamAddresses
{
    Endpoint source = kDefaultSource;
    Endpoint destination = kDefaultDestination;
};

/** Writes the packets as they arrived, each at its arrival time. */
void writeStreamCapture (const juce::File& target, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses,
                         const CancelFlag* cancel = nullptr);

/** The longest audio a capture's stream is read into memory for: an hour at
    8 kHz, 115 MB of samples. */
inline constexpr std::int64_t kMaxCapturedAudioSeconds = 3600;

/** What a capture's RTP stream carried. */
struct CapturedStream
{
    std::vector<HeardEvent> events;
    /** The audio at 8 kHz, each packet where its timestamp puts it, silence
        where a packet was lost; empty unless asked for. */
    std::vector<float> audio;
    std::int64_t rtpPackets = 0;
    std::int64_t otherDatagrams = 0; // UDP that is no RTP, or of another stream
};

/** Reads the first RTP stream of the capture through an RFC 4733 receiver for
    `eventPayloadType`, and with `withAudio` its G.711 or L16 audio too. Throws
    as CaptureReader does, and RenderError (exitUsage) for audio longer than
    kMaxCapturedAudioSeconds. */
CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType, bool withAudio = false);
} // namespace velatone::render::rtp
