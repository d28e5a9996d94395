// velatone-render from end to end: the command line read, the processor set up,
// ten digits of 100 ms tones and 100 ms gaps rendered at 48 kHz and written to a
// 16-bit stereo WAV file. Reported as seconds of audio rendered per second.

#include "render_app.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <sstream>

namespace
{
constexpr double kAudioSecondsPerRender = 10 * 0.2; // ten tones and ten gaps

void renderTenDigits (benchmark::State& state, const char* program)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile output (".wav");
    const juce::StringArray args { "-n", "0123456789", "--program", program, "--seed", "1", "--sample-rate", "48000",
                                   "-o", output.getFile().getFullPathName() };

    for (auto _ : state)
    {
        std::ostringstream out, err;
        if (velatone::render::runRenderer (args, out, err) != 0)
            state.SkipWithError (err.str().c_str());
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * kAudioSecondsPerRender, benchmark::Counter::kIsRate);
}

void BM_RenderTenDigitsClean (benchmark::State& state) { renderTenDigits (state, "Clean"); }
void BM_RenderTenDigitsLoFi (benchmark::State& state) { renderTenDigits (state, "Lo-Fi"); }
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
BENCHMARK (BM_RenderTenDigitsClean)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_RenderTenDigitsLoFi)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
