#include "stream_capture.h"

#include "files/shown_text.h"
#include "render_options.h"
#include "telephony/levels.h"
#include "telephony/spandsp_headers.h"

namespace velatone::render::rtp
{
namespace
{
    const AudioPayloadInfo* audioPayloadFor (int type)
    {
        for (const auto& info : kAudioPayloads)
            if (info.payloadType == type)
                return &info;
        return nullptr;
    }

    float decode (AudioPayload payload, std::span<const std::uint8_t> bytes, size_t i)
    {
        switch (payload)
        {
            case AudioPayload::pcmu:
                return telephony::fromPcm16 (ulaw_to_linear (bytes[i]));
            case AudioPayload::pcma:
                return telephony::fromPcm16 (alaw_to_linear (bytes[i]));
            case AudioPayload::l16:
                return telephony::fromPcm16 ((std::int16_t) (bytes[2 * i] << 8 | bytes[2 * i + 1]));
        }
        return 0.0f;
    }
} // namespace

void writeStream (CaptureWriter& writer, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses)
{
    std::uint16_t identification = 0;
    for (const auto& p : packets)
        writer.write (p.arrivalMicros, buildFrame (addresses.source, addresses.destination, serialise (p.packet), identification++));
}

void writeStreamCapture (const juce::File& target, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses,
                         const CancelFlag* cancel)
{
    CaptureWriter writer (target, cancel);
    writeStream (writer, packets, addresses);
    writer.commit();
}

double CapturedStream::startMs (const HeardEvent& event) const noexcept
{
    const auto origin = firstAudioTimestamp ? *firstAudioTimestamp : (events.empty() ? event.timestamp : events.front().timestamp);
    return (double) (std::int32_t) (event.timestamp - origin) * 1000.0 / kAudioClockHz;
}

//==============================================================================
StreamListener::StreamListener (int type, bool audio, juce::String name)
    : eventPayloadType (type)
    , withAudio (audio)
    , source (std::move (name))
    , receiver (type)
{
}

void StreamListener::fail (const juce::String& why) const { throw RenderError (exitUsage, shownText (source) + ": " + why); }

void StreamListener::hear (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros)
{
    ++stream.rtpPackets;
    if (! receiver.receive (header, payload, arrivalMicros))
        fail ("more than " + juce::String ((int) kMaxHeardEvents) + " telephone events, the most that are read");
    if (withAudio && header.payloadType != eventPayloadType)
        addAudio (header, payload);
}

void StreamListener::addAudio (const RtpHeader& header, std::span<const std::uint8_t> payload)
{
    // Each packet goes where its timestamp says, counted from the first audio
    // packet's, so that loss leaves silence and reordering and copies change nothing.
    const auto* info = audioPayloadFor (header.payloadType);
    if (info == nullptr || (audioPayloadType && *audioPayloadType != header.payloadType))
        return;
    if (! audioPayloadType)
    {
        audioPayloadType = header.payloadType;
        stream.firstAudioTimestamp = header.timestamp;
    }
    const auto offset = (std::int32_t) (header.timestamp - *stream.firstAudioTimestamp);
    if (offset < 0)
        return; // before the first packet that arrived: a reordered start
    const auto count = payload.size() / (size_t) info->bytesPerSample;
    const auto end = (std::int64_t) offset + (std::int64_t) count;
    if (end > kMaxCapturedAudioSeconds * kAudioClockHz)
        fail ("its audio runs past " + juce::String (kMaxCapturedAudioSeconds / 60) + " minutes, the most that is read");
    auto& samples = stream.audio;
    if ((size_t) end > samples.size())
        samples.resize ((size_t) end, 0.0f);
    for (size_t i = 0; i < count; ++i)
        samples[(size_t) offset + i] = decode (info->payload, payload, i);
}

CapturedStream StreamListener::finish()
{
    stream.events = receiver.events();
    return std::move (stream);
}

CapturedStream hearStream (const std::vector<ArrivedPacket>& packets, int eventPayloadType, bool withAudio)
{
    StreamListener listener (eventPayloadType, withAudio, "the stream");
    for (const auto& p : packets)
        listener.hear (p.packet.header, p.packet.payload, p.arrivalMicros);
    return listener.finish();
}

CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType, bool withAudio)
{
    CaptureReader reader (file);
    StreamListener listener (eventPayloadType, withAudio, file.getFullPathName());
    std::optional<std::pair<Endpoint, Endpoint>> flow; // the first RTP stream's addresses
    std::int64_t other = 0;

    CapturedDatagram datagram;
    while (reader.next (datagram))
    {
        const auto& d = datagram.datagram;
        const auto packet = parsePacket (d.payload);
        if (packet && ! flow)
            flow.emplace (d.from, d.to);
        if (! packet || flow != std::pair (d.from, d.to))
        {
            ++other;
            continue;
        }
        listener.hear (packet->header, packet->payload, datagram.micros);
    }
    auto stream = listener.finish();
    stream.otherDatagrams = other;
    return stream;
}
} // namespace velatone::render::rtp
