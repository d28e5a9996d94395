#pragma once

// The keys a receiver that follows RFC 4733 (section 2.5.2) hears in a stream of
// telephone events: one digit per event, not per packet, whatever the network
// lost, repeated or reordered.

#include "rtp_packet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velatone::render::rtp
{
/** An event that ended without its end packet is over once nothing more of it
    has come for this long. */
inline constexpr std::int64_t kEventTimeoutMicros = 500000;

struct HeardEvent
{
    char label = '\0'; // '\0' for an event that is no key
    int event = 0;
    std::uint32_t timestamp = 0;
    std::int64_t arrivalMicros = 0; // of its first packet
    std::int64_t durationUnits = 0; // over all its segments, in the event clock's units
    bool endSeen = false;           // false when it ended by a timeout, a new event or the stream's end
    int packets = 0;                // the packets of it that arrived, retransmissions and copies included
};

class EventReceiver
{
public:
    /** Listens to the packets of `payloadType` of the first SSRC that sends any. */
    explicit EventReceiver (int payloadType);

    /** One RTP packet, in the order the packets arrived. Other payload types
        tell the receiver only that time has passed. */
    void receive (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros);
    /** The stream has ended: the event still open ends too. */
    void finish();

    const std::vector<HeardEvent>& events() const noexcept { return heard; }
    /** The keys heard, in order. */
    std::string labels() const;

private:
    void endCurrent() noexcept;
    bool isRecent (std::uint32_t timestamp) const noexcept;
    void remember (std::uint32_t timestamp) noexcept;

    int payloadType;
    std::optional<std::uint32_t> ssrc;
    std::vector<HeardEvent> heard;
    bool open = false;                  // heard.back() may still grow
    std::uint32_t segmentTimestamp = 0; // of the open event's current segment
    std::int64_t segmentStartUnits = 0; // from the event's timestamp to its current segment's
    std::int64_t lastArrival = 0;       // of the open event's last packet

    // The timestamps of the last events, so that a late copy of an event that
    // is over, or a packet that overtook it, starts no new digit.
    std::array<std::uint32_t, 16> recent {};
    size_t recentCount = 0, recentNext = 0;
};
} // namespace velatone::render::rtp
