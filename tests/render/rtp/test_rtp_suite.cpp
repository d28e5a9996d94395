// The rfc4733 suite: captures whose verdicts are what the packets that arrived
// carry, checked against tshark's decoding of the written files, and an
// evaluation that passes a receiver following RFC 4733 and catches one that
// leans on the end packets.

#include "written_suite.h"

#include <map>
#include <set>

namespace velatone::test
{
namespace
{
    using render::suite::Verdict;

    const juce::String kSixteenKeys = "123A456B789C*0#D";

    /** The keys tshark finds in a capture's event packets: one for each
        timestamp, a long press's next segment (the same event, the duration
        field's length later, no end before it) continuing its event. */
    juce::String keysTsharkFinds (const juce::File& capture, int& eventPackets)
    {
        juce::ChildProcess tshark;
        const juce::StringArray command { "tshark", "-n", "-r", capture.getFullPathName(), "-d", "udp.port==50000,rtp", "-d", "rtp.pt==101,rtpevent",
                                          "-Y", "rtpevent", "-T", "fields", "-E", "separator=,", "-e", "rtp.timestamp", "-e", "rtpevent.event_id", "-e",
                                          "rtpevent.end_of_event" };
        EXPECT_TRUE (tshark.start (command, juce::ChildProcess::wantStdOut)) << "tshark is installed by scripts/install-deps.sh";
        const auto output = tshark.readAllProcessOutput();
        EXPECT_TRUE (tshark.waitForProcessToFinish (60000));
        EXPECT_EQ (tshark.getExitCode(), 0u) << capture.getFullPathName();

        struct Event
        {
            int key = 0;
            bool ended = false;
        };
        std::map<juce::int64, Event> byTimestamp; // from the first packet's timestamp, which may wrap
        std::optional<juce::uint32> origin;
        eventPackets = 0;
        for (const auto& line : juce::StringArray::fromLines (output.trim()))
        {
            const auto f = juce::StringArray::fromTokens (line, ",", "");
            if (f.size() < 3)
                continue;
            ++eventPackets;
            const auto timestamp = (juce::uint32) f[0].getLargeIntValue();
            origin = origin.value_or (timestamp);
            auto& e = byTimestamp[(juce::int32) (timestamp - *origin)];
            e.key = f[1].getIntValue();
            e.ended = e.ended || f[2] == "1";
        }
        juce::String keys;
        const Event* previous = nullptr;
        juce::int64 previousTimestamp = 0;
        for (const auto& [timestamp, e] : byTimestamp)
        {
            const auto continues = previous != nullptr && timestamp == previousTimestamp + 0xffff && previous->key == e.key && ! previous->ended;
            if (! continues)
                keys << juce::String::charToString (juce::String ("0123456789*#ABCD")[e.key]);
            previous = &e;
            previousTimestamp = timestamp;
        }
        return keys;
    }

    class RtpSuiteTest : public WrittenSuiteTest
    {
    protected:
        static void SetUpTestSuite() { writeSuite ("rfc4733"); }
    };

    TEST_F (RtpSuiteTest, WritesACaptureForEveryRowThatItsOptionsMakeAgain)
    {
        const auto m = manifest();
        EXPECT_EQ (m.suite, "rfc4733");
        std::map<juce::String, std::set<juce::String>> propertiesByCodec;
        for (const auto& f : m.files)
        {
            EXPECT_TRUE (folder->getChildFile (f.file).existsAsFile()) << f.file;
            EXPECT_TRUE (f.file.endsWith (".pcap")) << f.file;
            propertiesByCodec[f.codec].insert (f.property);
        }
        ASSERT_EQ (propertiesByCodec.size(), 2u);
        EXPECT_EQ (propertiesByCodec["pcmu"], propertiesByCodec["pcma"]);
        for (const auto* property : { "reference", "loss", "loss-burst", "jitter", "reorder", "duplicate", "drop-end-packets", "no-marker", "timestamp-jump",
                                      "event-clock", "ptime", "long-press", "both" })
            EXPECT_EQ (propertiesByCodec["pcmu"].count (property), 1u) << property;

        // The manifest's options make the same capture, byte for byte.
        const auto again = juce::File::createTempFile (".pcap");
        for (const auto* file : { "pcma/loss-burst_32packets.pcap", "pcmu/reorder_40ms.pcap" })
        {
            auto args = row (m, file).options;
            args.addArray ({ "-o", again.getFullPathName() });
            const auto run = runRenderHere (args);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            juce::MemoryBlock original, remade;
            ASSERT_TRUE (folder->getChildFile (file).loadFileAsData (original));
            ASSERT_TRUE (again.loadFileAsData (remade));
            EXPECT_TRUE (original == remade) << file;
        }
        again.deleteFile();
    }

    TEST_F (RtpSuiteTest, EachVerdictIsTheKeysWhoseEventsArrivedAsTsharkDecodesThem)
    {
        const auto m = manifest();
        const struct
        {
            const char* file;
            const char* keys;
        } cases[] = {
            { "pcmu/reference.pcap", "123A456B789C*0#D" },
            { "pcma/drop-end-packets_3packets.pcap", "123A456B789C*0#D" },
            { "pcmu/duplicate_50pct.pcap", "123A456B789C*0#D" },
            { "pcmu/reorder_40ms.pcap", "123A456B789C*0#D" },
            { "pcmu/event-clock_48000Hz.pcap", "123A456B789C*0#D" },
            // A new timestamp is a new event, whatever the sender meant.
            { "pcmu/timestamp-jump.pcap", "112233AA445566BB778899CC**00##DD" },
            // Three segments each, one press each.
            { "pcma/long-press_20000ms.pcap", "1*D" },
            // A burst took every packet of four events, and only of those.
            { "pcma/loss-burst_32packets.pcap", "156B789C*0#D" },
        };
        for (const auto& c : cases)
        {
            const auto& f = row (m, c.file);
            EXPECT_EQ (f.verdict, Verdict::accept) << c.file;
            EXPECT_EQ (f.heardIfAccepted, c.keys) << c.file;
            int eventPackets = 0;
            EXPECT_EQ (keysTsharkFinds (folder->getChildFile (c.file), eventPackets), c.keys) << c.file;
            EXPECT_GT (eventPackets, 0) << c.file;
        }

        // Where the RFC says nothing, the manifest does not pretend it does.
        EXPECT_EQ (row (m, "pcmu/both_5pct.pcap").verdict, Verdict::either);
        EXPECT_EQ (row (m, "pcmu/both_0pct.pcap").verdict, Verdict::accept);
    }

    TEST_F (RtpSuiteTest, TheOwnReceiverHearsEveryRowAsTheRfcAsksAndOneThatTrustsEndPacketsIsCaught)
    {
        const auto own = evaluate (*folder, "own");
        EXPECT_EQ (own.exitCode, 0) << own.output;
        EXPECT_TRUE (own.output.contains ("\n0 of " + juce::String (manifest().files.size()) + " files contradict their verdict.")) << own.output;

        const auto receivers = juce::File (VELATONE_RENDER_TEST_RECEIVERS);
        const auto faulty = evaluate (*folder, "cmd:'" + receivers.getChildFile ("keys-from-end-packets.sh").getFullPathName() + "'");
        EXPECT_EQ (faulty.exitCode, 5) << faulty.output;
        for (const auto* codec : { "pcmu", "pcma" })
        {
            const auto prefix = juce::String ("  ") + codec + "/";
            EXPECT_TRUE (faulty.output.contains (prefix + "drop-end-packets_3packets.pcap: verdict accept, heard \"\" for \"" + kSixteenKeys + "\"; missing " + kSixteenKeys))
                << faulty.output;
            EXPECT_TRUE (faulty.output.contains (prefix + "timestamp-jump.pcap: verdict accept, heard \"" + kSixteenKeys + "\"")) << faulty.output;
            for (const auto* fine : { "reference.pcap", "drop-end-packets_2packets.pcap", "no-marker.pcap", "duplicate_50pct.pcap" })
                EXPECT_FALSE (faulty.output.contains (prefix + fine + ":")) << fine << ": its end packets came\n"
                                                                            << faulty.output;
        }
    }

    TEST_F (RtpSuiteTest, ACaptureThatCannotBeReadFailsItsFileWithTheReason)
    {
        auto m = manifest();
        m.files.resize (2);
        const auto small = juce::File::createTempFile ("velatone-rtp-suite-small");
        ASSERT_TRUE (small.getChildFile ("pcmu").createDirectory());
        // A capture cut short in its first frame, and a file that is no capture at all.
        juce::MemoryBlock whole;
        ASSERT_TRUE (folder->getChildFile (m.files[0].file).loadFileAsData (whole));
        ASSERT_TRUE (small.getChildFile (m.files[0].file).replaceWithData (whole.getData(), 40));
        ASSERT_TRUE (small.getChildFile (m.files[1].file).replaceWithText ("RIFF, not a capture"));
        ASSERT_TRUE (small.getChildFile (render::suite::kManifestJson).replaceWithText (render::suite::toJson (m)));

        for (const auto* receiver : { "own", "spandsp" })
        {
            const auto run = evaluate (small, receiver);
            EXPECT_EQ (run.exitCode, 1) << run.output;
            for (const auto& f : m.files)
                EXPECT_TRUE (run.output.contains (f.file + ": the receiver failed: cannot read the capture: ")) << run.output;
        }
        small.deleteRecursively();
    }
} // namespace
} // namespace velatone::test
