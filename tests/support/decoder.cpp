#include "decoder.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velatone::test
{
namespace
{
    constexpr double kDecoderRate = 22050.0;
    constexpr float kHeadroom = 0.5f;
    constexpr int kDecoderTimeoutMs = 30000;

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
        const auto count = std::max (0, (int) ((double) audio.size() / ratio) - 8);
        std::vector<float> resampled ((size_t) count);
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, audio.data(), resampled.data(), count);

        juce::MemoryOutputStream raw;
        for (const auto v : resampled)
            raw.writeShort ((short) juce::jlimit (-32767, 32767, juce::roundToInt (v * kHeadroom * 32767.0f)));
        return raw.getMemoryBlock();
    }
} // namespace

DecoderResult decodeDtmf (const std::vector<float>& mono, double sampleRate)
{
    DecoderResult result;
    const auto decoder = findOnPath ("multimon-ng");
    if (! decoder.existsAsFile())
    {
        result.output = "multimon-ng is not installed (scripts/install-deps.sh installs it)";
        return result;
    }

    juce::TemporaryFile audioFile (".raw");
    const auto raw = toDecoderFormat (mono, sampleRate);
    if (! audioFile.getFile().replaceWithData (raw.getData(), raw.getSize()))
        return result;

    juce::ChildProcess child;
    if (! child.start (juce::StringArray { decoder.getFullPathName(), "-a", "DTMF", "-t", "raw", audioFile.getFile().getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return result;

    result.output = child.readAllProcessOutput();
    result.ran = child.waitForProcessToFinish (kDecoderTimeoutMs) && child.getExitCode() == 0;

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.startsWith ("DTMF: "))
            result.labels.add (line.fromFirstOccurrenceOf ("DTMF: ", false, false).trim());
    return result;
}
} // namespace velatone::test
