// velatone-render --caller-id: each standard's message, rendered at its
// nominal level, sits where the line's layout puts it and decodes field by
// field in spandsp's ADSI receiver and in the renderer's own; the FSK's
// tones and level as measured in the file; the test signals that move the
// FSK off its figures; multimon-ng's V.23 demodulator; the refusals.

#include "render_test_support.h"

#include "caller_id/caller_id_verification.h"
#include "telephony/caller_id_transmitter.h"
#include "telephony/levels.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velatone::test
{
namespace
{
    using namespace telephony::callerid;

    constexpr double kCallerIdLineRate = 8000.0;
    constexpr int kBitSamples8k = 20; // three bits at 1200 baud are 20 samples at 8 kHz
    constexpr int kSeizureSamples = kSeizureBits * kBitSamples8k / 3;
    constexpr int kMarkSamples = kMarkBits * kBitSamples8k / 3;

    struct MessageCase
    {
        const char* name;
        juce::StringArray args;
        Standard standard;
        Fields expected;
        int onsetSample; // where the line's first sound is, at 8 kHz
    };

    std::vector<float> renderLine (const juce::String& out, const juce::StringArray& args)
    {
        auto full = args;
        full.addArray ({ "-o", out, "--sample-rate", "8000", "--channels", "1" });
        const auto run = runRenderHere (full);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (juce::File (out));
        return wav ? wav->mono() : std::vector<float>();
    }

    int firstSound (const std::vector<float>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs (samples[i]) > 0.0f)
                return (int) i;
        return -1;
    }

    double levelDbm0 (const std::vector<float>& s, int from, int to, double nearHz)
    {
        return telephony::peakToDbm0 (measureTone (s.data() + from, to - from, kCallerIdLineRate, nearHz, 1.0).amplitude);
    }

    class CallerIdMessages : public RenderFolderTest
        , public ::testing::WithParamInterface<MessageCase>
    {
    };

    // Bell 202: the first ring period (North America's 2 s) and 500 ms. ETSI:
    // 100 ms of idle line, for V.23 then the alert's 110 ms and 60 ms and 100 ms.
    const MessageCase kMessages[] = {
        { "Bell202Sdmf", { "--caller-id", "5550199" }, Standard::bell202, { 0x04, "01011200", "5550199", "" }, 20000 },
        { "Bell202Mdmf", { "--caller-id", "2025550143,Ada Lovelace", "--cid-time", "12311859" }, Standard::bell202, { 0x80, "12311859", "2025550143", "Ada Lovelace" }, 20000 },
        { "Bell202MdmfWithoutName", { "--caller-id", "5550199", "--cid-format", "mdmf" }, Standard::bell202, { 0x80, "01011200", "5550199", "" }, 20000 },
        // A name of 16 characters: its length byte is 0x10, which spandsp's field helper stuffs.
        { "V23", { "--caller-id", "441632960123,Grace Hopper, RN", "--cid-standard", "v23" }, Standard::v23, { 0x80, "01011200", "441632960123", "Grace Hopper, RN" }, 800 },
        { "Dtmf", { "--caller-id", "31201234567", "--cid-standard", "dtmf" }, Standard::dtmf, { 'C', "", "31201234567", "" }, 800 },
    };

    TEST_P (CallerIdMessages, DecodesFieldByFieldWhereTheLayoutPutsIt)
    {
        const auto& c = GetParam();
        const auto line = renderLine (path ("cid.wav"), c.args);
        ASSERT_FALSE (line.empty());
        EXPECT_NEAR (firstSound (line), c.onsetSample, 1);

        for (const auto receiver : { render::CallerIdReceiver::spandsp, render::CallerIdReceiver::own })
        {
            const auto heard = render::hearCallerId (receiver, c.standard, line, kCallerIdLineRate);
            ASSERT_EQ (heard.messages.size(), 1u) << render::describe (heard);
            EXPECT_EQ (heard.dropped, 0);
            const auto& f = heard.messages.front();
            EXPECT_EQ (f.messageType, c.expected.messageType);
            EXPECT_EQ (f.dateTime, c.expected.dateTime);
            EXPECT_EQ (f.number, c.expected.number);
            EXPECT_EQ (f.name, c.expected.name);
        }

        auto verify = c.args;
        verify.addArray ({ "-o", "/dev/null", "--format", "raw", "--verify" });
        const auto run = runRenderHere (verify);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("number " + juce::String (c.expected.number))) << run.output;
    }

    INSTANTIATE_TEST_SUITE_P (Standards, CallerIdMessages, ::testing::ValuesIn (kMessages), [] (const auto& param)
                              { return std::string (param.param.name); });

    class CallerIdSignal : public RenderFolderTest
    {
    };

    TEST_F (CallerIdSignal, MarksSoundAtTheStandardsFrequencyAndTheLevelAsked)
    {
        struct Case
        {
            const char* standard;
            int firstSound, onset; // the line's first sound (V.23's alert) and the message's
            double markHz;
        };
        for (const auto& c : { Case { "bell202", 20000, 20000, 1200.0 }, Case { "v23", 800, 2960, 1300.0 } })
            for (const auto level : { std::optional<double>(), std::optional<double> (-30.0) })
            {
                juce::StringArray args { "--caller-id", "5550199", "--cid-standard", c.standard };
                if (level)
                    args.addArray ({ "--level", juce::String (*level) });
                const auto line = renderLine (path ("fsk.wav"), args);
                ASSERT_FALSE (line.empty());
                EXPECT_NEAR (firstSound (line), c.firstSound, 1) << c.standard;
                EXPECT_NEAR (firstSound ({ line.begin() + c.onset - 1, line.end() }) + c.onset - 1, c.onset, 1) << c.standard;
                // The 180 marks after the seizure, less 20 ms at each end.
                const auto from = c.onset + kSeizureSamples + 160, to = c.onset + kSeizureSamples + kMarkSamples - 160;
                const auto mark = measureTone (line.data() + from, to - from, kCallerIdLineRate, c.markHz, 2.0);
                EXPECT_NEAR (mark.hz, c.markHz, 0.5) << c.standard;
                const auto expected = level.value_or (nominalLevelDbm0 (Standard::bell202));
                EXPECT_NEAR (levelDbm0 (line, from, to, c.markHz), expected, 0.1) << c.standard;
            }
    }

    TEST_F (CallerIdSignal, TheRingsTakeTheRegionsCadence)
    {
        struct Case
        {
            const char* region;
            double ringMs, silenceMs; // the United Kingdom's two rings 200 ms apart are one ring period
        };
        for (const auto& c : { Case { "north-america", 2000.0, 4000.0 }, Case { "united-kingdom", 1000.0, 2000.0 }, Case { "europe", 1000.0, 4000.0 } })
        {
            const auto line = renderLine (path ("rings.wav"), { "--caller-id", "5550199", "--region", c.region });
            const auto samples = [] (double ms)
            { return (int) (ms * kCallerIdLineRate / 1000.0); };
            EXPECT_NEAR (firstSound (line), samples (c.ringMs + 500.0), 1) << c.region;
            EXPECT_EQ ((int) line.size(), samples (2.0 * c.ringMs + c.silenceMs)) << c.region;
            // The second ring period is silent from where the cadence starts it.
            for (auto i = (size_t) samples (c.ringMs + c.silenceMs); i < line.size(); ++i)
                ASSERT_EQ (line[i], 0.0f) << c.region << " " << i;
        }
    }

    TEST_F (CallerIdSignal, TheAlertBeforeV23CarriesBothItsTones)
    {
        const auto line = renderLine (path ("alert.wav"), { "--caller-id", "5550199", "--cid-standard", "v23" });
        ASSERT_GT (line.size(), 2200u);
        // 110 ms of tones from the end of the idle line: the middle 90 ms measured.
        for (const auto hz : { 2130.0, 2750.0 })
        {
            const auto tone = measureTone (line.data() + 880, 720, kCallerIdLineRate, hz, 1.0);
            EXPECT_NEAR (tone.hz, hz, 0.5);
            EXPECT_NEAR (telephony::peakToDbm0 (tone.amplitude), -13.0, 0.2);
        }
        // Then the alert's own 60 ms pause and 100 ms before the message: silence.
        for (int i = 800 + 880; i < 2960; ++i)
            ASSERT_EQ (line[(size_t) i], 0.0f) << i;
    }

    TEST (CallerIdTransmitter, ItsOwnFramingAtTheNominalFiguresIsTheAdsiTransmitters)
    {
        // A shape a hair off the nominal one goes through spandsp's FSK
        // transmitter with the renderer's framing; at the nominal figures the
        // two routes must make the same samples, so that the suite's signals
        // are the ADSI transmitter's message with one thing moved.
        for (const auto standard : { Standard::bell202, Standard::v23 })
        {
            Message m { standard, Format::mdmf, "5550199", "Jane Doe", "01011200" };
            const auto adsi = transmit (m, -14.0, telephony::kFullScaleSineDbm0);
            auto almost = nominalShape (standard);
            almost.twistDb = 1.0e-3; // a thousandth of a dB: a shape of its own, sent through the FSK transmitter
            const auto framed = transmit (m, -14.0, telephony::kFullScaleSineDbm0, almost);
            ASSERT_EQ (framed.size(), adsi.size());
            for (size_t i = 0; i < adsi.size(); ++i)
                ASSERT_NEAR (framed[i], adsi[i], 2.0e-4) << i;
        }
    }

    TEST (CallerIdTransmitter, AShapeMovesTheTonesTheRateAndTheTwist)
    {
        const Message m { Standard::bell202, Format::sdmf, "5550199", "", "01011200" };
        const auto nominal = transmit (m, -20.0, telephony::kFullScaleSineDbm0);
        const FskShape shape { 1212.0, 2178.0, 1188.0, 6.0 };
        const auto moved = transmit (m, -20.0, telephony::kFullScaleSineDbm0, shape);

        // The same bits at 1 % below the rate last 1 % longer.
        EXPECT_NEAR ((double) moved.size() / (double) nominal.size(), 1200.0 / 1188.0, 0.002);
        const auto from = kSeizureSamples * 1200 / 1188 + 160, to = (kSeizureSamples + kMarkSamples) * 1200 / 1188 - 160;
        const auto mark = measureTone (moved.data() + from, to - from, kCallerIdLineRate, 1212.0, 2.0);
        EXPECT_NEAR (mark.hz, 1212.0, 0.5);
        // The space 6 dB over the mark, the two either side of -20 dBm0.
        EXPECT_NEAR (telephony::peakToDbm0 (mark.amplitude), -23.0, 0.1);
    }

    TEST_F (CallerIdSignal, MultimonNgsV23DemodulatorDecodesTheMessage)
    {
        if (! juce::File ("/usr/bin/multimon-ng").existsAsFile() || ! juce::File ("/usr/bin/sox").existsAsFile())
            GTEST_SKIP() << "multimon-ng or sox is not installed (scripts/install-deps.sh installs them)";
        const auto file = path ("clip.wav");
        renderLine (file, { "--caller-id", "5550199,Jane Doe", "--cid-standard", "v23", "--cid-time", "07041230" });
        juce::ChildProcess receiver;
        const auto script = juce::File (VELATONE_README).getSiblingFile ("scripts/receivers/multimon-ng-clip.sh").getFullPathName();
        ASSERT_TRUE (receiver.start (juce::StringArray { "bash", script, file }));
        const auto heard = receiver.readAllProcessOutput();
        EXPECT_EQ (receiver.getExitCode(), 0u);
        EXPECT_EQ (heard.trim(), "07041230 5550199,Jane Doe");
    }

    TEST_F (CallerIdSignal, ALineThatLosesTheMessageFailsVerification)
    {
        // GSM's speech coding does not carry FSK.
        const auto run = runRenderHere ({ "--caller-id", "5550199", "--codec", "gsm", "-o", path ("gsm.wav"), "--verify" });
        EXPECT_EQ (run.exitCode, 5) << run.output;
        EXPECT_TRUE (run.output.contains ("the decoded caller ID differs from the message sent")) << run.output;
        EXPECT_TRUE (fileNames().contains ("gsm.wav")); // written, as a number's render that fails to verify is
    }

    TEST (CallerIdCommandLine, RefusesWhatTheLineCannotCarry)
    {
        struct Refusal
        {
            juce::StringArray args;
            const char* says;
        };
        const Refusal refusals[] = {
            { { "--caller-id", "555-0199" }, "must be digits" },
            { { "--caller-id", "55501990123" }, "at most 10" },
            { { "--caller-id", "5550199,Alexandra Smithson" }, "at most 15" },
            { { "--caller-id", "5550199,Jos\xc3\xa9" }, "printable ASCII" },
            { { "--caller-id", "5550199," }, "name after the comma is empty" },
            { { "--caller-id", "5550199,Jane", "--cid-format", "sdmf" }, "carries no name" },
            { { "--caller-id", "5550199", "--cid-standard", "v23", "--cid-format", "sdmf" }, "no single data message" },
            { { "--caller-id", "5550199,Jane", "--cid-standard", "dtmf" }, "number alone" },
            { { "--caller-id", "5550199", "--cid-standard", "dtmf", "--cid-time", "01011200" }, "neither formats nor a date" },
            { { "--caller-id", "5550199", "--cid-time", "02301200" }, "no day 30 in month 2" },
            { { "--caller-id", "5550199", "--cid-time", "0101120" }, "eight digits" },
            { { "--caller-id", "5550199", "--cid-standard", "v22" }, "not one of bell202, v23, dtmf" },
            { { "--cid-standard", "v23", "-n", "5" }, "give --caller-id too" },
            { { "--caller-id", "5550199", "-n", "5550199" }, "not both" },
            { { "--caller-id", "5550199", "--signalling", "mf-r1" }, "--signalling mf-r1 does not go with --caller-id" },
            { { "--caller-id", "5550199", "--twist", "3" }, "--twist does not go with --caller-id" },
            { { "--caller-id", "5550199", "--program", "Clean" }, "--program does not go with --caller-id" },
            { { "--caller-id", "5550199", "--level", "3.5" }, "full scale" },
            { { "--caller-id", "5550199", "--cid-standard", "dtmf", "--level", "-2" }, "two tones together" },
        };
        for (const auto& r : refusals)
        {
            auto args = r.args;
            args.addArray ({ "-o", "/dev/null", "--format", "raw" });
            const auto run = runRenderHere (args);
            EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ") << "\n"
                                        << run.output;
            EXPECT_TRUE (run.output.contains (r.says)) << args.joinIntoString (" ") << "\n"
                                                       << run.output;
        }
    }
} // namespace
} // namespace velatone::test
