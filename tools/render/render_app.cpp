#include "render_app.h"

#include "dtmf_detector.h"
#include "progress.h"
#include "render_engine.h"
#include "render_output.h"
#include "state_reader.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace velatone::render
{
namespace
{
    juce::String formatted (const char* format, auto... values)
    {
        char text[256] = {};
        std::snprintf (text, sizeof (text), format, values...);
        return text;
    }

    /** Prints what the receiver heard; returns true when it decoded `expected`. */
    bool reportVerification (const DetectionResult& result, const RenderOptions& options, const juce::String& expected, std::ostream& out)
    {
        const auto& profile = options.profile;
        out << "verify: decoded with the " << profile.name << " receiver (minimum tone " << profile.minToneMs << " ms, minimum pause "
            << profile.minPauseMs << " ms"
            << formatted (", twist %+g to %+g dB)\n", options.receiverLimits.minTwistDb, options.receiverLimits.maxTwistDb);
        out << " key  start ms   tone ms    gap ms    low Hz   error     high Hz   error   twist dB\n";
        for (const auto& d : result.digits)
            out << formatted ("   %c  %8.1f  %8.1f  %8.1f  %8.1f  %+5.2f %%  %8.1f  %+5.2f %%  %+7.1f\n", d.label, d.startMs, d.toneMs, d.gapMs,
                              d.lowHz, d.lowErrorPct, d.highHz, d.highErrorPct, d.twistDb);
        for (const auto& r : result.rejected)
            out << formatted ("rejected: %c at %.1f ms: %s\n", r.label, r.startMs, r.rejection.c_str());

        const auto decoded = juce::String (result.labels());
        out << "decoded:  " << decoded << "\n";
        out << "expected: " << expected << "\n";
        const auto match = decoded == expected;
        out << "verify: " << (match ? "ok" : "FAILED, the digits differ") << "\n";
        return match;
    }

    int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
    {
        const auto options = parseCommandLine (args);
        if (options.showHelp)
        {
            out << helpText();
            return exitOk;
        }

        if (options.outputNotice.isNotEmpty())
            err << "velatone-render: " << options.outputNotice << "\n";

        Renderer renderer (options);

        // Every output is opened before the render, so that a bad path fails at once.
        std::optional<AudioFileOutput> audioFile;
        std::optional<PendingFile> midiFile, stateFile;
        if (options.audioFile != juce::File())
            audioFile.emplace (options.audioFile, options.audioFormat, options.sampleRate, renderer.numChannels());
        if (options.midiFile != juce::File())
            midiFile.emplace (options.midiFile);
        if (options.saveStateFile != juce::File())
            stateFile.emplace (options.saveStateFile);

        std::vector<float> mono;
        if (options.verify)
            mono.reserve ((size_t) renderer.lengthInSamples());

        ProgressBar progress;
        renderer.render (
            [&] (const juce::AudioBuffer<float>& block, int numSamples)
            {
                if (audioFile)
                    audioFile->write (block, numSamples);
                if (options.verify)
                {
                    const auto gain = 1.0f / (float) block.getNumChannels();
                    for (int i = 0; i < numSamples; ++i)
                    {
                        auto sum = 0.0f;
                        for (int ch = 0; ch < block.getNumChannels(); ++ch)
                            sum += block.getSample (ch, i);
                        mono.push_back (sum * gain);
                    }
                }
            },
            [&progress] (double fraction)
            { progress.update (fraction); });

        auto verified = true;
        if (options.verify)
        {
            const auto result = detectDtmf (mono.data(), mono.size(), options.sampleRate, options.profile, options.receiverLimits);
            verified = reportVerification (result, options, renderer.expectedLabels(), out);
        }

        if (midiFile)
            writeMidiFile (midiFile->stream(), renderer.midiOut(), options.sampleRate, renderer.midiTempoBpm());
        if (stateFile)
            stateFile->stream().write (renderer.stateAtStart().getData(), renderer.stateAtStart().getSize());

        if (audioFile)
            audioFile->commit();
        if (midiFile)
            midiFile->commit();
        if (stateFile)
            stateFile->commit();

        if (! verified)
        {
            err << "velatone-render: the decoded digits differ from the number\n";
            return exitVerifyMismatch;
        }
        return exitOk;
    }
} // namespace

int runRenderer (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    try
    {
        return run (args, out, err);
    }
    catch (const RenderError& e)
    {
        err << "velatone-render: " << e.what() << "\n";
        return e.exitCode;
    }
    catch (const std::exception& e)
    {
        err << "velatone-render: " << e.what() << "\n";
        return exitFailure;
    }
}

int runRenderer (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        if (! state::isValidUtf8 (argv[i], std::strlen (argv[i])))
        {
            err << "velatone-render: argument " << i << " is not valid UTF-8 (see --help)\n";
            return exitUsage;
        }
        args.add (juce::String::fromUTF8 (argv[i]));
    }
    return runRenderer (args, out, err);
}
} // namespace velatone::render
