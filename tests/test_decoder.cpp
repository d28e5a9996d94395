#include "support/tone_test.h"

namespace velatone::test
{
namespace
{
    constexpr double kDecoderRate = 22050.0;

    juce::File findOnPath (const juce::String& program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
        for (const auto& dir : juce::StringArray::fromTokens (path, ":", ""))
            if (dir.isNotEmpty())
                if (const auto candidate = juce::File (dir).getChildFile (program); candidate.existsAsFile())
                    return candidate;
        return {};
    }

    /** 16-bit signed little-endian mono at the decoder's rate, at half of full scale. */
    juce::MemoryBlock toDecoderFormat (const std::vector<float>& audio, double sourceRate)
    {
        const auto ratio = sourceRate / kDecoderRate;
        const auto count = (int) ((double) audio.size() / ratio) - 8;
        std::vector<float> resampled ((size_t) count);
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, audio.data(), resampled.data(), count);

        juce::MemoryOutputStream raw;
        for (const auto v : resampled)
            raw.writeShort ((short) juce::jlimit (-32767, 32767, juce::roundToInt (v * 0.5f * 32767.0f)));
        return raw.getMemoryBlock();
    }

    using DecoderTest = ToneTest;
} // namespace

// A decoder written elsewhere, fed what the instrument plays, reads every key:
// all sixteen in One-Shot mode, 100 ms tones 100 ms apart, recorded at 48 kHz
// and handed over as 16-bit audio at 22050 Hz.
TEST_F (DecoderTest, ExternalDecoderReadsAllSixteenKeysInOrder)
{
    const auto decoder = findOnPath ("multimon-ng");
    ASSERT_TRUE (decoder.existsAsFile()) << "multimon-ng is not installed (scripts/install-deps.sh installs it)";

    start();
    setToneMode (Processor::ToneMode::OneShot);
    setPlainValue ("toneDurationMs", 100.0f);

    std::vector<float> mono;
    auto record = [&] (const Capture& c)
    {
        for (int i = 0; i < c.length(); ++i)
            mono.push_back (0.5f * (c.audio[0][(size_t) i] + c.audio[1][(size_t) i]));
    };

    record (run (samples (100.0)));
    for (int k = 0; k < 16; ++k)
    {
        processor->triggerDtmfKey (k, true, 1.0f);
        processor->triggerDtmfKey (k, false, 0.0f);
        record (run (samples (200.0)));
    }
    record (run (samples (200.0)));

    juce::TemporaryFile audioFile (".raw");
    const auto raw = toDecoderFormat (mono, sampleRate);
    ASSERT_TRUE (audioFile.getFile().replaceWithData (raw.getData(), raw.getSize()));

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { decoder.getFullPathName(), "-a", "DTMF", "-t", "raw",
                                                  audioFile.getFile().getFullPathName() },
                              juce::ChildProcess::wantStdOut));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u);

    juce::StringArray labels;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("DTMF: "))
            labels.add (line.fromFirstOccurrenceOf ("DTMF: ", false, false).trim());

    EXPECT_EQ (labels.joinIntoString (" "), "1 2 3 A 4 5 6 B 7 8 9 C * 0 # D") << "decoder printed:\n"
                                                                               << output;
}
} // namespace velatone::test
