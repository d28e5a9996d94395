#pragma once

// A call's RTP stream as a capture file, and back: the frames a capture tool
// on the receiver's side would have seen, and what a receiver hears in them.

#include "capture_file.h"
#include "capture_request.h"
#include "event_receiver.h"
#include "network_damage.h"

#include <optional>
#include <vector>

namespace velatone::render::rtp
{
/** Writes the packets as they arrived, each at its arrival time. */
void writeStream (CaptureWriter& writer, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses);

/** The same into a new capture file, moved into place when it is whole. */
void writeStreamCapture (const juce::File& target, const std::vector<ArrivedPacket>& packets, const StreamAddresses& addresses,
                         const CancelFlag* cancel = nullptr);

/** The longest audio a stream is heard for: an hour at 8 kHz, 115 MB of samples. */
inline constexpr std::int64_t kMaxCapturedAudioSeconds = 3600;

/** What an RTP stream carried. */
struct CapturedStream
{
    std::vector<HeardEvent> events;
    /** The audio at 8 kHz, each packet where its timestamp puts it, silence
        where a packet was lost; empty unless asked for. */
    std::vector<float> audio;
    std::optional<std::uint32_t> firstAudioTimestamp; // where `audio` starts
    std::int64_t rtpPackets = 0;
    std::int64_t otherDatagrams = 0; // UDP that is no RTP, or of another stream

    /** Where an event starts in the audio, in ms, reading its timestamp on the
        8 kHz clock that telephone events are negotiated at; from the first
        event when there is no audio. */
    double startMs (const HeardEvent& event) const noexcept;
};

/** Hears a stream packet by packet, in the order they arrived: its events
    through an RFC 4733 receiver, and with `withAudio` its G.711 or L16 audio. */
class StreamListener
{
public:
    /** `source` names the stream in messages: the capture's file name. */
    StreamListener (int eventPayloadType, bool withAudio, juce::String source);

    /** Throws RenderError (exitUsage) past kMaxHeardEvents events or
        kMaxCapturedAudioSeconds of audio. */
    void hear (const RtpHeader& header, std::span<const std::uint8_t> payload, std::int64_t arrivalMicros);

    CapturedStream finish();

private:
    void addAudio (const RtpHeader& header, std::span<const std::uint8_t> payload);
    [[noreturn]] void fail (const juce::String& why) const;

    int eventPayloadType;
    bool withAudio;
    juce::String source;
    EventReceiver receiver;
    CapturedStream stream;
    std::optional<int> audioPayloadType;
};

/** What a receiver hears in packets that arrived. */
CapturedStream hearStream (const std::vector<ArrivedPacket>& packets, int eventPayloadType, bool withAudio);

/** Reads the first RTP stream of a capture (the addresses of its first RTP
    packet) through a StreamListener. Throws as CaptureReader and the listener do. */
CapturedStream readStreamCapture (const juce::File& file, int eventPayloadType, bool withAudio = false);
} // namespace velatone::render::rtp
