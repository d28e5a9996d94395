#include "render_test_support.h"

#include "argument_vector.h"
#include "render_app.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

RenderRun runRenderHere (const juce::StringArray& args)
{
    std::ostringstream out, err;
    RenderRun run;
    run.exitCode = render::runRenderer (args, out, err);
    run.output = out.str() + err.str();
    return run;
}

RenderProcess::RenderProcess (const juce::StringArray& args)
    : log (".log")
{
    juce::StringArray command { VELATONE_RENDER_EXECUTABLE };
    command.addArray (args);
    const render::ArgumentVector argv (command);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, log.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&files, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn (&pid, argv.program(), &files, nullptr, argv.argv(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&files);
}

RenderProcess::~RenderProcess()
{
    if (isRunning())
    {
        signal (SIGKILL);
        waitForExit (kRenderTimeoutMs);
    }
}

bool RenderProcess::isRunning()
{
    if (pid <= 0 || status)
        return false;
    int raw = 0;
    if (waitpid (pid, &raw, WNOHANG) != pid)
        return true;
    status = WIFEXITED (raw) ? WEXITSTATUS (raw) : kKilled + WTERMSIG (raw);
    return false;
}

void RenderProcess::signal (int signalNumber)
{
    if (isRunning())
        kill (pid, signalNumber);
}

int RenderProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return status.value_or (-1);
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

namespace
{
    /** Amplitude at `hz` of samples already multiplied by a window whose sum is `windowSum`. */
    double windowedAmplitude (const std::vector<double>& windowed, double windowSum, double hz, double sampleRate)
    {
        const auto coeff = 2.0 * std::cos (juce::MathConstants<double>::twoPi * hz / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        for (const auto x : windowed)
        {
            const auto s0 = x + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return 2.0 * std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / windowSum;
    }
} // namespace

MeasuredTone measureTone (const float* samples, int numSamples, double sampleRate, double nearHz, double spanPct)
{
    std::vector<double> windowed ((size_t) numSamples);
    double windowSum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (i + 0.5) / numSamples);
        windowed[(size_t) i] = w * samples[i];
        windowSum += w;
    }
    const auto amplitudeAt = [&] (double hz)
    { return windowedAmplitude (windowed, windowSum, hz, sampleRate); };

    constexpr double kScanStepHz = 0.25;
    const auto span = nearHz * spanPct / 100.0;
    MeasuredTone best { nearHz - span, 0.0 };
    for (auto hz = nearHz - span; hz <= nearHz + span; hz += kScanStepHz)
        if (const auto a = amplitudeAt (hz); a > best.amplitude)
            best = { hz, a };

    // Golden-section search on the main lobe's peak around the best step.
    constexpr double kRefinedHz = 0.001;
    const auto inverseGolden = (std::sqrt (5.0) - 1.0) / 2.0;
    auto lo = best.hz - kScanStepHz, hi = best.hz + kScanStepHz;
    while (hi - lo > kRefinedHz)
    {
        const auto a = hi - inverseGolden * (hi - lo), b = lo + inverseGolden * (hi - lo);
        if (amplitudeAt (a) > amplitudeAt (b))
            hi = b;
        else
            lo = a;
    }
    const auto hz = (lo + hi) / 2.0;
    return { hz, amplitudeAt (hz) };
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
