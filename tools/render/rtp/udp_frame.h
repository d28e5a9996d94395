#pragma once

// UDP over IPv4 over Ethernet, the frames a capture of a call holds, built and
// taken apart again with every length and checksum checked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace velatone::render::rtp
{
/** One end of the stream: an IPv4 address (host order) and a UDP port. */
struct Endpoint
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator== (const Endpoint&) const = default;
};

/** The documentation ranges (RFC 5737): a capture of made-up traffic whose
    addresses are nobody's. RTP ports are even, with RTCP on the next one. */
inline constexpr Endpoint kDefaultSource { 0xc000020a, 40000 };      // 192.0.2.10
inline constexpr Endpoint kDefaultDestination { 0xc6336414, 50000 }; // 198.51.100.20

inline constexpr size_t kEthernetHeaderBytes = 14;
inline constexpr size_t kIpv4HeaderBytes = 20;
inline constexpr size_t kUdpHeaderBytes = 8;
inline constexpr size_t kMaxUdpPayloadBytes = 65535 - kIpv4HeaderBytes - kUdpHeaderBytes;

/** "192.0.2.10" as an address, or nothing. */
std::optional<std::uint32_t> parseIpv4 (const std::string& text);
std::string formatIpv4 (std::uint32_t address);

/** The Ethernet frame of one datagram; `ipIdentification` numbers the IP packets. */
std::vector<std::uint8_t> buildFrame (const Endpoint& from, const Endpoint& to, std::span<const std::uint8_t> payload,
                                      std::uint16_t ipIdentification);

struct Datagram
{
    Endpoint from, to;
    std::span<const std::uint8_t> payload; // into the frame
};

/** A frame that carries no UDP over IPv4 (ARP, say, or TCP): skipped, not wrong. */
struct NotUdp
{
};

/** A frame that claims to be IP but cannot be read as it is: the reason, for the user. */
struct BadFrame
{
    std::string reason;
};

using FrameContents = std::variant<Datagram, NotUdp, BadFrame>;

/** Reads one Ethernet frame (with or without an 802.1Q tag). IPv6, fragments,
    and any length field that disagrees with the bytes there are bad frames. */
FrameContents readFrame (std::span<const std::uint8_t> frame);
} // namespace velatone::render::rtp
