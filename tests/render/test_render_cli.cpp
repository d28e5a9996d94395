// velatone-render's command line: help, and every kind of bad input with its
// message and exit status, leaving no file behind.

#include "render_test_support.h"

#include <regex>

namespace velatone::test
{
namespace
{
    constexpr int kUsage = 2, kInput = 3, kOutput = 4;

    struct BadInput
    {
        const char* name;
        std::vector<const char*> args; // "@name" stands for a file of that name in the test's folder
        int exitCode;
        const char* message;
        bool withValidOutputs = true;
    };

    void PrintTo (const BadInput& c, std::ostream* os) { *os << c.name; }

    class RenderBadInput : public RenderFolderTest
        , public ::testing::WithParamInterface<BadInput>
    {
    };

    TEST_P (RenderBadInput, ExplainsAndWritesNothing)
    {
        const auto& c = GetParam();
        // A file that is no saved state, and a folder where a file is expected.
        ASSERT_TRUE (folder.getChildFile ("notastate.bin").replaceWithText ("plain text"));
        ASSERT_TRUE (folder.getChildFile ("adir").createDirectory());
        // Config files that name no option, repeat one, or set --config itself.
        ASSERT_TRUE (folder.getChildFile ("unknown.ini").replaceWithText ("loudness = 3\n"));
        ASSERT_TRUE (folder.getChildFile ("twice.ini").replaceWithText ("tempo = 100\ntempo = 120\n"));
        ASSERT_TRUE (folder.getChildFile ("nested.ini").replaceWithText ("config = \"twice.ini\"\n"));
        ASSERT_TRUE (folder.getChildFile ("badvalue.ini").replaceWithText ("level = 0x10\n"));
        const auto before = fileNames();

        // Valid outputs next to the bad input must not appear either.
        juce::StringArray args { "--midi-out", path ("out.mid"), "--save-state", path ("out.state") };
        if (! c.withValidOutputs)
            args.clear();
        for (const auto* arg : c.args)
        {
            // Raw bytes, so that a case can pass text that is not UTF-8.
            const juce::String a (juce::CharPointer_UTF8 { arg });
            args.add (a.startsWith ("@") ? path (a.substring (1)) : a);
        }

        const auto run = runRender (args);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (fileNames(), before);
    }

    INSTANTIATE_TEST_SUITE_P (
        Errors, RenderBadInput,
        ::testing::Values (
            BadInput { "unknownOption", { "-n", "123", "--loud", "-o", "@a.wav" }, kUsage, "unknown option --loud" },
            BadInput { "missingValue", { "-o", "@a.wav", "-n" }, kUsage, "-n needs a value" },
            BadInput { "noNumber", { "-o", "@a.wav" }, kUsage, "no number" },
            BadInput { "noDialableCharacter", { "-n", "+( ) -xyz", "-o", "@a.wav" }, kUsage, "no dialable character" },
            BadInput { "setOutsideRange", { "-n", "1", "--set", "noiseAmount=0.5", "-o", "@a.wav" }, kUsage, "noiseAmount accepts 0 to 0.1" },
            BadInput { "setUnknownId", { "-n", "1", "--set", "loudness=1", "-o", "@a.wav" }, kUsage, "no parameter has the ID \"loudness\"" },
            BadInput { "setNotANumber", { "-n", "1", "--set", "releaseMs=long", "-o", "@a.wav" }, kUsage, "releaseMs accepts 1 to 1000" },
            BadInput { "setBadSwitch", { "-n", "1", "--set", "phoneFilterOn=maybe", "-o", "@a.wav" }, kUsage, "phoneFilterOn accepts on or off" },
            BadInput { "tempoOutsideRange", { "-n", "1", "--tempo", "300", "-o", "@a.wav" }, kUsage, "--tempo 300 is outside its range 60 to 240 BPM" },
            BadInput { "unknownRate", { "-n", "1", "--rate", "1/32", "-o", "@a.wav" }, kUsage, "--rate 1/32 is not one of 1/4, 1/4., 1/4T" },
            BadInput { "unknownProgram", { "-n", "1", "--program", "Radio", "-o", "@a.wav" }, kUsage, "\"Phone Line\"" },
            BadInput { "unknownMode", { "-n", "1", "--mode", "loud", "-o", "@a.wav" }, kUsage, "not one of hold, one-shot, spec" },
            BadInput { "shortOneShotTone", { "-n", "1", "--mode", "one-shot", "--tone-ms", "20", "-o", "@a.wav" }, kUsage, "accepts 40 to 1000" },
            BadInput { "badBits", { "-n", "1", "--bits", "12", "-o", "@a.wav" }, kUsage, "not one of 16, 24, 32" },
            BadInput { "badSampleRate", { "-n", "1", "--sample-rate", "1000", "-o", "@a.wav" }, kUsage, "outside its range 8000 to 192000" },
            BadInput { "gsmAt44100", { "-n", "1", "--encoding", "gsm", "--sample-rate", "44100", "-o", "@a.wav" }, kUsage, "GSM 06.10 in WAV is 8000 Hz only" },
            BadInput { "signedLinearAt48000", { "-n", "1", "--sample-rate", "48000", "-o", "@a.sln" }, kUsage, "(.sln) is 8000 Hz only" },
            BadInput { "rawUlawAt16000", { "-n", "1", "--sample-rate", "16000", "-o", "@a.ulaw" }, kUsage, "(.ulaw) is 8000 Hz only" },
            BadInput { "stereoGsm", { "-n", "1", "--encoding", "gsm", "--channels", "2", "-o", "@a.wav" }, kUsage, "GSM 06.10 in WAV is mono only" },
            BadInput { "stereoRawGsm", { "-n", "1", "--channels", "2", "-o", "@a.gsm" }, kUsage, "(.gsm) is mono only" },
            BadInput { "unknownEncoding", { "-n", "1", "--encoding", "opus", "-o", "@a.wav" }, kUsage, "not one of pcm16, pcm24, float, ulaw, alaw, gsm" },
            BadInput { "unknownFormat", { "-n", "1", "--format", "mp3", "-o", "@a.wav" }, kUsage, "not one of wav, raw" },
            BadInput { "rawFloat", { "-n", "1", "--format", "raw", "--bits", "32", "-o", "@a.raw" }, kUsage, "float has no raw form" },
            BadInput { "bitsContradictEncoding", { "-n", "1", "--bits", "24", "--encoding", "ulaw", "-o", "@a.wav" }, kUsage, "--bits asks for pcm24 and --encoding for ulaw" },
            BadInput { "nameContradictsEncoding", { "-n", "1", "--encoding", "alaw", "-o", "@a.ulaw" }, kUsage, "a.ulaw names a raw mu-law file, not alaw" },
            BadInput { "twistHighNegative", { "-n", "1", "--verify", "--max-twist-high", "-1" }, kUsage, "--max-twist-high -1 is outside its range 0 to 20 dB" },
            BadInput { "twistLowTooLarge", { "-n", "1", "--verify", "--max-twist-low", "25" }, kUsage, "--max-twist-low 25 is outside its range 0 to 20 dB" },
            BadInput { "twistNotANumber", { "-n", "1", "--verify", "--max-twist-high", "6dB" }, kUsage, "--max-twist-high needs a number" },
            BadInput { "twistInfinite", { "-n", "1", "--verify", "--max-twist-low", "inf" }, kUsage, "--max-twist-low needs a number" },
            BadInput { "badProfile", { "-n", "1", "--verify", "--profile", "30/30" }, kUsage, "not one of 40/40, 40/50, 65/65" },
            BadInput { "levelAboveFullScale", { "-n", "1", "--level", "3.5", "-o", "@a.wav" }, kUsage, "the low tone at +3.50 dBm0 (--level 3.5) is above full scale: a full-scale sine is +3.14 dBm0" },
            BadInput { "levelAboveOwnFullScale", { "-n", "1", "--level-high", "-1", "--dbm0-full-scale", "-2", "-o", "@a.wav" }, kUsage, "the high tone at -1.00 dBm0 (--level-high -1) is above full scale" },
            BadInput { "twistAboveFullScale", { "-n", "1", "--level", "-5", "--twist", "12", "-o", "@a.wav" }, kUsage, "the high tone at +7.00 dBm0 (--level -5, --twist 12) is above full scale" },
            BadInput { "twistWithBothLevels", { "-n", "1", "--level-low", "-10", "--level-high", "-8", "--twist", "2", "-o", "@a.wav" }, kUsage, "--twist cannot go with both --level-low and --level-high" },
            BadInput { "twistWithLevelAndHigh", { "-n", "1", "--level", "-10", "--level-high", "-8", "--twist", "2", "-o", "@a.wav" }, kUsage, "leave out one of --level and --twist" },
            BadInput { "twistOutsideRange", { "-n", "1", "--twist", "21", "-o", "@a.wav" }, kUsage, "--twist 21 is outside its range -20 to 20 dB" },
            BadInput { "offsetOutsideRange", { "-n", "1", "--offset-low", "-10.5", "-o", "@a.wav" }, kUsage, "--offset-low -10.5 is outside its range -10 to 10 %" },
            BadInput { "offsetNotANumber", { "-n", "1", "--offset-high", "2%", "-o", "@a.wav" }, kUsage, "--offset-high needs a number" },
            BadInput { "levelNotANumber", { "-n", "1", "--level", "loud", "-o", "@a.wav" }, kUsage, "--level needs a number" },
            BadInput { "levelTooQuiet", { "-n", "1", "--level-low", "-120", "-o", "@a.wav" }, kUsage, "--level-low -120 is below -100 dBm0" },
            BadInput { "fullScaleOutsideRange", { "-n", "1", "--dbm0-full-scale", "12", "-o", "@a.wav" }, kUsage, "--dbm0-full-scale 12 is outside its range" },
            BadInput { "pairWouldClip", { "-n", "1", "--level", "-4", "-o", "@a.wav" }, kUsage, "would peak together at 0.879 of full scale and clip: with outputGain 0.80" },
            BadInput { "levelsWithSilentGain", { "-n", "1", "--level", "-20", "--set", "outputGain=0", "-o", "@a.wav" }, kUsage, "the tone levels need an outputGain of at least 0.05" },
            BadInput { "snrNotANumber", { "-n", "1", "--snr", "high", "-o", "@a.wav" }, kUsage, "--snr needs a number" },
            BadInput { "snrOutsideRange", { "-n", "1", "--snr", "-30", "-o", "@a.wav" }, kUsage, "--snr -30 is outside its range -20 to 100 dB" },
            BadInput { "breakLongerThanTone", { "-n", "12", "--tone-ms", "50", "--break-ms", "50", "-o", "@a.wav" }, kUsage, "--break-ms 50 must be shorter than every tone: the tone at 0.0 ms lasts 50.0 ms" },
            BadInput { "breakNegative", { "-n", "1", "--break-ms", "-1", "-o", "@a.wav" }, kUsage, "--break-ms -1 is outside its range 0 to 60000 ms" },
            BadInput { "interferenceWithoutLevel", { "-n", "1", "--interference", "50", "-o", "@a.wav" }, kUsage, "--interference needs HZ:DBM0" },
            BadInput { "interferenceNotANumber", { "-n", "1", "--interference", "hum:-40", "-o", "@a.wav" }, kUsage, "--interference's frequency needs a number" },
            BadInput { "interferenceAboveNyquist", { "-n", "1", "--interference", "4000:-40", "--sample-rate", "8000", "-o", "@a.wav" }, kUsage, "the frequency must be below half the sample rate, 4000 Hz" },
            BadInput { "interferenceAboveFullScale", { "-n", "1", "--interference", "50:4", "-o", "@a.wav" }, kUsage, "the level is above full scale, +3.14 dBm0" },
            BadInput { "unknownCodec", { "-n", "1", "--codec", "opus", "-o", "@a.wav" }, kUsage, "--codec opus is not one of pcmu, pcma, g726-32, gsm, none" },
            BadInput { "unknownReceiver", { "-n", "1", "--verify-with", "goertzel" }, kUsage, "--verify-with goertzel is not spandsp" },
            BadInput { "exactAndSequencer", { "-n", "1", "--tone-ms", "80", "--tempo", "100", "-o", "@a.wav" }, kUsage, "--tone-ms and --gap-ms" },
            BadInput { "sequencerTooLong", { "-n", "123456789012345678", "--sequencer", "-o", "@a.wav" }, kUsage, "at most 16 steps" },
            BadInput { "nothingToDo", { "-n", "1" }, kUsage, "nothing to do", false },
            BadInput { "numberNotUtf8", { "-n", "12\xf0", "-o", "@a.wav" }, kUsage, "argument 6 is not valid UTF-8" },
            BadInput { "fileNameNotUtf8", { "-n", "1", "-o", "@a\xe2\x82.wav" }, kUsage, "argument 8 is not valid UTF-8" },
            // What the command line's reader once let through.
            BadInput { "decimalOptionInHex", { "-n", "1", "--level", "0x10", "-o", "@a.wav" }, kUsage, "--level needs a number, not \"0x10\"" },
            BadInput { "hexadecimalFloat", { "-n", "1", "--tone-ms", "0x1p6", "-o", "@a.wav" }, kUsage, "--tone-ms needs a number, not \"0x1p6\"" },
            BadInput { "fractionOfChannels", { "-n", "1", "--channels", "1.5", "-o", "@a.wav" }, kUsage, "--channels needs a whole number from 1 to 2, not \"1.5\"" },
            BadInput { "fractionOfSampleRate", { "-n", "1", "--sample-rate", "8000.9", "-o", "@a.wav" }, kUsage, "--sample-rate needs a whole number from 8000 to 192000 Hz, not \"8000.9\"" },
            BadInput { "fractionOfAChoice", { "-n", "1", "--rate", "2.5", "-o", "@a.wav" }, kUsage, "--rate 2.5 is not one of 1/4" },
            BadInput { "fractionOfSeed", { "-n", "1", "--seed", "1.5", "-o", "@a.wav" }, kUsage, "--seed needs a whole number of 64 bits, decimal or hexadecimal after 0x, not \"1.5\"" },
            BadInput { "seedPast64Bits", { "-n", "1", "--seed", "0x1ffffffffffffffff", "-o", "@a.wav" }, kUsage, "--seed needs a whole number of 64 bits" },
            BadInput { "optionTwice", { "-n", "1", "--tone-ms", "80", "--tone-ms", "90", "-o", "@a.wav" }, kUsage, "--tone-ms is given 2 times: give it once" },
            BadInput { "optionTwiceSpeltTwoWays", { "-n", "1", "--gap-ms=50", "--gap-ms", "60", "-o", "@a.wav" }, kUsage, "--gap-ms is given 2 times" },
            BadInput { "numberTwice", { "-n", "1", "--number", "2", "-o", "@a.wav" }, kUsage, "-n is given 2 times" },
            BadInput { "emptyTempo", { "-n", "1", "--tempo=", "-o", "@a.wav" }, kUsage, "--tempo needs a number, not \"\"" },
            BadInput { "emptyChoice", { "-n", "1", "--play-mode=", "-o", "@a.wav" }, kUsage, "--play-mode needs one of forward, reverse, ping-pong, random" },
            BadInput { "jobsWithoutBatch", { "-n", "1", "--jobs", "2", "-o", "@a.wav" }, kUsage, "--jobs goes with --batch, --suite or --evaluate" },
            BadInput { "suiteOptionInARender", { "-n", "1", "--force", "-o", "@a.wav" }, kUsage, "--force goes with --suite or --evaluate" },
            BadInput { "batchWithASuite", { "--batch", "@none.csv", "--suite", "q24" }, kUsage, "--suite does not go with --batch" },
            BadInput { "badBatchDefault", { "--batch", "@none.csv", "--channels", "1.5" }, kUsage, "--channels needs a whole number from 1 to 2" },
            BadInput { "unknownOptionWithValue", { "-n", "1", "--loud=3", "-o", "@a.wav" }, kUsage, "unknown option --loud (see --help)" },
            BadInput { "formatTheRendererCannotWrite", { "-n", "1", "-o", "@a.mp3" }, kUsage, "the renderer writes WAV (.wav), raw telephone files (.sln, .ulaw, .alaw, .gsm) and packet captures (.pcap), not .mp3" },
            BadInput { "configNamesNoOption", { "-n", "1", "--config", "@unknown.ini", "-o", "@a.wav" }, kUsage, "unknown.ini: loudness names no option" },
            BadInput { "configRepeatsAnOption", { "-n", "1", "--config", "@twice.ini", "-o", "@a.wav" }, kUsage, "--tempo is given 2 times: give it once" },
            BadInput { "configNamesAConfig", { "-n", "1", "--config", "@nested.ini", "-o", "@a.wav" }, kUsage, "nested.ini: config names no option" },
            BadInput { "configValueReadAsAFlag", { "-n", "1", "--config", "@badvalue.ini", "-o", "@a.wav" }, kUsage, "--level needs a number, not \"0x10\"" },
            BadInput { "configTwice", { "-n", "1", "--config", "@twice.ini", "--config=@twice.ini", "-o", "@a.wav" }, kUsage, "--config is given 2 times" },
            BadInput { "missingConfig", { "-n", "1", "--config", "@none.ini", "-o", "@a.wav" }, kInput, "cannot read the config file" },
            BadInput { "missingState", { "-n", "1", "--state", "@none.state", "-o", "@a.wav" }, kInput, "cannot read the state file" },
            BadInput { "notAState", { "-n", "1", "--state", "@notastate.bin", "-o", "@a.wav" }, kInput, "is not a saved Velatone state" },
            BadInput { "missingFolder", { "-n", "1", "-o", "@nowhere/a.wav" }, kOutput, "does not exist" },
            BadInput { "outputIsFolder", { "-n", "1", "-o", "@adir" }, kOutput, "it is a folder" }),
        [] (const ::testing::TestParamInfo<BadInput>& row)
        { return std::string (row.param.name); });

    TEST (RenderHelp, DocumentsEveryOptionAndExitStatus)
    {
        const auto run = runRender ({ "--help" });

        EXPECT_EQ (run.exitCode, 0);
        for (const auto* option : { "--number", "--tone-ms", "--gap-ms", "--sequencer", "--tempo", "--rate", "--gate", "--swing", "--play-mode",
                                    "--program", "--mode", "--dial-tone", "--set", "--state", "--save-state", "--output", "--bits",
                                    "--encoding", "--format", ".ulaw", ".alaw", ".sln", ".gsm", "--max-twist-high", "--max-twist-low", "--sample-rate", "--channels", "--midi-out", "--seed", "--verify", "--profile", "Exit status",
                                    "--level", "--level-low", "--level-high", "--twist", "--offset-low", "--offset-high", "--dbm0-full-scale", "+3.14 dBm0", "+3.17",
                                    "--snr", "--break-ms", "--interference", "--codec", "g726-32", "--verify-with spandsp",
                                    "--batch", "--jobs", "130", "--signalling", "mf-r1", "r2-backward", "--pulse-rate" })
            EXPECT_TRUE (run.output.contains (option)) << option;
    }

    TEST (RenderHelp, EveryOptionTheReadmeNamesIsDeclared)
    {
        // The README describes the renderer and leaves its option list to
        // --help: an option it names that the renderer lost would mislead.
        const auto readme = juce::File (VELATONE_README).loadFileAsString();
        const auto section = readme.fromFirstOccurrenceOf ("### Rendering numbers to files", false, false).upToFirstOccurrenceOf ("\n## ", false, false);
        ASSERT_TRUE (section.isNotEmpty());
        const auto help = runRender ({ "--help" }).output;

        const std::regex option ("--[a-z0-9][a-z0-9-]*");
        const auto text = section.toStdString();
        auto named = 0;
        for (auto m = std::sregex_iterator (text.begin(), text.end(), option); m != std::sregex_iterator(); ++m, ++named)
        {
            const auto name = juce::String (m->str());
            EXPECT_TRUE (std::regex_search (help.toStdString(), std::regex ("(^|[ ,])" + m->str() + "([ =\n]|$)"))) << name;
        }
        EXPECT_GT (named, 40);
    }

    TEST_F (RenderFolderTest, OneCommandLineSpeltManyWaysRendersOneFile)
    {
        ASSERT_TRUE (folder.getChildFile ("campaign.ini")
                         .replaceWithText ("# a test campaign\ntone-ms = 60\nseed = 0x10\nsnr = 20\nset = [\"attackMs=5\", \"releaseMs=20\"]\nverify = true\n"));
        const juce::StringArray noisy { "-n", "12#", "--tone-ms", "60", "--seed", "16", "--snr", "20", "--set", "attackMs=5", "--set", "releaseMs=20", "--verify" };
        const struct
        {
            juce::StringArray reference, spelling;
        } cases[] = {
            { noisy, { "--number=12#", "--tone-ms=60", "--seed=0x10", "--snr=20", "--set=attackMs=5", "--set", "releaseMs=20", "--verify" } },
            { noisy, { "-n", "12#", "--config", path ("campaign.ini") } },
            // The command line wins over the config file.
            { { "-n", "12#", "--tone-ms", "60", "--seed", "16", "--snr", "30", "--set", "attackMs=5", "--set", "releaseMs=20", "--verify" },
              { "--config=" + path ("campaign.ini"), "--snr", "30", "-n", "12#" } },
            { { "-n", "5", "--mode", "spec", "--region", "europe", "--line-tone", "busy", "--dial-tone", "0.5" },
              { "-n", "5", "--mode", "2", "--region", "Europe", "--line-tone", " BUSY ", "--dial-tone", "5e-1" } },
            { { "-n", "1", "--sample-rate", "44100", "--channels", "1" }, { "-n", "1", "--sample-rate", "44100.0", "--channels", "1e0" } },
            { { "-n", "12", "--tempo", "140", "--rate", "1/16", "--play-mode", "ping-pong" },
              { "-n", "12", "--tempo", "+140.0", "--rate", "6", "--play-mode", "PingPong" } },
        };
        const auto renderTo = [&] (juce::StringArray args, const char* name)
        {
            args.addArray ({ "-o", path (name) });
            return runRender (args);
        };
        for (const auto& c : cases)
        {
            const auto reference = renderTo (c.reference, "reference.wav");
            const auto spelt = renderTo (c.spelling, "spelt.wav");
            ASSERT_EQ (reference.exitCode, 0) << reference.output;
            ASSERT_EQ (spelt.exitCode, 0) << spelt.output;
            juce::MemoryBlock a, b;
            ASSERT_TRUE (folder.getChildFile ("reference.wav").loadFileAsData (a));
            ASSERT_TRUE (folder.getChildFile ("spelt.wav").loadFileAsData (b));
            EXPECT_TRUE (a == b) << c.spelling.joinIntoString (" ");
            EXPECT_EQ (reference.output.contains ("verify: ok"), spelt.output.contains ("verify: ok")) << spelt.output;
        }
    }

    TEST_F (RenderFolderTest, UnwritableFolderLeavesNoFile)
    {
        const auto locked = folder.getChildFile ("locked");
        ASSERT_TRUE (locked.createDirectory());
        ASSERT_TRUE (locked.setReadOnly (true));
        if (locked.hasWriteAccess())
            GTEST_SKIP() << "running with privileges that ignore folder permissions";

        const auto run = runRender ({ "-n", "1", "-o", locked.getChildFile ("a.wav").getFullPathName() });

        EXPECT_EQ (run.exitCode, kOutput) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot write")) << run.output;
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        locked.setReadOnly (false);
    }
} // namespace
} // namespace velatone::test
