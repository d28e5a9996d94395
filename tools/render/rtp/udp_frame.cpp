#include "udp_frame.h"

#include "big_endian.h"

#include <array>
#include <charconv>

namespace velatone::render::rtp
{
using namespace big_endian;

namespace
{
    constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
    constexpr std::uint16_t kEtherTypeIpv6 = 0x86dd;
    constexpr std::uint16_t kEtherTypeVlan = 0x8100;
    constexpr std::uint8_t kProtocolUdp = 17;
    constexpr std::uint8_t kTimeToLive = 64;
    constexpr std::uint16_t kDontFragment = 0x4000;
    constexpr std::uint16_t kMoreFragments = 0x2000;
    constexpr std::uint16_t kFragmentOffsetMask = 0x1fff;

    // Locally administered addresses, so that no maker's are used.
    constexpr std::array<std::uint8_t, 6> kSourceMac { 0x02, 0x00, 0x00, 0x00, 0x00, 0x01 };
    constexpr std::array<std::uint8_t, 6> kDestinationMac { 0x02, 0x00, 0x00, 0x00, 0x00, 0x02 };

    /** The Internet checksum's running sum of 16-bit words (RFC 1071). */
    std::uint32_t sumWords (std::span<const std::uint8_t> bytes, std::uint32_t sum = 0)
    {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            sum += get16 (bytes, i);
        if (bytes.size() % 2 != 0)
            sum += (std::uint32_t) bytes.back() << 8;
        return sum;
    }

    std::uint16_t foldChecksum (std::uint32_t sum)
    {
        while (sum >> 16 != 0)
            sum = (sum & 0xffff) + (sum >> 16);
        return (std::uint16_t) ~sum;
    }
} // namespace

std::optional<std::uint32_t> parseIpv4 (const std::string& text)
{
    std::uint32_t address = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars (at, end, value);
        if (error != std::errc() || value > 255 || next == at || next - at > 3)
            return std::nullopt;
        address = address << 8 | value;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return address;
}

std::string formatIpv4 (std::uint32_t address)
{
    return std::to_string (address >> 24) + "." + std::to_string ((address >> 16) & 0xff) + "." + std::to_string ((address >> 8) & 0xff) + "."
           + std::to_string (address & 0xff);
}

std::vector<std::uint8_t> buildFrame (const Endpoint& from, const Endpoint& to, std::span<const std::uint8_t> payload,
                                      std::uint16_t ipIdentification)
{
    const auto udpLength = (std::uint32_t) (kUdpHeaderBytes + payload.size());
    const auto ipLength = (std::uint32_t) kIpv4HeaderBytes + udpLength;

    std::vector<std::uint8_t> frame;
    frame.reserve (kEthernetHeaderBytes + ipLength);
    frame.insert (frame.end(), kDestinationMac.begin(), kDestinationMac.end());
    frame.insert (frame.end(), kSourceMac.begin(), kSourceMac.end());
    put16 (frame, kEtherTypeIpv4);

    const auto ipStart = frame.size();
    frame.push_back (0x45); // version 4, a header of five words
    frame.push_back (0);
    put16 (frame, ipLength);
    put16 (frame, ipIdentification);
    put16 (frame, kDontFragment);
    frame.push_back (kTimeToLive);
    frame.push_back (kProtocolUdp);
    put16 (frame, 0); // the checksum, below
    put32 (frame, from.address);
    put32 (frame, to.address);
    const auto ipChecksum = foldChecksum (sumWords (std::span (frame).subspan (ipStart, kIpv4HeaderBytes)));
    frame[ipStart + 10] = (std::uint8_t) (ipChecksum >> 8);
    frame[ipStart + 11] = (std::uint8_t) ipChecksum;

    const auto udpStart = frame.size();
    put16 (frame, from.port);
    put16 (frame, to.port);
    put16 (frame, udpLength);
    put16 (frame, 0);
    frame.insert (frame.end(), payload.begin(), payload.end());

    // The UDP checksum covers a pseudo-header of the addresses, the protocol and the length.
    auto sum = sumWords (std::span (frame).subspan (udpStart));
    sum += (from.address >> 16) + (from.address & 0xffff) + (to.address >> 16) + (to.address & 0xffff) + kProtocolUdp + udpLength;
    auto udpChecksum = foldChecksum (sum);
    if (udpChecksum == 0)
        udpChecksum = 0xffff; // zero would mean "no checksum"
    frame[udpStart + 6] = (std::uint8_t) (udpChecksum >> 8);
    frame[udpStart + 7] = (std::uint8_t) udpChecksum;
    return frame;
}

FrameContents readFrame (std::span<const std::uint8_t> frame)
{
    if (frame.size() < kEthernetHeaderBytes)
        return BadFrame { "an Ethernet frame of " + std::to_string (frame.size()) + " bytes is shorter than its header" };
    size_t at = 12;
    auto etherType = get16 (frame, at);
    at += 2;
    if (etherType == kEtherTypeVlan)
    {
        if (frame.size() < at + 4)
            return BadFrame { "a VLAN tag runs past the end of its frame" };
        etherType = get16 (frame, at + 2);
        at += 4;
    }
    if (etherType == kEtherTypeIpv6)
        return BadFrame { "an IPv6 packet: only IPv4 captures are read" };
    if (etherType != kEtherTypeIpv4)
        return NotUdp {};

    const auto ip = frame.subspan (at);
    if (ip.size() < kIpv4HeaderBytes || (ip[0] >> 4) != 4)
        return BadFrame { "an IPv4 packet whose header is cut short or has another version" };
    const size_t headerBytes = (size_t) (ip[0] & 0x0f) * 4;
    const size_t totalBytes = get16 (ip, 2);
    if (headerBytes < kIpv4HeaderBytes || totalBytes < headerBytes || totalBytes > ip.size())
        return BadFrame { "an IPv4 packet whose lengths (header " + std::to_string (headerBytes) + ", total " + std::to_string (totalBytes)
                          + ") do not fit the " + std::to_string (ip.size()) + " bytes captured" };
    const auto fragment = get16 (ip, 6);
    if ((fragment & kMoreFragments) != 0 || (fragment & kFragmentOffsetMask) != 0)
        return BadFrame { "a fragment of an IPv4 packet: fragments are not put together again" };
    if (ip[9] != kProtocolUdp)
        return NotUdp {};

    const auto udp = ip.subspan (headerBytes, totalBytes - headerBytes);
    if (udp.size() < kUdpHeaderBytes)
        return BadFrame { "a UDP header cut short" };
    const size_t udpLength = get16 (udp, 4);
    if (udpLength != udp.size())
        return BadFrame { "a UDP length of " + std::to_string (udpLength) + " bytes where the IP packet holds " + std::to_string (udp.size()) };

    Datagram datagram;
    datagram.from = { get32 (ip, 12), (std::uint16_t) get16 (udp, 0) };
    datagram.to = { get32 (ip, 16), (std::uint16_t) get16 (udp, 2) };
    datagram.payload = udp.subspan (kUdpHeaderBytes);
    return datagram;
}
} // namespace velatone::render::rtp
