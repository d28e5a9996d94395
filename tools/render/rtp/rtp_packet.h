#pragma once

// RTP packets (RFC 3550) and the telephone-event payload that carries keys
// (RFC 4733), as bytes on the wire and back.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velatone::render::rtp
{
inline constexpr int kRtpVersion = 2;
inline constexpr size_t kRtpHeaderBytes = 12;
inline constexpr size_t kEventPayloadBytes = 4;

/** The fixed header; this sender writes no CSRC list, extension or padding. */
struct RtpHeader
{
    bool marker = false;
    std::uint8_t payloadType = 0;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;

    bool operator== (const RtpHeader&) const = default;
};

/** One telephone-event report: which event, whether it has ended, its level
    (0 to 63, in -dBm0) and its duration so far in timestamp units. */
struct TelephoneEvent
{
    std::uint8_t event = 0;
    bool end = false;
    std::uint8_t volume = 0;
    std::uint16_t duration = 0;

    bool operator== (const TelephoneEvent&) const = default;
};

inline constexpr int kMaxVolume = 63;                 // the field's 6 bits: 0 to -63 dBm0
inline constexpr std::uint32_t kMaxDuration = 0xffff; // the field's 16 bits

/** A packet as its sender sent it. */
struct Packet
{
    RtpHeader header;
    std::vector<std::uint8_t> payload;
};

void appendHeader (std::vector<std::uint8_t>& out, const RtpHeader& header);
void appendEvent (std::vector<std::uint8_t>& out, const TelephoneEvent& event);
/** The whole RTP packet: header, then payload. */
std::vector<std::uint8_t> serialise (const Packet& packet);

/** An RTP packet read from a UDP payload, or nothing when the bytes are no RTP
    packet: a version other than 2, or a CSRC list, extension or padding that
    runs past the end. */
struct ParsedPacket
{
    RtpHeader header;
    std::span<const std::uint8_t> payload; // into the bytes parsed
};
std::optional<ParsedPacket> parsePacket (std::span<const std::uint8_t> bytes);

/** The first report of a telephone-event payload; nothing when it is shorter
    than one report. (Further reports, the redundancy of RFC 2198, are not read.) */
std::optional<TelephoneEvent> parseEvent (std::span<const std::uint8_t> payload);

/** The event code of a keypad label ("0"-"9" are 0-9, "*" 10, "#" 11, "A"-"D"
    12-15), or nothing for anything else. */
std::optional<int> eventForLabel (char label);
/** The keypad label of event code 0-15, or '\0' for any other event. */
char labelForEvent (int event);
} // namespace velatone::render::rtp
