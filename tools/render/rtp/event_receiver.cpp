#include "event_receiver.h"

namespace velatone::render::rtp
{
namespace
{
    /** Whether timestamp `a` comes before `b`, across the wrap (RFC 1982's order). */
    bool earlier (std::uint32_t a, std::uint32_t b) noexcept { return a != b && (std::uint32_t) (b - a) < 0x80000000u; }
} // namespace

EventReceiver::EventReceiver (int type)
    : payloadType (type)
{
}

bool EventReceiver::isRecent (std::uint32_t timestamp) const noexcept
{
    for (size_t i = 0; i < recentCount; ++i)
        if (recent[i] == timestamp)
            return true;
    return false;
}

void EventReceiver::remember (std::uint32_t timestamp) noexcept
{
    recent[recentNext] = timestamp;
    recentNext = (recentNext + 1) % recent.size();
    recentCount = std::min (recentCount + 1, recent.size());
}

void EventReceiver::endCurrent() noexcept { open = false; }

void EventReceiver::receive (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros)
{
    if (open && arrivalMicros - lastArrival > kEventTimeoutMicros)
        endCurrent();

    if (header.payloadType != payloadType)
        return;
    if (! ssrc)
        ssrc = header.ssrc;
    if (header.ssrc != *ssrc)
        return;
    const auto report = parseEvent (payload);
    if (! report)
        return;

    if (open)
    {
        auto& current = heard.back();
        const bool sameSegment = header.timestamp == segmentTimestamp;
        // A long event goes on in a new segment whose timestamp is the old
        // segment's plus its full duration, without the marker bit.
        const bool nextSegment = report->event == current.event
                                 && header.timestamp == (std::uint32_t) (segmentTimestamp + kMaxDuration) && ! header.marker;
        if (sameSegment || nextSegment)
        {
            if (nextSegment)
            {
                segmentStartUnits += kMaxDuration;
                segmentTimestamp = header.timestamp;
                remember (header.timestamp);
            }
            current.durationUnits = std::max (current.durationUnits, segmentStartUnits + report->duration);
            current.endSeen = current.endSeen || report->end;
            ++current.packets;
            lastArrival = arrivalMicros;
            if (report->end)
                endCurrent();
            return;
        }
        if (earlier (header.timestamp, segmentTimestamp))
            return; // a late packet of an earlier event
        endCurrent();
    }

    if (isRecent (header.timestamp))
    {
        // A retransmitted end packet, or a copy, of an event already over.
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->timestamp == header.timestamp)
            {
                ++it->packets;
                it->endSeen = it->endSeen || report->end;
                break;
            }
        return;
    }
    if (! heard.empty() && earlier (header.timestamp, heard.back().timestamp))
        return; // overtaken by a later event: its time is past

    HeardEvent event;
    event.event = report->event;
    event.label = labelForEvent (report->event);
    event.timestamp = header.timestamp;
    event.arrivalMicros = arrivalMicros;
    event.durationUnits = report->duration;
    event.endSeen = report->end;
    event.packets = 1;
    heard.push_back (event);
    remember (header.timestamp);
    segmentTimestamp = header.timestamp;
    segmentStartUnits = 0;
    lastArrival = arrivalMicros;
    open = ! report->end;
}

void EventReceiver::finish() { endCurrent(); }

std::string EventReceiver::labels() const
{
    std::string out;
    for (const auto& e : heard)
        if (e.label != '\0')
            out += e.label;
    return out;
}
} // namespace velatone::render::rtp
