#include "render_test_support.h"

namespace velatone::test
{
namespace
{
    constexpr int kRenderTimeoutMs = 120000;
}

RenderRun runRender (const juce::StringArray& args)
{
    juce::StringArray command { VELATONE_RENDER_EXECUTABLE };
    command.addArray (args);

    RenderRun run;
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + command[0];
        return run;
    }
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (kRenderTimeoutMs))
        run.exitCode = (int) child.getExitCode();
    return run;
}

std::vector<float> WavFile::mono() const
{
    std::vector<float> mix ((size_t) audio.getNumSamples(), 0.0f);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            mix[(size_t) i] += audio.getSample (ch, i) / (float) audio.getNumChannels();
    return mix;
}

std::optional<WavFile> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;

    WavFile result;
    result.sampleRate = reader->sampleRate;
    result.numChannels = (int) reader->numChannels;
    result.bitsPerSample = (int) reader->bitsPerSample;
    result.isFloatingPoint = reader->usesFloatingPointData;
    result.audio.setSize (result.numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

void RenderFolderTest::SetUp()
{
    // CTest runs tests in parallel processes, and a name that is merely free now
    // may be taken by the time it is created, so every test gets its own.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velatone-render-test-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
}

void RenderFolderTest::TearDown()
{
    folder.deleteRecursively();
}

juce::StringArray RenderFolderTest::fileNames() const
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace velatone::test
