#include "stream_capture.h"

#include "files/shown_text.h"
#include "render_options.h"
#include "telephony/levels.h"
#include "telephony/spandsp_headers.h"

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

namespace
{
    /** Puts each audio packet's samples where its timestamp says, counted from
        the first audio packet's, so that loss leaves silence and reordering
        and copies change nothing. */
    class AudioTrack
    {
    public:
        AudioTrack (std::vector<float>& s, const juce::File& f)
            : samples (s)
            , file (f)
        {
        }

        void add (const RtpHeader& header, std::span<const std::uint8_t> payload)
        {
            const auto* info = audioPayloadFor (header.payloadType);
            if (info == nullptr || (payloadType && *payloadType != header.payloadType))
                return;
            if (! payloadType)
            {
                payloadType = header.payloadType;
                firstTimestamp = header.timestamp;
            }
            // Timestamps before the first packet's (a reordered start) are dropped.
            const auto offset = (std::int32_t) (header.timestamp - firstTimestamp);
            if (offset < 0)
                return;
            const auto count = payload.size() / (size_t) info->bytesPerSample;
            const auto end = (std::int64_t) offset + (std::int64_t) count;
            if (end > kMaxCapturedAudioSeconds * kAudioClockHz)
                throw RenderError (exitUsage, shownText (file.getFullPathName()) + ": its audio runs past "
                                                  + juce::String (kMaxCapturedAudioSeconds / 60) + " minutes, the most that is read");
            if ((size_t) end > samples.size())
                samples.resize ((size_t) end, 0.0f);
            for (size_t i = 0; i < count; ++i)
                samples[(size_t) offset + i] = decode (info->payload, payload, i);
        }

    private:
        static const AudioPayloadInfo* audioPayloadFor (int type)
        {
            for (const auto& info : kAudioPayloads)
                if (info.payloadType == type)
                    return &info;
            return nullptr;
        }

        static float decode (AudioPayload payload, std::span<const std::uint8_t> bytes, size_t i)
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

        std::vector<float>& samples;
        const juce::File& file;
        std::optional<int> payloadType;
        std::uint32_t firstTimestamp = 0;
    };
} // namespace

CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType, bool withAudio)
{
    CaptureReader reader (file);
    EventReceiver receiver (eventPayloadType);
    CapturedStream stream;
    AudioTrack audio (stream.audio, file);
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
        if (! receiver.receive (packet->header, packet->payload, datagram.micros))
            throw RenderError (exitUsage, shownText (file.getFullPathName()) + ": more than " + juce::String ((int) kMaxHeardEvents)
                                              + " telephone events, the most that are read");
        if (withAudio && packet->header.payloadType != eventPayloadType)
            audio.add (packet->header, packet->payload);
    }
    stream.events = receiver.events();
    return stream;
}
} // namespace velatone::render::rtp
