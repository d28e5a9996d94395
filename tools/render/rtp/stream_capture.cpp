#include "stream_capture.h"

namespace velatone::render::rtp
{
void writeStreamCapture (const juce::File& target, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses,
                         const CancelFlag* cancel)
{
    CaptureWriter writer (target, cancel);
    std::uint16_t identification = 0;
    for (const auto& p : packets)
    {
        const auto bytes = serialise (p.packet);
        writer.write (p.arrivalMicros, buildFrame (addresses.source, addresses.destination, bytes, identification++));
    }
    writer.commit();
}

CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType)
{
    CaptureReader reader (file);
    EventReceiver receiver (eventPayloadType);
    CapturedStream stream;
    std::optional<std::pair<Endpoint, Endpoint>> flow; // the first RTP stream's addresses

    CapturedDatagram datagram;
    while (reader.next (datagram))
    {
        const auto& d = datagram.datagram;
        const auto packet = parsePacket (d.payload);
        if (packet && ! flow)
            flow.emplace (d.from, d.to);
        if (! packet || flow != std::pair (d.from, d.to))
        {
            ++stream.otherDatagrams;
            continue;
        }
        ++stream.rtpPackets;
        receiver.receive (packet->header, packet->payload, datagram.micros);
    }
    receiver.finish();
    stream.events = receiver.events();
    return stream;
}
} // namespace velatone::render::rtp
