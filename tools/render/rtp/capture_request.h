#pragma once

// What a packet capture asks of the sender and the network, besides the render.

#include "network_damage.h"
#include "rtp_stream.h"
#include "udp_frame.h"

namespace velatone::render::rtp
{
struct StreamAddresses
{
    Endpoint source = kDefaultSource;
    Endpoint destination = kDefaultDestination;
};

struct CaptureRequest
{
    StreamSettings stream;
    NetworkDamage damage;
    StreamAddresses addresses;
};
} // namespace velatone::render::rtp
