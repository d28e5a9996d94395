#include "rtp_packet.h"

#include "big_endian.h"

#include <array>
#include <string_view>

namespace velatone::render::rtp
{
using namespace big_endian;

namespace
{
    // The event codes of RFC 4733's table of DTMF events, in code order.
    constexpr std::string_view kEventLabels = "0123456789*#ABCD";
} // namespace

void appendHeader (std::vector<std::uint8_t>& out, const RtpHeader& header)
{
    out.push_back ((std::uint8_t) (kRtpVersion << 6));
    out.push_back ((std::uint8_t) ((header.marker ? 0x80 : 0) | (header.payloadType & 0x7f)));
    put16 (out, header.sequence);
    put32 (out, header.timestamp);
    put32 (out, header.ssrc);
}

void appendEvent (std::vector<std::uint8_t>& out, const TelephoneEvent& event)
{
    out.push_back (event.event);
    out.push_back ((std::uint8_t) ((event.end ? 0x80 : 0) | (event.volume & 0x3f)));
    put16 (out, event.duration);
}

std::vector<std::uint8_t> serialise (const Packet& packet)
{
    std::vector<std::uint8_t> out;
    out.reserve (kRtpHeaderBytes + packet.payload.size());
    appendHeader (out, packet.header);
    out.insert (out.end(), packet.payload.begin(), packet.payload.end());
    return out;
}

std::optional<ParsedPacket> parsePacket (std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kRtpHeaderBytes || (bytes[0] >> 6) != kRtpVersion)
        return std::nullopt;

    const bool padding = (bytes[0] & 0x20) != 0;
    const bool extension = (bytes[0] & 0x10) != 0;
    const size_t csrcCount = bytes[0] & 0x0f;

    size_t start = kRtpHeaderBytes + 4 * csrcCount;
    if (extension)
    {
        if (bytes.size() < start + 4)
            return std::nullopt;
        start += 4 + 4 * (size_t) get16 (bytes, start + 2);
    }
    size_t end = bytes.size();
    if (padding)
    {
        const size_t padBytes = bytes.back();
        if (padBytes == 0 || padBytes > end)
            return std::nullopt;
        end -= padBytes;
    }
    if (start > end)
        return std::nullopt;

    ParsedPacket parsed;
    parsed.header.marker = (bytes[1] & 0x80) != 0;
    parsed.header.payloadType = bytes[1] & 0x7f;
    parsed.header.sequence = (std::uint16_t) get16 (bytes, 2);
    parsed.header.timestamp = get32 (bytes, 4);
    parsed.header.ssrc = get32 (bytes, 8);
    parsed.payload = bytes.subspan (start, end - start);
    return parsed;
}

std::optional<TelephoneEvent> parseEvent (std::span<const std::uint8_t> payload)
{
    if (payload.size() < kEventPayloadBytes)
        return std::nullopt;
    TelephoneEvent event;
    event.event = payload[0];
    event.end = (payload[1] & 0x80) != 0;
    event.volume = payload[1] & 0x3f;
    event.duration = (std::uint16_t) get16 (payload, 2);
    return event;
}

std::optional<int> eventForLabel (char label)
{
    const auto at = kEventLabels.find (label);
    if (at == std::string_view::npos)
        return std::nullopt;
    return (int) at;
}

char labelForEvent (int event)
{
    return event >= 0 && event < (int) kEventLabels.size() ? kEventLabels[(size_t) event] : '\0';
}
} // namespace velatone::render::rtp
