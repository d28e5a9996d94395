// velatone-render --signalling: every signal of every two-frequency system,
// rendered at its standard's sending level, decodes as itself in spandsp's
// receiver for the system and in the renderer's own, at that level; the
// letters a number may use for KP and ST; pulse dialling heard by its clicks;
// and the refusals where a receiver or an output cannot carry a system.

#include "render_test_support.h"

#include "telephony/signalling_systems.h"
#include "telephony/spandsp_signal_receivers.h"

#include <regex>

namespace velatone::test
{
namespace
{
    using signalling::System;

    constexpr double kLineRate = 8000.0;

    /** One row of --verify's table: the signal's label, each tone's level and frequency (0 for the high one of a single tone). */
    struct PrintedSignal
    {
        juce::String label;
        double toneMs, gapMs, lowDbm0, highDbm0, lowHz, highHz;
    };

    std::vector<PrintedSignal> printedSignals (const juce::String& output)
    {
        std::vector<PrintedSignal> signals;
        const std::regex row (R"(^ +\S +(\S+) +[0-9.]+ +([0-9.]+) +([0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+|-) +([0-9.]+) +([0-9.]+|-)$)");
        const auto number = [] (const std::string& s)
        { return s == "-" ? 0.0 : std::stod (s); };
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            std::smatch m;
            const auto text = line.toStdString();
            if (std::regex_match (text, m, row))
                signals.push_back ({ juce::String::fromUTF8 (m[1].str().c_str()), number (m[2].str()), number (m[3].str()), number (m[4].str()),
                                     number (m[5].str()), number (m[6].str()), number (m[7].str()) });
        }
        return signals;
    }

    struct SystemCase
    {
        const char* option;
        System system;
        telephony::MfCode receiver;
    };

    class RenderSignalling : public RenderFolderTest
        , public ::testing::WithParamInterface<SystemCase>
    {
    };

    TEST_P (RenderSignalling, EverySignalAtItsNominalLevelDecodesAsItself)
    {
        const auto& c = GetParam();
        const auto& table = signalling::tableOf (c.system);
        // The keys that spandsp's receiver hears, each group at its own level:
        // SS5's register signals at -7 dBm0 and its line signals apart.
        std::map<double, juce::String> numbersByLevel;
        for (int k = 0; k < signalling::kNumKeys; ++k)
            if (const auto& signal = table.keys[(size_t) k]; signal.receiverCode != '\0')
                numbersByLevel[signal.levelDbm0] += signalling::kKeyCharacters[(size_t) k];
        ASSERT_EQ (numbersByLevel.size(), 1u);
        const auto [level, number] = *numbersByLevel.begin();

        const auto file = path ("signals.wav");
        const auto run = runRenderHere ({ "-n", number, "--signalling", c.option, "--mode", "spec", "--level", juce::String (level), "--program", "Clean",
                                          "--sample-rate", juce::String (kLineRate), "--channels", "1", "-o", file, "--verify-with", "spandsp" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\nverify: ok\n")) << run.output;
        EXPECT_TRUE (run.output.contains ("\nverify-with spandsp: ok\n")) << run.output;

        // spandsp once more, on the file as written, and every tone at its level.
        const auto wav = readWav (file);
        ASSERT_TRUE (wav.has_value());
        const auto mono = wav->mono();
        std::string codes;
        for (auto p = number.getCharPointer(); ! p.isEmpty();)
            codes += signalling::signalOf (c.system, signalling::keyOfCharacter ((char) p.getAndAdvance())).receiverCode;
        EXPECT_EQ (telephony::decodeMf (c.receiver, mono.data(), (int) mono.size(), kLineRate), codes);
        // Every tone at its level and, measured over the signal's middle, at its frequency.
        const auto printed = printedSignals (run.output);
        ASSERT_EQ (printed.size(), (size_t) number.length()) << run.output;
        for (size_t i = 0; i < printed.size(); ++i)
        {
            const auto& signal = signalling::signalOf (c.system, signalling::keyOfCharacter ((char) number[(int) i]));
            EXPECT_EQ (printed[i].label, juce::String::fromUTF8 (signal.label)) << run.output;
            EXPECT_NEAR (printed[i].lowDbm0, level, 0.15);
            EXPECT_NEAR (printed[i].highDbm0, level, 0.15);
            EXPECT_NEAR (printed[i].lowHz, signal.lowHz, 0.5) << signal.label;
            EXPECT_NEAR (printed[i].highHz, signal.highHz, 0.5) << signal.label;
        }
    }

    // Spec timing is what a receiver reads, from half level to half level,
    // whatever the envelope's rise and fall: a slow release would otherwise
    // lengthen every signal past its standard's tolerance (MF R1's 68 +-7 ms).
    TEST_P (RenderSignalling, SpecTimingIsTheStandardsAsAReceiverReadsItWhateverTheEnvelope)
    {
        const auto& c = GetParam();
        const auto& table = signalling::tableOf (c.system);
        const juce::String number = c.system == System::r2Forward || c.system == System::r2Backward ? "1590#" : "*1590#";
        for (const auto& envelope : { juce::StringArray { "attackMs=2", "releaseMs=10" }, juce::StringArray { "attackMs=1", "releaseMs=40" },
                                      juce::StringArray { "attackMs=8", "releaseMs=1" } })
        {
            const auto file = path ("timing.wav");
            const auto run = runRenderHere ({ "-n", number, "--signalling", c.option, "--mode", "spec", "--program", "Clean", "--set", envelope[0], "--set",
                                              envelope[1], "--sample-rate", juce::String (kLineRate), "--channels", "1", "-o", file, "--verify" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto printed = printedSignals (run.output);
            ASSERT_EQ (printed.size(), (size_t) number.length()) << run.output;
            for (size_t i = 0; i < printed.size(); ++i)
            {
                const auto& signal = signalling::signalOf (c.system, signalling::keyOfCharacter ((char) number[(int) i]));
                EXPECT_NEAR (printed[i].toneMs, signal.spec.ms, 2.0) << envelope.joinIntoString (" ") << "\n"
                                                                     << run.output;
                if (i + 1 < printed.size())
                    EXPECT_NEAR (printed[i].gapMs, table.specGapMs, 2.0) << envelope.joinIntoString (" ") << "\n"
                                                                         << run.output;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (EveryMfSystem, RenderSignalling,
                              ::testing::Values (SystemCase { "mf-r1", System::mfR1, telephony::MfCode::bellMf },
                                                 SystemCase { "r2-forward", System::r2Forward, telephony::MfCode::r2Forward },
                                                 SystemCase { "r2-backward", System::r2Backward, telephony::MfCode::r2Backward },
                                                 SystemCase { "ss5", System::ss5, telephony::MfCode::bellMf }),
                              [] (const auto& row)
                              { return juce::String (row.param.option).removeCharacters ("-").toStdString(); });

    // SS5's line signals, which no spandsp receiver hears, at their own level
    // in the renderer's receiver: 2400, 2600 and the pair.
    TEST_F (RenderFolderTest, SignallingSystemFiveLineSignalsAtTheirLevel)
    {
        const auto run = runRenderHere ({ "-n", "BCD", "--signalling", "ss5", "--level", "-9", "--program", "Clean", "--sample-rate", "8000", "--verify" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (" 2400 ")) << run.output;
        const auto levels = printedSignals (run.output);
        ASSERT_EQ (levels.size(), 3u) << run.output;
        EXPECT_NEAR (levels[0].lowDbm0, -9.0, 0.15);
        EXPECT_NEAR (levels[1].lowDbm0, -9.0, 0.15);
        EXPECT_NEAR (levels[2].lowDbm0, -9.0, 0.15);
        EXPECT_NEAR (levels[2].highDbm0, -9.0, 0.15);
        EXPECT_NEAR (levels[0].lowHz, 2400.0, 0.5);
        EXPECT_NEAR (levels[1].lowHz, 2600.0, 0.5);
    }

    // K and S stand for MF R1's KP and ST, E and F for R2's signals 14 and 15:
    // the renders are those of the keypad's characters, to the bit.
    TEST_F (RenderFolderTest, LettersForKpAndStRenderAsTheirKeys)
    {
        for (const auto& [system, letters, keys] : { std::tuple { "mf-r1", "k123s", "*123#" }, std::tuple { "r2-forward", "EF0", "*#0" },
                                                     std::tuple { "ss5", "K12S", "*12#" } })
        {
            SCOPED_TRACE (system);
            ASSERT_EQ (runRenderHere ({ "-n", letters, "--signalling", system, "-o", path ("letters.wav") }).exitCode, 0);
            ASSERT_EQ (runRenderHere ({ "-n", keys, "--signalling", system, "-o", path ("keys.wav") }).exitCode, 0);
            EXPECT_TRUE (juce::File (path ("letters.wav")).hasIdenticalContentTo (juce::File (path ("keys.wav"))));
        }
        // In DTMF the letters are still skipped, as a pasted number's are.
        ASSERT_EQ (runRenderHere ({ "-n", "K1S", "-o", path ("letters.wav") }).exitCode, 0);
        ASSERT_EQ (runRenderHere ({ "-n", "1", "-o", path ("keys.wav") }).exitCode, 0);
        EXPECT_TRUE (juce::File (path ("letters.wav")).hasIdenticalContentTo (juce::File (path ("keys.wav"))));
    }

    // Pulse dialling through the renderer's own receiver: each digit as its
    // count of breaks at the rate and the region's ratio, a digit after the
    // pause; keys without a signal are silent and expected as nothing.
    TEST_F (RenderFolderTest, PulseDiallingIsHeardByItsClicks)
    {
        struct Case
        {
            const char* region;
            const char* rate;
            const char* ratio;
            const char* pps;
        };
        for (const auto& c : { Case { "north-america", "10", "61.0", "10.00" }, Case { "united-kingdom", "20", "67.0", "20.00" },
                               Case { "europe", "10", "60.0", "10.00" } })
        {
            SCOPED_TRACE (c.region);
            const auto run = runRenderHere ({ "-n", "1#2 90", "--signalling", "pulse", "--region", c.region, "--pulse-rate", c.rate, "--codec", "pcma", "--verify" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains ("decoded:  1290\nexpected: 1290\nverify: ok")) << run.output;
            EXPECT_TRUE (run.output.contains (juce::String (c.pps) + "     " + c.ratio + "\n")) << run.output;
        }
    }

    // The sequencer plays every system's signals as it plays DTMF's keys:
    // MF R1 at its default pace, dial pulses at a step long enough for a train.
    TEST_F (RenderFolderTest, TheSequencerPlaysEverySystem)
    {
        const auto mf = runRenderHere ({ "-n", "K12S", "--signalling", "mf-r1", "--sequencer", "--verify-with", "spandsp" });
        ASSERT_EQ (mf.exitCode, 0) << mf.output;
        EXPECT_TRUE (mf.output.contains ("spandsp decoded:  *12#\n")) << mf.output;
        const auto pulses = runRenderHere ({ "-n", "1290", "--signalling", "pulse", "--sequencer", "--tempo", "60", "--rate", "1/4", "--verify" });
        EXPECT_EQ (pulses.exitCode, 5) << pulses.output;
        // One step a second is too short for 9 and then 0: the trains run together as one of nineteen breaks.
        EXPECT_TRUE (pulses.output.contains ("decoded:  12?\n")) << pulses.output;
        const auto slower = runRenderHere ({ "-n", "1290", "--signalling", "pulse", "--sequencer", "--tempo", "60", "--rate", "1/4.", "--verify" });
        EXPECT_EQ (slower.exitCode, 0) << slower.output;
        EXPECT_TRUE (slower.output.contains ("decoded:  1290\nexpected: 1290\nverify: ok")) << slower.output;
    }

    struct Refusal
    {
        const char* name;
        juce::StringArray args;
        const char* message;
    };

    class RenderSignallingRefusal : public RenderFolderTest
        , public ::testing::WithParamInterface<Refusal>
    {
    };

    TEST_P (RenderSignallingRefusal, SaysWhyAndWritesNothing)
    {
        auto args = GetParam().args;
        for (auto& a : args)
            a = a.replace ("@", folder.getFullPathName() + "/");
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (GetParam().message)) << run.output;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    INSTANTIATE_TEST_SUITE_P (
        Signalling, RenderSignallingRefusal,
        ::testing::Values (Refusal { "unknownSystem", { "-n", "1", "--signalling", "mf", "-o", "@a.wav" }, "--signalling mf is not one of dtmf, mf-r1, r2-forward, r2-backward, ss5, pulse" },
                           Refusal { "pulseToSpandsp", { "-n", "1", "--signalling", "pulse", "-o", "@a.wav", "--verify-with", "spandsp" }, "spandsp has no receiver for Pulse signalling" },
                           Refusal { "mfInACapture", { "-n", "1", "--signalling", "mf-r1", "-o", "@a.pcap" }, "a packet capture carries DTMF" },
                           Refusal { "levelOfPulses", { "-n", "1", "--signalling", "pulse", "--level", "-10", "-o", "@a.wav" }, "pulse dialling's clicks have none" },
                           Refusal { "unknownRate", { "-n", "1", "--signalling", "pulse", "--pulse-rate", "15", "-o", "@a.wav" }, "--pulse-rate 15 is not one of" }),
        [] (const auto& row)
        { return std::string (row.param.name); });
} // namespace
} // namespace velatone::test
