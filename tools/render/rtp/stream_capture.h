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

/** What a capture's RTP stream carried. */
struct CapturedStream
{
    std::vector<HeardEvent> events;
    std::int64_t rtpPackets = 0;
    std::int64_t otherDatagrams = 0; // UDP that is no RTP, or of another stream
};

/** Reads the first RTP stream of the capture through an RFC 4733 receiver for
    `eventPayloadType`. Throws as CaptureReader does. */
CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType);
} // namespace velatone::render::rtp
