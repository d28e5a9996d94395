#pragma once

// The keys a receiver that follows RFC 4733 (section 2.5.2) hears in a stream of
// telephone events: one digit per event, not per packet, whatever the network
// lost, repeated or reordered. An event is its timestamp: the packets that
// share one are one press, however many of them come and however late, and a
// long press's later segments continue it.

#include "rtp_packet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velatone::render::rtp
{
/** The most events a stream is read for; a capture with more is refused. */
inline constexpr size_t kMaxHeardEvents = 100000;

struct HeardEvent
{
    char label = '\0'; // '\0' for an event that is no key
    int event = 0;
    std::uint32_t timestamp = 0;
    std::int64_t arrivalMicros = 0; // of its first packet to arrive
    std::int64_t durationUnits = 0; // over all its segments, in the event clock's units
    bool endSeen = false;           // whether a packet with the end bit came
    int packets = 0;                // the packets of it that arrived, retransmissions and copies included
};

class EventReceiver
{
public:
    /** Listens to the packets of `payloadType` of the first SSRC that sends any. */
    explicit EventReceiver (int payloadType);

    /** One RTP packet, in the order the packets arrived. Returns false, and
        takes no more, once kMaxHeardEvents events have been heard. */
    bool receive (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros);

    /** The events heard, in the order of their timestamps: the order they
        were pressed in, whatever order their packets came in. */
    std::vector<HeardEvent> events() const;
    /** The keys heard, in order. */
    std::string labels() const;

private:
    /** The event a timestamp belongs to, among the recent ones. */
    struct Segment
    {
        std::uint32_t timestamp = 0;
        size_t event = 0;
        std::int64_t startUnits = 0; // from the event's timestamp to this segment's
    };

    const Segment* findSegment (std::uint32_t timestamp) const noexcept;
    void addSegment (const Segment& segment) noexcept;

    int payloadType;
    std::optional<std::uint32_t> ssrc;
    std::vector<HeardEvent> heard;

    // The segments of the last events: a copy or a late packet of one of them
    // belongs to its event. Older ones are long over.
    std::array<Segment, 1024> recent {};
    size_t recentCount = 0, recentNext = 0;
};
} // namespace velatone::render::rtp
