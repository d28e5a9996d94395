// velatone-render writing packet captures, as a VoIP engineer uses them: read
// back field by field by tshark, an independent decoder, with the network's
// damage and the senders' faults measured from the written file.

#include "dtmf_detector.h"
#include "render_options.h"
#include "render_test_support.h"
#include "rtp/stream_capture.h"

#include <cmath>
#include <map>
#include <set>

namespace velatone::test
{
namespace
{
    using namespace render::rtp;

    const juce::String kAllKeys = "123A456B789C*0#D";

    /** One packet as tshark decodes it. */
    struct DecodedPacket
    {
        double seconds = 0.0;
        int sequence = 0;
        juce::int64 timestamp = 0;
        bool marker = false;
        int payloadType = 0;
        int event = -1; // -1 for audio
        bool end = false;
        int duration = 0;
        int volume = 0;
    };

    std::vector<DecodedPacket> tsharkPackets (const juce::String& capture, int eventPayloadType = 101)
    {
        juce::ChildProcess tshark;
        const juce::StringArray command { "tshark", "-n", "-r", capture, "-d", "udp.port==50000,rtp", "-d", "rtp.pt==" + juce::String (eventPayloadType) + ",rtpevent",
                                          "-T", "fields", "-E", "separator=,", "-e", "frame.time_relative", "-e", "rtp.seq", "-e", "rtp.timestamp", "-e",
                                          "rtp.marker", "-e", "rtp.p_type", "-e", "rtpevent.event_id", "-e", "rtpevent.end_of_event", "-e",
                                          "rtpevent.duration", "-e", "rtpevent.volume" };
        EXPECT_TRUE (tshark.start (command, juce::ChildProcess::wantStdOut)) << "tshark is installed by scripts/install-deps.sh";
        const auto output = tshark.readAllProcessOutput();
        EXPECT_TRUE (tshark.waitForProcessToFinish (60000));
        std::vector<DecodedPacket> packets;
        for (const auto& line : juce::StringArray::fromLines (output.trim()))
        {
            const auto f = juce::StringArray::fromTokens (line, ",", "");
            if (f.size() < 9)
                continue;
            DecodedPacket p { f[0].getDoubleValue(), f[1].getIntValue(), f[2].getLargeIntValue(), f[3] == "1", f[4].getIntValue(),
                              f[5].isEmpty() ? -1 : f[5].getIntValue(), f[6] == "1", f[7].getIntValue(), f[8].getIntValue() };
            packets.push_back (p);
        }
        return packets;
    }

    std::vector<DecodedPacket> eventsOf (const std::vector<DecodedPacket>& packets)
    {
        std::vector<DecodedPacket> events;
        for (const auto& p : packets)
            if (p.event >= 0)
                events.push_back (p);
        return events;
    }

    class CaptureTest : public RenderFolderTest
    {
    protected:
        RenderRun render (const juce::StringArray& options, const juce::String& name = "call.pcap")
        {
            juce::StringArray args { "-n", kAllKeys, "--seed", "11", "-o", path (name) };
            args.addArray (options);
            return runRenderHere (args);
        }
    };
} // namespace

TEST_F (CaptureTest, EachModeCarriesTheKeysWhereItSaysAndEveryReceiverHearsThem)
{
    struct Case
    {
        const char* mode;
        const char* codec;
        bool events, tonesInAudio;
    };
    for (const auto& c : { Case { "rfc4733", "pcmu", true, false }, Case { "inband", "pcma", false, true }, Case { "both", "pcmu", true, true },
                           Case { "rfc4733", "l16", true, false }, Case { "inband", "pcmu", false, true } })
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.codec);
        const auto run = render ({ "--dtmf-mode", c.mode, "--rtp-codec", c.codec, "--verify", "--verify-with", "spandsp" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // One verdict per receiver: in both modes the audio's own path reports under its own name.
        int verdicts = 0;
        for (const auto& line : juce::StringArray::fromLines (run.output))
            verdicts += line == "verify: ok" ? 1 : 0;
        EXPECT_EQ (verdicts, 1) << run.output;
        EXPECT_FALSE (run.output.contains ("FAILED")) << run.output;
        if (c.events && c.tonesInAudio)
            EXPECT_TRUE (run.output.contains ("in the audio: ok")) << run.output;

        const auto stream = readStreamCapture (path ("call.pcap"), 101, true);
        std::string events;
        for (const auto& e : stream.events)
            events += e.label;
        EXPECT_EQ (events, c.events ? kAllKeys.toStdString() : "");

        // The audio, depacketised, through the renderer's own receiver: the
        // tones are there only where the mode puts them.
        const auto inAudio = render::detectDtmf (stream.audio.data(), stream.audio.size(), 8000.0, render::kReceiverProfiles[0], {});
        EXPECT_EQ (juce::String (inAudio.labels()), c.tonesInAudio ? kAllKeys : "");

        const auto packets = tsharkPackets (path ("call.pcap"));
        const auto audioType = juce::String (c.codec) == "pcma" ? 8 : (juce::String (c.codec) == "l16" ? 96 : 0);
        int audioPackets = 0;
        for (const auto& p : packets)
            audioPackets += p.payloadType == audioType ? 1 : 0;
        EXPECT_EQ (audioPackets, (int) (stream.audio.size() / 160));
        EXPECT_EQ ((int) eventsOf (packets).size(), c.events ? 16 * 7 : 0); // a key of five packet times: four updates, the final packet three times
    }
}

TEST_F (CaptureTest, TsharkSeesTheSenderRulesInAnUndamagedCapture)
{
    ASSERT_EQ (render ({ "--ptime", "30", "--tone-ms", "95" }).exitCode, 0);
    const auto packets = tsharkPackets (path ("call.pcap"));
    ASSERT_FALSE (packets.empty());

    // One sequence space, no gap; audio timestamps 240 apart, 30 ms apart in time.
    for (size_t i = 1; i < packets.size(); ++i)
        EXPECT_EQ (packets[i].sequence, (packets[i - 1].sequence + 1) % 65536);
    std::map<juce::int64, std::vector<DecodedPacket>> byTimestamp;
    for (const auto& p : eventsOf (packets))
        byTimestamp[p.timestamp].push_back (p);
    ASSERT_EQ (byTimestamp.size(), 16u);
    for (const auto& [timestamp, event] : byTimestamp)
    {
        EXPECT_TRUE (event.front().marker);
        int ends = 0;
        for (size_t i = 0; i < event.size(); ++i)
        {
            EXPECT_EQ (event[i].marker, i == 0);
            ends += event[i].end ? 1 : 0;
            if (! event[i].end)
                EXPECT_EQ (event[i].duration, 240 * (int) (i + 1));
            EXPECT_GT (event[i].volume, 0);
            EXPECT_LT (event[i].volume, 10);
        }
        EXPECT_EQ (ends, 3);
        EXPECT_EQ (event.back().duration, 240 * 3); // 95 ms on a 30 ms grid
    }
}

TEST_F (CaptureTest, TheNetworksDamageIsMeasuredBackFromTheCapture)
{
    // A long call: 400 keys of 60 ms with 60 ms gaps, 48 s, 2400 audio packets.
    juce::String number;
    for (int i = 0; i < 25; ++i)
        number << kAllKeys;
    const auto longCall = [&] (const juce::StringArray& damage)
    {
        juce::StringArray args { "-n", number, "--tone-ms", "60", "--gap-ms", "60", "--seed", "5", "-o", path ("long.pcap") };
        args.addArray (damage);
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return tsharkPackets (path ("long.pcap"));
    };
    const auto clean = longCall ({});
    const auto sent = clean.size();

    // Independent loss: the share lost within four standard errors.
    const auto lossy = longCall ({ "--loss", "10" });
    const auto lost = 1.0 - (double) lossy.size() / (double) sent;
    EXPECT_NEAR (lost, 0.10, 4.0 * std::sqrt (0.1 * 0.9 / (double) sent));

    // Bursts: the sequence numbers that are missing come in runs of the asked mean length.
    const auto bursty = longCall ({ "--loss", "10", "--loss-burst", "4" });
    std::set<int> got;
    for (const auto& p : bursty)
        got.insert (p.sequence);
    int missing = 0, bursts = 0;
    bool inBurst = false;
    for (int s = clean.front().sequence, n = 0; n < (int) sent; ++n, s = (s + 1) % 65536)
    {
        const bool gone = got.count (s) == 0;
        missing += gone ? 1 : 0;
        bursts += gone && ! inBurst ? 1 : 0;
        inBurst = gone;
    }
    EXPECT_NEAR ((double) missing / (double) sent, 0.10, 0.03);
    EXPECT_NEAR ((double) missing / bursts, 4.0, 1.0);

    // Duplicates: that many packets more, each a copy of one sent.
    const auto doubled = longCall ({ "--duplicate", "5" });
    EXPECT_NEAR ((double) doubled.size() / (double) sent - 1.0, 0.05, 4.0 * std::sqrt (0.05 * 0.95 / (double) sent));

    // Jitter: each packet's lateness against its place on the clock spreads
    // as asked; with --reorder some change places, without it none do.
    for (const bool reorder : { false, true })
    {
        juce::StringArray options { "--jitter", "8" };
        if (reorder)
            options.add ("--reorder");
        const auto late = longCall (options);
        ASSERT_EQ (late.size(), sent);
        std::map<int, double> sentAt;
        for (const auto& p : clean)
            sentAt[p.sequence] = p.seconds;
        double sum = 0.0, sumSquares = 0.0;
        int overtaken = 0;
        for (size_t i = 0; i < late.size(); ++i)
        {
            // Times are from the first packet to arrive; the first sent left 20 ms in.
            const auto delayMs = (late[i].seconds + (late.front().seconds - 0.0)) * 1000.0 - sentAt[late[i].sequence] * 1000.0;
            sum += delayMs;
            sumSquares += delayMs * delayMs;
            overtaken += i > 0 && late[i].sequence != (late[i - 1].sequence + 1) % 65536 ? 1 : 0;
        }
        const auto mean = sum / (double) late.size();
        if (reorder)
        {
            EXPECT_NEAR (std::sqrt (sumSquares / (double) late.size() - mean * mean), 8.0 * 0.986, 0.5);
            EXPECT_GT (overtaken, 50);
        }
        else
        {
            EXPECT_EQ (overtaken, 0);
        }
    }
}

TEST_F (CaptureTest, TheSendersFaultsShowInThePackets)
{
    const auto eventsWith = [&] (const juce::StringArray& fault)
    {
        const auto run = render (fault);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return eventsOf (tsharkPackets (path ("call.pcap")));
    };

    int ends = 0, markers = 0;
    for (const auto& p : eventsWith ({ "--drop-end-packets", "2" }))
        ends += p.end ? 1 : 0;
    EXPECT_EQ (ends, 16);
    for (const auto& p : eventsWith ({ "--no-marker" }))
        markers += p.marker ? 1 : 0;
    EXPECT_EQ (markers, 0);

    std::set<juce::int64> timestamps;
    for (const auto& p : eventsWith ({ "--timestamp-jump" }))
        timestamps.insert (p.timestamp);
    EXPECT_EQ (timestamps.size(), 32u);

    // A 16 kHz event clock: durations in its ticks, twice the audio's.
    int longest = 0;
    for (const auto& p : eventsWith ({ "--event-clock", "16000" }))
        longest = std::max (longest, p.duration);
    EXPECT_EQ (longest, 1600);

    // And with all three end packets gone the receiver still hears each key once.
    const auto run = render ({ "--drop-end-packets", "3", "--verify" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

TEST_F (CaptureTest, ASeededCaptureIsTheSameEveryTimeAndAnotherSeedIsAnotherStream)
{
    ASSERT_EQ (render ({ "--jitter", "10", "--loss", "5" }, "a.pcap").exitCode, 0);
    ASSERT_EQ (render ({ "--jitter", "10", "--loss", "5" }, "b.pcap").exitCode, 0);
    EXPECT_TRUE (juce::File (path ("a.pcap")).hasIdenticalContentTo (path ("b.pcap")));

    juce::StringArray other { "-n", kAllKeys, "--seed", "12", "-o", path ("c.pcap") };
    ASSERT_EQ (runRenderHere (other).exitCode, 0);
    EXPECT_NE (tsharkPackets (path ("a.pcap")).front().timestamp, tsharkPackets (path ("c.pcap")).front().timestamp);
}

TEST_F (CaptureTest, OptionsThatNeedACaptureOrEachOtherAreRefused)
{
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { "-o", path ("x.wav"), "--loss", "3" }, "--loss goes with a packet capture" },
        { { "-o", path ("x.pcap"), "--encoding", "ulaw" }, "--rtp-codec" },
        { { "-o", path ("x.pcap"), "--sample-rate", "48000" }, "8000 Hz" },
        { { "-o", path ("x.pcap"), "--loss-burst", "3" }, "give --loss too" },
        { { "-o", path ("x.pcap"), "--dtmf-mode", "inband", "--no-marker" }, "does not send" },
        { { "-o", path ("x.pcap"), "--ptime", "5" }, "--ptime" },
        { { "-o", path ("x.pcap"), "--ptime", "20.5" }, "whole number" },
        { { "-o", path ("x.pcap"), "--event-pt", "96", "--rtp-codec", "l16" }, "payload type of --rtp-codec l16" },
        { { "-o", path ("x.pcap"), "--event-clock", "16500" }, "kHz" },
        { { "-o", path ("x.pcap"), "--destination", "198.51.100.300:5000" }, "--destination needs an IPv4 address" },
        { { "-o", path ("x.pcap"), "--drop-end-packets", "4" }, "--drop-end-packets" },
        { { "-o", path ("x.pcap"), "--dtmf-mode", "sip-info" }, "is not one of inband, rfc4733, both" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { "-n", "123" };
        args.addArray (c.args);
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, render::exitUsage) << args.joinIntoString (" ") << "\n"
                                                    << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << args.joinIntoString (" ") << "\n"
                                                      << run.output;
    }
    EXPECT_TRUE (fileNames().isEmpty());
}
} // namespace velatone::test
