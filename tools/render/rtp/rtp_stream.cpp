#include "rtp_stream.h"

#include "telephony/levels.h"
#include "telephony/spandsp_headers.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velatone::render::rtp
{
namespace
{
    /** A packet placed in time: the packet interval it leaves after, and its
        place among the interval's packets (the audio first, then the events in
        the order of their keys). */
    struct Placed
    {
        std::int64_t interval = 0;
        int order = 0;
        size_t made = 0; // keeps a key's own packets in the order it made them
        Packet packet;
        PacketOrigin origin;
    };

    std::uint8_t encodeSample (AudioPayload payload, float sample)
    {
        const auto linear = telephony::toPcm16 (sample);
        return payload == AudioPayload::pcmu ? linear_to_ulaw (linear) : linear_to_alaw (linear);
    }

    std::vector<std::uint8_t> audioPayload (AudioPayload payload, std::span<const float> samples, size_t samplesPerPacket)
    {
        std::vector<std::uint8_t> out;
        out.reserve (samplesPerPacket * (size_t) infoFor (payload).bytesPerSample);
        for (size_t i = 0; i < samplesPerPacket; ++i)
        {
            // The last packet is filled out with silence, so that every packet holds one packet time.
            const float sample = i < samples.size() ? samples[i] : 0.0f;
            if (payload == AudioPayload::l16)
            {
                const auto linear = (std::uint16_t) telephony::toPcm16 (sample);
                out.push_back ((std::uint8_t) (linear >> 8));
                out.push_back ((std::uint8_t) linear);
            }
            else
            {
                out.push_back (encodeSample (payload, sample));
            }
        }
        return out;
    }

    /** The intervals [first, end) in which one key's event is reported. */
    struct EventSpan
    {
        const KeyPress* key = nullptr;
        std::int64_t first = 0, end = 0;
    };

    /** Each key on the packet grid. An event ends at the latest where the next
        one starts, and a key too short to hold one packet interval of its own
        still gets one, unless the next key takes it. */
    std::vector<EventSpan> eventSpans (std::span<const KeyPress> keys, std::int64_t samplesPerPacket)
    {
        const auto toInterval = [samplesPerPacket] (std::int64_t sample)
        { return (sample + samplesPerPacket / 2) / samplesPerPacket; };

        std::vector<EventSpan> spans;
        for (const auto& key : keys)
        {
            const auto first = toInterval (std::max<std::int64_t> (0, key.startSample));
            const auto end = std::max (first + 1, toInterval (std::max<std::int64_t> (0, key.startSample + key.lengthSamples)));
            if (! spans.empty() && spans.back().end > first)
                spans.back().end = first;
            if (! spans.empty() && spans.back().end <= spans.back().first)
                spans.pop_back();
            spans.push_back ({ &key, first, end });
        }
        return spans;
    }

    void addEventPackets (std::vector<Placed>& out, const EventSpan& span, int order, int keyIndex, const StreamSettings& settings)
    {
        const auto unitsPerPacket = (std::int64_t) settings.ptimeMs * settings.eventClockHz / 1000;
        const auto timestampAt = [&] (std::int64_t interval)
        { return (std::uint32_t) (settings.firstTimestamp + (std::uint64_t) (interval * unitsPerPacket)); };

        int eventNumber = 0;
        const auto report = [&] (std::int64_t interval, std::uint32_t timestamp, std::int64_t duration, bool end, bool marker)
        {
            Placed placed;
            placed.interval = interval;
            placed.order = order;
            placed.origin = { keyIndex, eventNumber };
            placed.packet.header = { marker, (std::uint8_t) settings.eventPayloadType, 0, timestamp, settings.ssrc };
            appendEvent (placed.packet.payload,
                         { (std::uint8_t) span.key->event, end, (std::uint8_t) std::clamp (span.key->volume, 0, kMaxVolume),
                           (std::uint16_t) duration });
            out.push_back (std::move (placed));
        };

        // A sender with the fault starts the timestamp again halfway, as if a new event began.
        const auto jumpAt = settings.timestampJump && span.end - span.first >= 2 ? span.first + (span.end - span.first) / 2 : -1;
        auto startInterval = span.first;
        std::int64_t segmentStart = 0; // units from the event's timestamp to its current segment's

        for (auto interval = span.first; interval < span.end; ++interval)
        {
            if (interval == jumpAt)
            {
                startInterval = interval;
                segmentStart = 0;
                ++eventNumber;
            }
            const auto timestamp = timestampAt (startInterval);
            const auto elapsed = (interval - startInterval + 1) * unitsPerPacket;

            // The duration field ends at 0xffff: the segment ends there, and the
            // event goes on in a new one whose timestamp is that much later.
            while (elapsed - segmentStart > (std::int64_t) kMaxDuration)
            {
                report (interval, (std::uint32_t) (timestamp + segmentStart), kMaxDuration, false, false);
                segmentStart += kMaxDuration;
            }

            const bool last = interval == span.end - 1;
            const bool marker = interval == span.first && segmentStart == 0 && ! settings.noMarker;
            const auto segmentTimestamp = (std::uint32_t) (timestamp + segmentStart);
            if (! last)
            {
                report (interval, segmentTimestamp, elapsed - segmentStart, false, marker);
                continue;
            }
            // The final packet goes three times, one packet time apart; a faulty
            // sender loses the first of them.
            for (int copy = std::clamp (settings.droppedFinalPackets, 0, kFinalPacketCopies); copy < kFinalPacketCopies; ++copy)
                report (interval + copy, segmentTimestamp, elapsed - segmentStart, true, marker && copy == 0);
        }
    }
} // namespace

const AudioPayloadInfo& infoFor (AudioPayload payload) noexcept
{
    for (const auto& info : kAudioPayloads)
        if (info.payload == payload)
            return info;
    return kAudioPayloads[0];
}

int volumeForLevel (double dbm0) noexcept
{
    if (! std::isfinite (dbm0))
        return kMaxVolume;
    return (int) std::clamp (std::lround (-dbm0), 0L, (long) kMaxVolume);
}

std::vector<SentPacket> makeStream (std::span<const float> audio, std::span<const KeyPress> keys, const StreamSettings& settings)
{
    const auto samplesPerPacket = (std::int64_t) settings.ptimeMs * kAudioClockHz / 1000;
    const auto audioPackets = ((std::int64_t) audio.size() + samplesPerPacket - 1) / samplesPerPacket;

    std::vector<Placed> placed;
    for (std::int64_t interval = 0; interval < audioPackets; ++interval)
    {
        const auto from = (size_t) (interval * samplesPerPacket);
        const auto count = std::min ((size_t) samplesPerPacket, audio.size() - from);
        Placed p;
        p.interval = interval;
        p.packet.header = { interval == 0, infoFor (settings.audio).payloadType, 0,
                            (std::uint32_t) (settings.firstTimestamp + (std::uint64_t) (interval * samplesPerPacket)), settings.ssrc };
        p.packet.payload = audioPayload (settings.audio, audio.subspan (from, count), (size_t) samplesPerPacket);
        placed.push_back (std::move (p));
    }

    if (settings.mode != DtmfMode::inband)
    {
        int order = 1;
        for (const auto& span : eventSpans (keys, samplesPerPacket))
            addEventPackets (placed, span, order++, (int) (span.key - keys.data()), settings);
    }

    for (size_t i = 0; i < placed.size(); ++i)
        placed[i].made = i;
    std::sort (placed.begin(), placed.end(), [] (const Placed& a, const Placed& b)
               { return std::tie (a.interval, a.order, a.made) < std::tie (b.interval, b.order, b.made); });

    std::vector<SentPacket> stream;
    stream.reserve (placed.size());
    auto sequence = settings.firstSequence;
    for (auto& p : placed)
    {
        p.packet.header.sequence = sequence++;
        stream.push_back ({ (p.interval + 1) * settings.ptimeMs * 1000, std::move (p.packet), p.origin });
    }
    return stream;
}
} // namespace velatone::render::rtp
