#pragma once

// What the network between the sender and the receiver does to a stream:
// packets lost alone or in bursts, late by a varying amount and so perhaps out
// of order, and some arriving twice. Every draw comes from one seeded source,
// so a capture is the same each time it is made.

#include "rtp_stream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velatone::render::rtp
{
struct NetworkDamage
{
    double lossPct = 0.0;
    /** With a mean burst length, losses come in bursts (a Gilbert-Elliott
        model: every packet in the bad state is lost, none in the good one,
        with the state's changes set so that lossPct of all packets are lost
        in bursts of this mean length); without one, each packet is lost alone. */
    std::optional<double> meanBurstLength;
    double jitterMs = 0.0; // the standard deviation of the transit delay
    bool reorder = false;  // without it, a late packet holds back the ones behind it
    double duplicatePct = 0.0;

    bool any() const noexcept { return lossPct > 0.0 || jitterMs > 0.0 || duplicatePct > 0.0; }
};

inline constexpr double kMaxLossPct = 100.0;
inline constexpr double kMaxDuplicatePct = 100.0;
inline constexpr double kMaxJitterMs = 1000.0;
inline constexpr double kMinBurstLength = 1.0;
inline constexpr double kMaxBurstLength = 1000.0;

/** A packet as it reached the receiver, in microseconds from the stream's start. */
struct ArrivedPacket
{
    std::int64_t arrivalMicros = 0;
    Packet packet;
    PacketOrigin origin;
};

/** The packets that arrive, in the order they arrive. */
std::vector<ArrivedPacket> applyDamage (std::vector<SentPacket> sent, const NetworkDamage& damage, std::int64_t seed);
} // namespace velatone::render::rtp
