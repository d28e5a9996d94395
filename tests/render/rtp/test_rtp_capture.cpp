// Captures written through libpcap and read back: by this reader, by an
// independent decoder (tshark), and hostile ones that must be refused cleanly.

#include "render_options.h"
#include "rtp/stream_capture.h"

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <cmath>

namespace velatone::render::rtp
{
namespace
{
    std::vector<KeyPress> sixteenKeys()
    {
        std::vector<KeyPress> keys;
        const std::string labels = "0123456789*#ABCD";
        for (size_t i = 0; i < labels.size(); ++i)
            keys.push_back ({ *eventForLabel (labels[i]), 1600 + (std::int64_t) i * 1600, 800, 12 });
        return keys;
    }

    std::vector<ArrivedPacket> sixteenKeyStream (StreamSettings settings = {})
    {
        settings.ssrc = 0x0badcafe;
        settings.firstSequence = 1000;
        settings.firstTimestamp = 123456;
        return applyDamage (makeStream (std::vector<float> (8000 * 4, 0.0f), sixteenKeys(), settings), {}, 1);
    }

    /** What a command printed to its standard output, and whether it succeeded. */
    std::pair<bool, juce::String> run (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdOut))
            return { false, {} };
        const auto output = child.readAllProcessOutput();
        return { child.waitForProcessToFinish (60000) && child.getExitCode() == 0, output };
    }

    juce::String tsharkFields (const juce::File& capture)
    {
        const auto [ok, out] = run ({ "tshark", "-n", "-r", capture.getFullPathName(), "-d", "udp.port==50000,rtp", "-d", "rtp.pt==101,rtpevent", "-T",
                                      "fields", "-E", "separator=,", "-e", "rtp.seq", "-e", "rtp.timestamp", "-e", "rtp.marker", "-e", "rtp.p_type",
                                      "-e", "rtpevent.event_id", "-e", "rtpevent.end_of_event", "-e", "rtpevent.duration", "-e", "rtpevent.volume" });
        EXPECT_TRUE (ok) << "tshark could not read the capture; it is installed by scripts/install-deps.sh";
        return out;
    }

    /** Writes a capture of raw frames, for captures this project would never write. */
    void writeFrames (const juce::File& file, int linkType, const std::vector<std::vector<std::uint8_t>>& frames)
    {
        auto* dead = pcap_open_dead (linkType, kSnapshotLength);
        auto* dumper = pcap_dump_open (dead, file.getFullPathName().toRawUTF8());
        ASSERT_NE (dumper, nullptr);
        for (const auto& frame : frames)
        {
            pcap_pkthdr header {};
            header.caplen = header.len = (bpf_u_int32) frame.size();
            pcap_dump (reinterpret_cast<u_char*> (dumper), &header, frame.data());
        }
        pcap_dump_close (dumper);
        pcap_close (dead);
    }

    std::vector<std::uint8_t> rtpFrame()
    {
        const auto packet = serialise ({ { true, 0, 1, 2, 3 }, std::vector<std::uint8_t> (160, 0xff) });
        return buildFrame (kDefaultSource, kDefaultDestination, packet, 1);
    }
} // namespace

TEST (RtpCapture, AnIndependentDecoderReadsEveryFieldTheSenderWrote)
{
    const juce::TemporaryFile capture (".pcap");
    const auto packets = sixteenKeyStream();
    writeStreamCapture (capture.getFile(), packets, {});

    const auto lines = juce::StringArray::fromLines (tsharkFields (capture.getFile()).trim());
    ASSERT_EQ (lines.size(), (int) packets.size());
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& h = packets[(size_t) i].packet.header;
        juce::String expected;
        expected << (int) h.sequence << "," << (juce::int64) h.timestamp << "," << (h.marker ? "1" : "0") << "," << (int) h.payloadType;
        if (h.payloadType == kDefaultEventPayloadType)
        {
            const auto e = *parseEvent (packets[(size_t) i].packet.payload);
            expected << "," << (int) e.event << "," << (e.end ? "1" : "0") << "," << (int) e.duration << "," << (int) e.volume;
        }
        else
        {
            expected << ",,,,";
        }
        EXPECT_EQ (lines[i], expected) << "packet " << i;
    }

    // tshark's stream analysis: no packet lost, no sequence error.
    const auto [ok, streams] = run ({ "tshark", "-n", "-q", "-r", capture.getFile().getFullPathName(), "-d", "udp.port==50000,rtp", "-z", "rtp,streams" });
    ASSERT_TRUE (ok);
    const auto row = juce::StringArray::fromLines (streams).joinIntoString ("\n");
    EXPECT_TRUE (row.containsIgnoreCase ("0x0badcafe")) << row;
    EXPECT_FALSE (row.contains ("X ")) << row; // tshark marks a stream with problems
    EXPECT_TRUE (row.containsIgnoreCase (" 0 (0.0%)")) << row;

    // And this project's own reader hears the sixteen keys.
    const auto stream = readStreamCapture (capture.getFile(), kDefaultEventPayloadType);
    EXPECT_EQ (stream.rtpPackets, (std::int64_t) packets.size());
    std::string labels;
    for (const auto& e : stream.events)
        labels += e.label;
    EXPECT_EQ (labels, "0123456789*#ABCD");
}

TEST (RtpCapture, PacketTimesFollowTheClock)
{
    const juce::TemporaryFile capture (".pcap");
    const auto packets = sixteenKeyStream();
    writeStreamCapture (capture.getFile(), packets, {});
    CaptureReader reader (capture.getFile());
    CapturedDatagram d;
    size_t i = 0;
    while (reader.next (d))
    {
        ASSERT_LT (i, packets.size());
        EXPECT_EQ (d.micros, packets[i].arrivalMicros - packets[0].arrivalMicros);
        ++i;
    }
    EXPECT_EQ (i, packets.size());
}

TEST (RtpCapture, TheAudioComesBackWhereItsTimestampsPutItWithSilenceForWhatWasLost)
{
    std::vector<float> tone (8000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 8000.0);

    for (const auto payload : { AudioPayload::pcmu, AudioPayload::pcma, AudioPayload::l16 })
    {
        StreamSettings settings;
        settings.audio = payload;
        settings.mode = DtmfMode::inband;
        settings.firstTimestamp = 0xffffff00; // wraps
        auto packets = applyDamage (makeStream (tone, {}, settings), { 0.0, std::nullopt, 20.0, true, 10.0 }, 3);
        // The tenth packet's 160 samples are lost.
        std::erase_if (packets, [] (const ArrivedPacket& p)
                       { return p.packet.header.sequence == 10; });

        const juce::TemporaryFile capture (".pcap");
        writeStreamCapture (capture.getFile(), packets, {});
        const auto stream = readStreamCapture (capture.getFile(), kDefaultEventPayloadType, true);
        ASSERT_EQ (stream.audio.size(), tone.size());
        const float tolerance = payload == AudioPayload::l16 ? 1.0e-4f : 0.02f; // G.711's steps near half scale
        for (size_t i = 0; i < tone.size(); ++i)
        {
            const bool lost = i >= 1600 && i < 1760;
            ASSERT_NEAR (stream.audio[i], lost ? 0.0f : tone[i], tolerance) << "sample " << i << ", payload " << infoFor (payload).name;
        }
    }
}

TEST (RtpCapture, HostileCapturesAreRefusedWithAClearMessage)
{
    const juce::TemporaryFile good (".pcap");
    writeFrames (good.getFile(), DLT_EN10MB, { rtpFrame(), rtpFrame() });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.getFile().loadFileAsData (bytes));

    const auto withBytes = [] (juce::MemoryBlock b, size_t at, std::uint8_t value)
    {
        static_cast<std::uint8_t*> (b.getData())[at] = value;
        return b;
    };
    constexpr size_t kFileHeader = 24, kRecordHeader = 16, kFirstFrame = kFileHeader + kRecordHeader;
    constexpr size_t kIp = kFirstFrame + kEthernetHeaderBytes;

    auto ipv6 = rtpFrame();
    ipv6[12] = 0x86;
    ipv6[13] = 0xdd;
    auto fragment = rtpFrame();
    fragment[kEthernetHeaderBytes + 6] = 0x20; // more fragments
    auto lyingUdp = rtpFrame();
    lyingUdp[kEthernetHeaderBytes + kIpv4HeaderBytes + 5] ^= 0x10;
    auto lyingIp = rtpFrame();
    lyingIp[kEthernetHeaderBytes + 2] = 0x7f;

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        const char* message;
    };
    const auto framesFile = [] (int link, std::vector<std::vector<std::uint8_t>> frames)
    {
        const juce::TemporaryFile f (".pcap");
        writeFrames (f.getFile(), link, frames);
        juce::MemoryBlock b;
        f.getFile().loadFileAsData (b);
        return b;
    };
    const Case cases[] = {
        { "empty", {}, "not a packet capture" },
        { "not a capture", juce::MemoryBlock ("RIFF....WAVEfmt ", 16), "not a packet capture" },
        { "cut in a record", juce::MemoryBlock (bytes.getData(), bytes.getSize() - 7), "cut short" },
        { "cut in a record header", juce::MemoryBlock (bytes.getData(), kFileHeader + 5), "cut short" },
        { "a length past the file", withBytes (bytes, kFileHeader + 9, 0x10), "cut short" }, // caplen of 4 KiB and more
        { "a captured length past the snapshot", withBytes (withBytes (bytes, kFileHeader + 10, 0x10), kFileHeader + 14, 0x10), "" },
        { "cut by the snapshot length", withBytes (bytes, kFileHeader + 13, 0x10), "were captured" },
        { "another link type", framesFile (DLT_RAW, { rtpFrame() }), "only Ethernet" },
        { "IPv6", framesFile (DLT_EN10MB, { ipv6 }), "IPv6" },
        { "a fragment", framesFile (DLT_EN10MB, { fragment }), "fragment" },
        { "a UDP length that lies", framesFile (DLT_EN10MB, { lyingUdp }), "UDP length" },
        { "an IP length that lies", framesFile (DLT_EN10MB, { lyingIp }), "do not fit" },
        { "an IP header too short", withBytes (bytes, kIp, 0x44), "do not fit" },
    };
    for (const auto& c : cases)
    {
        const juce::TemporaryFile f (".pcap");
        ASSERT_TRUE (f.getFile().replaceWithData (c.file.getData(), c.file.getSize()));
        try
        {
            const auto stream = readStreamCapture (f.getFile(), kDefaultEventPayloadType);
            ADD_FAILURE() << c.name << ": read as " << stream.rtpPackets << " packets";
        }
        catch (const RenderError& e)
        {
            EXPECT_EQ (e.exitCode, exitUsage) << c.name;
            EXPECT_TRUE (juce::String (e.what()).contains (c.message)) << c.name << ": " << e.what();
            EXPECT_TRUE (juce::String (e.what()).startsWith (f.getFile().getFullPathName())) << c.name << ": " << e.what();
        }
    }
}
} // namespace velatone::render::rtp
