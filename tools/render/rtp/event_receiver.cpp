#include "event_receiver.h"

#include <algorithm>

namespace velatone::render::rtp
{
EventReceiver::EventReceiver (int type)
    : payloadType (type)
{
}

const EventReceiver::Segment* EventReceiver::findSegment (std::uint32_t timestamp) const noexcept
{
    for (size_t i = 0; i < recentCount; ++i)
        if (recent[i].timestamp == timestamp)
            return &recent[i];
    return nullptr;
}

void EventReceiver::addSegment (const Segment& segment) noexcept
{
    recent[recentNext] = segment;
    recentNext = (recentNext + 1) % recent.size();
    recentCount = std::min (recentCount + 1, recent.size());
}

bool EventReceiver::receive (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros)
{
    if (header.payloadType != payloadType)
        return true;
    if (! ssrc)
        ssrc = header.ssrc;
    if (header.ssrc != *ssrc)
        return true;
    const auto report = parseEvent (payload);
    if (! report)
        return true;

    auto segment = findSegment (header.timestamp);
    if (segment == nullptr)
    {
        // A long press goes on in a new segment whose timestamp is the last
        // one's plus the full duration field, without the marker bit.
        const auto previous = findSegment ((std::uint32_t) (header.timestamp - kMaxDuration));
        if (previous != nullptr && ! header.marker && heard[previous->event].event == report->event && ! heard[previous->event].endSeen)
        {
            addSegment ({ header.timestamp, previous->event, previous->startUnits + kMaxDuration });
        }
        else
        {
            if (heard.size() >= kMaxHeardEvents)
                return false;
            HeardEvent event;
            event.event = report->event;
            event.label = labelForEvent (report->event);
            event.timestamp = header.timestamp;
            event.arrivalMicros = arrivalMicros;
            heard.push_back (event);
            addSegment ({ header.timestamp, heard.size() - 1, 0 });
        }
        segment = findSegment (header.timestamp);
    }

    auto& event = heard[segment->event];
    event.durationUnits = std::max (event.durationUnits, segment->startUnits + report->duration);
    event.endSeen = event.endSeen || report->end;
    ++event.packets;
    return true;
}

std::vector<HeardEvent> EventReceiver::events() const
{
    auto ordered = heard;
    if (ordered.empty())
        return ordered;
    // Timestamps wrap: each is placed by its distance from the first event's.
    const auto origin = heard.front().timestamp;
    // No two events share a timestamp, so the order is the same however the sort goes about it.
    std::sort (ordered.begin(), ordered.end(), [origin] (const HeardEvent& a, const HeardEvent& b)
               { return (std::int32_t) (a.timestamp - origin) < (std::int32_t) (b.timestamp - origin); });
    return ordered;
}

std::string EventReceiver::labels() const
{
    std::string out;
    for (const auto& e : events())
        if (e.label != '\0')
            out += e.label;
    return out;
}
} // namespace velatone::render::rtp
