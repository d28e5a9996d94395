// The sender's rules for telephone events, the network's damage measured back
// from the packets, and the receiver that hears one digit per event.

#include "rtp/event_receiver.h"
#include "rtp/network_damage.h"
#include "rtp/rtp_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

namespace velatone::render::rtp
{
namespace
{
    constexpr std::int64_t kSamplesPerSecond = kAudioClockHz;

    std::vector<KeyPress> keysOf (const std::string& labels, double toneSeconds = 0.1, double gapSeconds = 0.1, double firstSeconds = 0.2)
    {
        std::vector<KeyPress> keys;
        auto start = (std::int64_t) (firstSeconds * kSamplesPerSecond);
        for (const char label : labels)
        {
            keys.push_back ({ *eventForLabel (label), start, (std::int64_t) (toneSeconds * kSamplesPerSecond), 10 });
            start += (std::int64_t) ((toneSeconds + gapSeconds) * kSamplesPerSecond);
        }
        return keys;
    }

    std::vector<float> silence (double seconds) { return std::vector<float> ((size_t) (seconds * kSamplesPerSecond), 0.0f); }

    std::vector<ArrivedPacket> undamaged (std::vector<SentPacket> sent) { return applyDamage (std::move (sent), {}, 1); }

    std::string heard (const std::vector<ArrivedPacket>& packets, int payloadType = kDefaultEventPayloadType)
    {
        EventReceiver receiver (payloadType);
        for (const auto& p : packets)
            receiver.receive (p.packet.header, p.packet.payload, p.arrivalMicros);
        return receiver.labels();
    }

    /** The event packets of a stream, grouped by their timestamp in order of first appearance. */
    std::vector<std::vector<const SentPacket*>> eventsOf (const std::vector<SentPacket>& stream, int payloadType)
    {
        std::vector<std::vector<const SentPacket*>> events;
        std::map<std::uint32_t, size_t> byTimestamp;
        for (const auto& p : stream)
        {
            if (p.packet.header.payloadType != payloadType)
                continue;
            const auto [it, added] = byTimestamp.try_emplace (p.packet.header.timestamp, events.size());
            if (added)
                events.emplace_back();
            events[it->second].push_back (&p);
        }
        return events;
    }
} // namespace

struct SenderCase
{
    int ptimeMs;
    int eventClockHz;
    DtmfMode mode;
};

class SenderRules : public testing::TestWithParam<SenderCase>
{
};

TEST_P (SenderRules, EveryEventFollowsTheSenderRulesAndTheAudioKeepsItsClock)
{
    const auto [ptimeMs, eventClockHz, mode] = GetParam();
    StreamSettings settings;
    settings.ptimeMs = ptimeMs;
    settings.eventClockHz = eventClockHz;
    settings.mode = mode;
    settings.ssrc = 0x11223344;
    settings.firstSequence = 65530; // wraps during the stream
    settings.firstTimestamp = 0xfffff000;

    const auto keys = keysOf ("0123456789*#ABCD");
    const auto stream = makeStream (silence (4.0), keys, settings);
    const auto samplesPerPacket = ptimeMs * kAudioClockHz / 1000;
    const auto unitsPerPacket = ptimeMs * eventClockHz / 1000;

    // One sequence space for audio and events, one SSRC, packets leaving in time order.
    for (size_t i = 0; i < stream.size(); ++i)
    {
        EXPECT_EQ (stream[i].packet.header.sequence, (std::uint16_t) (settings.firstSequence + i));
        EXPECT_EQ (stream[i].packet.header.ssrc, settings.ssrc);
        if (i > 0)
            EXPECT_GE (stream[i].sendMicros, stream[i - 1].sendMicros);
    }

    // The audio: one packet per packet time, the timestamp a packet's samples further each time.
    std::int64_t audioPackets = 0;
    for (const auto& p : stream)
        if (p.packet.header.payloadType == 0)
        {
            EXPECT_EQ (p.packet.header.timestamp, (std::uint32_t) (settings.firstTimestamp + audioPackets * samplesPerPacket));
            EXPECT_EQ (p.packet.payload.size(), (size_t) samplesPerPacket);
            EXPECT_EQ (p.sendMicros, (audioPackets + 1) * ptimeMs * 1000);
            EXPECT_EQ (p.packet.header.marker, audioPackets == 0);
            ++audioPackets;
        }
    EXPECT_EQ (audioPackets, (4000 + ptimeMs - 1) / ptimeMs); // the last one filled out with silence

    const auto events = eventsOf (stream, kDefaultEventPayloadType);
    if (mode == DtmfMode::inband)
    {
        EXPECT_TRUE (events.empty());
        return;
    }
    ASSERT_EQ (events.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const auto& packets = events[k];
        SCOPED_TRACE ("key " + std::to_string (k));
        // The timestamp of the packet interval in which the key starts.
        const auto startInterval = (keys[k].startSample + samplesPerPacket / 2) / samplesPerPacket;
        EXPECT_EQ (packets.front()->packet.header.timestamp, (std::uint32_t) (settings.firstTimestamp + startInterval * unitsPerPacket));

        const auto final = *parseEvent (packets.back()->packet.payload);
        ASSERT_GE (packets.size(), (size_t) kFinalPacketCopies);
        const auto updates = packets.size() - kFinalPacketCopies;
        for (size_t i = 0; i < packets.size(); ++i)
        {
            const auto report = *parseEvent (packets[i]->packet.payload);
            EXPECT_EQ (report.event, keys[k].event);
            EXPECT_EQ (report.volume, 10);
            EXPECT_EQ (packets[i]->packet.header.marker, i == 0);
            if (i <= updates)
                EXPECT_EQ (report.duration, (i + 1) * (size_t) unitsPerPacket); // a packet time longer each time
            else
                EXPECT_EQ (report, final); // the final packet again, a packet time later
            EXPECT_EQ (report.end, i >= updates);
        }
        // 100 ms of tone, on the packet grid.
        EXPECT_NEAR ((double) final.duration / eventClockHz, 0.1, ptimeMs / 1000.0);
    }
    EXPECT_EQ (heard (undamaged (stream)), "0123456789*#ABCD");
}

INSTANTIATE_TEST_SUITE_P (PacketTimesAndClocks, SenderRules,
                          testing::Values (SenderCase { 20, 8000, DtmfMode::rfc4733 }, SenderCase { 10, 8000, DtmfMode::both },
                                           SenderCase { 30, 8000, DtmfMode::rfc4733 }, SenderCase { 50, 16000, DtmfMode::rfc4733 },
                                           SenderCase { 20, 48000, DtmfMode::both }, SenderCase { 20, 8000, DtmfMode::inband }));

TEST (RtpEvents, AnEventLongerThanTheDurationFieldGoesOnInSegmentsAndIsHeardOnce)
{
    StreamSettings settings;
    const auto keys = keysOf ("5", 20.0); // 160000 units: three segments
    const auto stream = makeStream (silence (21.0), keys, settings);
    const auto events = eventsOf (stream, kDefaultEventPayloadType);
    ASSERT_EQ (events.size(), 3u);
    for (size_t s = 0; s < events.size(); ++s)
    {
        EXPECT_EQ (events[s].front()->packet.header.timestamp, events[0].front()->packet.header.timestamp + s * kMaxDuration);
        EXPECT_EQ (events[s].front()->packet.header.marker, s == 0);
    }
    for (size_t s = 0; s + 1 < events.size(); ++s)
    {
        const auto lastOfSegment = *parseEvent (events[s].back()->packet.payload);
        EXPECT_EQ (lastOfSegment.duration, kMaxDuration);
        EXPECT_FALSE (lastOfSegment.end);
    }
    const auto final = *parseEvent (events.back().back()->packet.payload);
    EXPECT_TRUE (final.end);
    EXPECT_EQ (2 * kMaxDuration + final.duration, 20u * kSamplesPerSecond);

    EventReceiver receiver (kDefaultEventPayloadType);
    for (const auto& p : undamaged (stream))
        receiver.receive (p.packet.header, p.packet.payload, p.arrivalMicros);
    ASSERT_EQ (receiver.labels(), "5");
    EXPECT_EQ (receiver.events().at (0).durationUnits, 20 * kSamplesPerSecond);
    EXPECT_TRUE (receiver.events().at (0).endSeen);
}

TEST (RtpEvents, SenderFaultsShowInThePackets)
{
    const auto keys = keysOf ("12");
    StreamSettings settings;
    settings.noMarker = true;
    settings.droppedFinalPackets = 2;
    const auto faulty = makeStream (silence (1.0), keys, settings);
    for (const auto& event : eventsOf (faulty, kDefaultEventPayloadType))
    {
        EXPECT_FALSE (event.front()->packet.header.marker);
        int finals = 0;
        for (const auto* p : event)
            finals += parseEvent (p->packet.payload)->end ? 1 : 0;
        EXPECT_EQ (finals, 1);
    }

    StreamSettings jumping;
    jumping.timestampJump = true;
    const auto stream = makeStream (silence (1.0), keys, jumping);
    EXPECT_EQ (eventsOf (stream, kDefaultEventPayloadType).size(), 4u); // each key's events under two timestamps
    EXPECT_EQ (heard (undamaged (stream)), "1122");                     // which the RFC counts as two presses each
}

TEST (RtpEvents, TheReceiverHearsEachKeyOnceWhateverTheNetworkDoes)
{
    const std::string labels = "0123456789*#ABCD";
    const auto stream = makeStream (silence (4.0), keysOf (labels), {});

    struct Damage
    {
        const char* name;
        NetworkDamage damage;
    };
    const Damage cases[] = {
        { "duplicates", { 0.0, std::nullopt, 0.0, false, 50.0 } },
        { "jitter in order", { 0.0, std::nullopt, 15.0, false, 0.0 } },
        { "jitter reordered", { 0.0, std::nullopt, 15.0, true, 0.0 } },
        { "reordered with duplicates", { 0.0, std::nullopt, 30.0, true, 30.0 } },
    };
    for (const auto& c : cases)
        for (std::int64_t seed = 1; seed <= 20; ++seed)
            EXPECT_EQ (heard (applyDamage (stream, c.damage, seed)), labels) << c.name << ", seed " << seed;

    // Two lost packets in a row, anywhere in an event, lose nothing: the copies
    // of the final packet and the next update carry the event on.
    const auto events = eventsOf (stream, kDefaultEventPayloadType);
    for (size_t lostFirst = 0; lostFirst + 1 < events[0].size(); ++lostFirst)
    {
        auto arrived = undamaged (stream);
        const auto lost = [&] (const ArrivedPacket& p)
        {
            return p.packet.header.sequence == events[0][lostFirst]->packet.header.sequence
                   || p.packet.header.sequence == events[0][lostFirst + 1]->packet.header.sequence;
        };
        std::erase_if (arrived, lost);
        EXPECT_EQ (heard (arrived), labels) << "packets " << lostFirst << " and " << lostFirst + 1 << " of the first event lost";
    }
}

TEST (RtpEvents, UnderHeavyLossTheReceiverHearsExactlyTheEventsOfWhichAPacketArrived)
{
    const auto keys = keysOf ("0123456789*#ABCD", 0.06, 0.06);
    for (const int ptimeMs : { 20, 50 })
    {
        StreamSettings settings;
        settings.ptimeMs = ptimeMs;
        const auto stream = makeStream (silence (3.0), keys, settings);
        const NetworkDamage cases[] = {
            { 40.0, std::nullopt, 0.0, false, 0.0 },
            { 60.0, std::nullopt, 25.0, true, 20.0 },
            { 30.0, 6.0, 0.0, false, 0.0 },
            { 50.0, 3.0, 40.0, true, 10.0 },
        };
        int someLost = 0;
        for (const auto& damage : cases)
            for (std::int64_t seed = 1; seed <= 25; ++seed)
            {
                const auto arrived = applyDamage (stream, damage, seed);
                const auto carried = keysCarriedBy (arrived, keys);
                EXPECT_EQ (heard (arrived), carried) << ptimeMs << " ms, loss " << damage.lossPct << " %, seed " << seed;
                someLost += carried.size() < keys.size() ? 1 : 0;
            }
        EXPECT_GT (someLost, 10); // the cases do lose whole events
    }
}

TEST (RtpEvents, AnEventWhoseEndPacketsAreAllLostIsStillHeardOnce)
{
    StreamSettings settings;
    settings.droppedFinalPackets = kFinalPacketCopies;
    const auto stream = makeStream (silence (2.0), keysOf ("77", 0.1, 0.6), settings);
    EventReceiver receiver (kDefaultEventPayloadType);
    for (const auto& p : undamaged (stream))
        receiver.receive (p.packet.header, p.packet.payload, p.arrivalMicros);
    ASSERT_EQ (receiver.labels(), "77");
    for (const auto& e : receiver.events())
        EXPECT_FALSE (e.endSeen);
}

TEST (NetworkDamage, RatesBurstsAndSpreadMeasuredFromTheArrivals)
{
    constexpr int kPackets = 100000;
    std::vector<SentPacket> sent;
    for (int i = 0; i < kPackets; ++i)
        sent.push_back ({ (std::int64_t) i * 20000, { { false, 0, (std::uint16_t) i, (std::uint32_t) i, 1 }, {} }, {} });

    const auto lostAndBursts = [&] (const NetworkDamage& d)
    {
        const auto arrived = applyDamage (sent, d, 7);
        std::vector<bool> got (kPackets, false);
        for (const auto& p : arrived)
            got[(size_t) p.packet.header.timestamp] = true;
        int lost = 0, bursts = 0;
        for (int i = 0; i < kPackets; ++i)
            if (! got[(size_t) i])
            {
                ++lost;
                bursts += (i == 0 || got[(size_t) i - 1]) ? 1 : 0;
            }
        return std::pair (lost / (double) kPackets, bursts > 0 ? lost / (double) bursts : 0.0);
    };

    // Independent loss: the rate within four standard errors, bursts as short as chance makes them.
    const auto [independentRate, independentBurst] = lostAndBursts ({ 5.0, std::nullopt, 0.0, false, 0.0 });
    EXPECT_NEAR (independentRate, 0.05, 4.0 * std::sqrt (0.05 * 0.95 / kPackets));
    EXPECT_NEAR (independentBurst, 1.0 / 0.95, 0.02);

    // Bursts: the same rate, with the asked mean burst length.
    const auto [burstRate, burstLength] = lostAndBursts ({ 5.0, 4.0, 0.0, false, 0.0 });
    EXPECT_NEAR (burstRate, 0.05, 0.01);
    EXPECT_NEAR (burstLength, 4.0, 0.25);

    // Duplicates.
    const auto duplicated = applyDamage (sent, { 0.0, std::nullopt, 0.0, false, 2.0 }, 7);
    EXPECT_NEAR ((double) duplicated.size() / kPackets - 1.0, 0.02, 4.0 * std::sqrt (0.02 * 0.98 / kPackets));

    // Jitter: the transit delays spread with the asked deviation; in order
    // unless reordering is allowed, and then some packets change places.
    for (const bool reorder : { false, true })
    {
        const auto arrived = applyDamage (sent, { 0.0, std::nullopt, 10.0, reorder, 0.0 }, 7);
        ASSERT_EQ (arrived.size(), sent.size());
        double sum = 0.0, sumSquares = 0.0;
        int overtaken = 0;
        for (size_t i = 0; i < arrived.size(); ++i)
        {
            const double delayMs = (double) (arrived[i].arrivalMicros - (std::int64_t) arrived[i].packet.header.timestamp * 20000) / 1000.0;
            EXPECT_GE (delayMs, 0.0);
            sum += delayMs;
            sumSquares += delayMs * delayMs;
            if (i > 0 && arrived[i].packet.header.timestamp < arrived[i - 1].packet.header.timestamp)
                ++overtaken;
            if (i > 0)
                EXPECT_GE (arrived[i].arrivalMicros, arrived[i - 1].arrivalMicros);
        }
        const double mean = sum / kPackets;
        const double deviation = std::sqrt (sumSquares / kPackets - mean * mean);
        if (reorder)
        {
            EXPECT_NEAR (mean, 30.0, 0.5);
            EXPECT_NEAR (deviation, 10.0 * 0.986, 0.3); // a normal cut at three deviations
            EXPECT_GT (overtaken, 100);
        }
        else
        {
            EXPECT_EQ (overtaken, 0);
        }
    }
}
} // namespace velatone::render::rtp
