#pragma once

// One RTP stream of a call as its sender makes it: the line's audio in G.711
// (or 16-bit linear) packets, and the keys as telephone events (RFC 4733
// section 2.5.1), in one sequence-number space with one SSRC.

#include "rtp_packet.h"

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velatone::render::rtp
{
/** The audio's rate: G.711's, and the clock of its RTP timestamps. */
inline constexpr int kAudioClockHz = 8000;

enum class AudioPayload
{
    pcmu,
    pcma,
    l16,
};

struct AudioPayloadInfo
{
    AudioPayload payload;
    std::string_view name; // as --rtp-codec takes it
    std::uint8_t payloadType;
    int bytesPerSample;
};

/** PCMU and PCMA have static payload types (RFC 3551); L16 at 8000 Hz does
    not, so it takes the first dynamic one. */
inline constexpr std::array<AudioPayloadInfo, 3> kAudioPayloads { {
    { AudioPayload::pcmu, "pcmu", 0, 1 },
    { AudioPayload::pcma, "pcma", 8, 1 },
    { AudioPayload::l16, "l16", 96, 2 },
} };

const AudioPayloadInfo& infoFor (AudioPayload payload) noexcept;

/** Where the keys travel: as tones in the audio, as events, or both. */
enum class DtmfMode
{
    inband,
    rfc4733,
    both,
};

inline constexpr std::array<std::string_view, 3> kDtmfModeNames { "inband", "rfc4733", "both" };

inline constexpr int kDefaultEventPayloadType = 101;
inline constexpr int kMinPtimeMs = 10;
inline constexpr int kMaxPtimeMs = 100;
inline constexpr int kDefaultPtimeMs = 20;
inline constexpr int kFinalPacketCopies = 3; // RFC 4733: the final packet is sent three times

/** What the sender does, the faults that trackers report among it. */
struct StreamSettings
{
    AudioPayload audio = AudioPayload::pcmu;
    DtmfMode mode = DtmfMode::rfc4733;
    int eventPayloadType = kDefaultEventPayloadType;
    int eventClockHz = kAudioClockHz;
    int ptimeMs = kDefaultPtimeMs;
    std::uint32_t ssrc = 0;
    std::uint16_t firstSequence = 0;
    std::uint32_t firstTimestamp = 0;

    // Sender faults.
    int droppedFinalPackets = 0; // how many of the final packet's three copies are never sent
    bool noMarker = false;       // the event's first packet goes without the marker bit
    bool timestampJump = false;  // halfway through each event the timestamp starts again
};

/** A key as the line played it, on the audio's 8 kHz clock. */
struct KeyPress
{
    int event = 0; // the RFC 4733 event code
    std::int64_t startSample = 0;
    std::int64_t lengthSamples = 0;
    int volume = 10; // the tone's level, 0 to 63 in -dBm0
};

/** A packet and the moment it left, in microseconds from the stream's start. */
/** Which key an event packet reports, and which of its events: a sender that
    starts the timestamp again halfway makes two events of one key. Not on the
    wire: it tells a test or a suite what a receiver should make of the packets. */
struct PacketOrigin
{
    int key = -1; // the index of the key, -1 for audio
    int event = 0;
};

struct SentPacket
{
    std::int64_t sendMicros = 0;
    Packet packet;
    PacketOrigin origin;
};

/** The keys a receiver that follows RFC 4733 hears from `packets` (any that
    came from makeStream, as sent or as arrived): one for each event of which at
    least one packet is there, whatever else was lost, copied or reordered. */
template <typename Packets>
std::string keysCarriedBy (const Packets& packets, std::span<const KeyPress> keys);

/** The stream that carries `audio` (8 kHz mono, 1.0 = full scale; in rfc4733
    mode the line without its tones) and `keys` (in order of their starts).

    The audio is cut into packets of ptimeMs; each leaves when its last sample
    has been taken. A key's event starts and ends on that grid: it takes the
    timestamp of the packet in which it starts, its first packet carries the
    marker bit, each following one reports the duration one packet time longer,
    and the last, with the end bit, goes three times. An event longer than the
    duration field holds goes on in segments with new timestamps. */
std::vector<SentPacket> makeStream (std::span<const float> audio, std::span<const KeyPress> keys, const StreamSettings& settings);

/** The event's volume field for a tone at `dbm0`. */
int volumeForLevel (double dbm0) noexcept;

template <typename Packets>
std::string keysCarriedBy (const Packets& packets, std::span<const KeyPress> keys)
{
    std::set<std::pair<int, int>> carried;
    for (const auto& p : packets)
        if (p.origin.key >= 0)
            carried.insert ({ p.origin.key, p.origin.event });
    std::string labels;
    for (const auto& [key, event] : carried)
        labels += labelForEvent (keys[(size_t) key].event);
    return labels;
}
} // namespace velatone::render::rtp
