#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velatone::test
{
/** What a run of velatone-render printed and returned. */
struct RenderRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

/** Runs the velatone-render executable with `args` and waits for it. */
RenderRun runRender (const juce::StringArray& args);

/** The same in this process, which is quicker for tables of renders. */
RenderRun runRenderHere (const juce::StringArray& args);

/** velatone-render running in the background, for a test that signals it. Its
    output goes to a file outside every test folder. */
class RenderProcess
{
public:
    static constexpr int kKilled = 1000;

    explicit RenderProcess (const juce::StringArray& args);
    ~RenderProcess();

    bool isRunning();
    void signal (int signalNumber);

    /** Waits for the exit and returns the exit status; kKilled + the signal's
        number when a signal ended the process, -1 while it still runs after `timeoutMs`. */
    int waitForExit (int timeoutMs);
    juce::String output() const { return log.getFile().loadFileAsString(); }

private:
    juce::TemporaryFile log;
    int pid = -1;
    std::optional<int> status;
};

/** A WAV file read back whole. */
struct WavFile
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloatingPoint = false;
    juce::AudioBuffer<float> audio;

    std::vector<float> mono() const;
};

std::optional<WavFile> readWav (const juce::File& file);

/** A sine found in a recording: its frequency and peak amplitude (1.0 = full scale). */
struct MeasuredTone
{
    double hz = 0.0;
    double amplitude = 0.0;
};

/** The strongest sine within `spanPct` percent of `nearHz` in `samples`, by
    Goertzel over a Hann window (whose side lobes keep a DTMF pair's other tone
    out of the measure), scanned and then refined to a thousandth of a hertz. */
MeasuredTone measureTone (const float* samples, int numSamples, double sampleRate, double nearHz, double spanPct = 3.0);

/** A fresh folder per test for the renderer's files, removed afterwards. */
class RenderFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }
    juce::StringArray fileNames() const;

    juce::File folder;
};
} // namespace velatone::test
