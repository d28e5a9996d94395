// velatone-render from end to end: the command line read, the processor set up,
// ten digits of 100 ms tones and 100 ms gaps rendered at 48 kHz and written to a
// 16-bit stereo WAV file. Reported as seconds of audio rendered per second; the
// batch as well as its speed-up on the same numbers rendered one by one in the
// same run. bench/compare_sox_batch.sh compares whole processes with sox.

#include "render_app.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

namespace
{
constexpr double kAudioSecondsPerRender = 10 * 0.2; // ten tones and ten gaps

const juce::StringArray kTenDigitFormat { "--seed", "1", "--tone-ms", "100", "--gap-ms", "100", "--sample-rate", "48000", "--bits", "16", "--channels", "2" };

bool render (benchmark::State& state, const juce::StringArray& args)
{
    std::ostringstream out, err;
    if (velatone::render::runRenderer (args, out, err) == 0)
        return true;
    state.SkipWithError (err.str().c_str());
    return false;
}

void renderTenDigits (benchmark::State& state, const char* program)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile output (".wav");
    auto args = juce::StringArray { "-n", "0123456789", "--program", program, "-o", output.getFile().getFullPathName() };
    args.addArray (kTenDigitFormat);

    for (auto _ : state)
        if (! render (state, args))
            break;

    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * kAudioSecondsPerRender, benchmark::Counter::kIsRate);
}

void BM_RenderTenDigitsClean (benchmark::State& state) { renderTenDigits (state, "Clean"); }
void BM_RenderTenDigitsLoFi (benchmark::State& state) { renderTenDigits (state, "Lo-Fi"); }

// Different ten-digit numbers under "Clean", in a batch on every core and then one
// by one, in turn in each iteration; the time is the batch's.
void BM_BatchOfTenDigitNumbers (benchmark::State& state)
{
    constexpr int kNumbers = 32;
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto folder = juce::File::createTempFile ("velatone-bench");
    folder.createDirectory();

    juce::String csv = "number,output\n";
    std::vector<juce::StringArray> oneByOne;
    for (juce::int64 i = 1; i <= kNumbers; ++i)
    {
        const auto number = juce::String (i * 1234567891 % 10000000000).paddedLeft ('0', 10);
        csv << number << ",b" << i << ".wav\n";
        oneByOne.push_back ({ "-n", number, "--program", "Clean", "-o", folder.getChildFile ("o" + juce::String (i) + ".wav").getFullPathName() });
        oneByOne.back().addArray (kTenDigitFormat);
    }
    folder.getChildFile ("numbers.csv").replaceWithText (csv);
    auto batch = juce::StringArray { "--batch", folder.getChildFile ("numbers.csv").getFullPathName(), "--program", "Clean" };
    batch.addArray (kTenDigitFormat);

    using Clock = std::chrono::steady_clock;
    auto batchSeconds = 0.0, oneByOneSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (! render (state, batch))
            break;
        const auto middle = Clock::now();
        for (const auto& args : oneByOne)
            if (! render (state, args))
                break;
        const auto end = Clock::now();

        const auto batchTime = std::chrono::duration<double> (middle - start).count();
        state.SetIterationTime (batchTime);
        batchSeconds += batchTime;
        oneByOneSeconds += std::chrono::duration<double> (end - middle).count();
    }

    state.counters["realtime_factor"] = (double) state.iterations() * kNumbers * kAudioSecondsPerRender / batchSeconds;
    state.counters["speedup"] = oneByOneSeconds / batchSeconds;
    folder.deleteRecursively();
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
BENCHMARK (BM_RenderTenDigitsClean)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_RenderTenDigitsLoFi)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_BatchOfTenDigitNumbers)->Unit (benchmark::kMillisecond)->UseManualTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
