#include "render_app.h"

#include "batch.h"
#include "caller_id/caller_id_render.h"
#include "command_line/command_line.h"
#include "dtmf_detector.h"
#include "files/output_path.h"
#include "files/shown_text.h"
#include "interruption.h"
#include "progress.h"
#include "render_engine.h"
#include "render_output.h"
#include "rtp/capture_render.h"
#include "rtp/stream_capture.h"
#include "signal_verification.h"
#include "state_reader.h"
#include "suite/suite_command.h"
#include "telephony/spandsp_receiver.h"
#include "verification_report.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace velatone::render
{
namespace
{
    /** Where the finished audio goes, block by block: the file, and a mono mix
        for the receivers. */
    class FinishedAudio
    {
    public:
        FinishedAudio (std::optional<AudioFileOutput>& f, bool keepMono, juce::int64 length)
            : file (f)
            , mixMono (keepMono)
        {
            if (mixMono)
                mono.reserve ((size_t) length);
        }

        void take (const juce::AudioBuffer<float>& block, int numSamples)
        {
            if (file)
                file->write (block, numSamples);
            if (! mixMono)
                return;

            const auto gain = 1.0f / (float) block.getNumChannels();
            for (int i = 0; i < numSamples; ++i)
            {
                auto sum = 0.0f;
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    sum += block.getSample (ch, i);
                mono.push_back (sum * gain);
            }
        }

        /** The whole render at once, in pieces that keep the file's buffers small. */
        void takeWhole (juce::AudioBuffer<float>& audio)
        {
            constexpr int kPiece = 8192;
            for (int start = 0; start < audio.getNumSamples(); start += kPiece)
            {
                const auto n = std::min (kPiece, audio.getNumSamples() - start);
                const juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
                take (piece, n);
            }
        }

        std::vector<float> mono;

    private:
        std::optional<AudioFileOutput>& file;
        bool mixMono;
    };

    /** The impairments need the whole render at once: the noise is scaled to the
        tones' power, and a codec works on whole channels. */
    juce::AudioBuffer<float> wholeRenderBuffer (const Renderer& renderer, juce::int64 length)
    {
        if (length > std::numeric_limits<int>::max())
            usageError ("the render is too long for --snr, --break-ms, --interference, --speech and --codec, which hold all of it in memory");
        // Past the plug-in's own render the line may carry the speech alone: that part starts silent.
        juce::AudioBuffer<float> whole (renderer.numChannels(), (int) length);
        whole.clear();
        return whole;
    }

    void stopIfCancelled (const CancelFlag* cancel)
    {
        if (cancel != nullptr && cancel->load())
            throw RenderError (exitInterrupted, "interrupted");
    }

    /** One render, start to end; throws RenderError for what it reports. */
    int render (const RenderOptions& options, std::ostream& standardOut, std::ostream& err, const CancelFlag* cancel, const RenderProgress& progress,
                RenderReport* report)
    {
        // A file sent to standard output keeps it to itself: the reports go with the errors.
        const auto toStandardOutput = options.audioFile == standardOutput() || options.midiFile == standardOutput()
                                      || options.saveStateFile == standardOutput();
        auto& out = toStandardOutput ? err : standardOut;

        if (options.outputNotice.isNotEmpty())
            err << "velatone-render: " << options.outputNotice << "\n";
        if (options.callerId.asked())
            return renderCallerId (options, out, err, cancel);

        Renderer renderer (options);
        for (const auto& notice : renderer.notices())
            err << "velatone-render: " << shownMessage (notice) << "\n";
        const auto system = renderer.signallingSystem();
        if (system != signalling::System::dtmf && options.audioFormat.container == Container::pcap)
            usageError (juce::String ("a packet capture carries DTMF, as RFC 4733's telephone events and in its audio: ") + signalling::tableOf (system).name
                        + " signalling goes to an audio file");
        const auto speech = options.line.speech ? speechForLine (*options.line.speech, options.sampleRate, options.tones.fullScaleDbm0, cancel)
                                                : std::vector<float>();
        // With nothing to dial, the line carries the recording alone, for as long as it lasts.
        const auto length = options.number.isEmpty() ? std::max (renderer.lengthInSamples(), (juce::int64) speech.size()) : renderer.lengthInSamples();

        // Every output is opened before the render, so that a bad path fails at once.
        const bool capture = options.audioFormat.container == Container::pcap;
        std::optional<AudioFileOutput> audioFile;
        std::optional<rtp::CaptureWriter> captureFile;
        std::optional<PendingFile> midiFile, stateFile;
        if (options.audioFile != juce::File() && capture)
        {
            captureFile.emplace (options.audioFile, cancel);
        }
        else if (options.audioFile != juce::File())
        {
            audioFile.emplace (options.audioFile, options.audioFormat, options.sampleRate, renderer.numChannels(), length, cancel);
            if (audioFile->isRf64())
                err << "velatone-render: " << options.audioFile.getFullPathName()
                    << " is written as RF64: a WAV file's header cannot count past 4 GiB\n";
        }
        if (options.midiFile != juce::File())
            midiFile.emplace (options.midiFile, cancel);
        if (options.saveStateFile != juce::File())
            stateFile.emplace (options.saveStateFile, cancel);

        FinishedAudio finished (audioFile, options.verify || capture, length);
        std::optional<juce::AudioBuffer<float>> whole;
        if (options.line.any())
            whole = wholeRenderBuffer (renderer, length);

        int rendered = 0;
        renderer.render (
            [&] (const juce::AudioBuffer<float>& block, int numSamples)
            {
                stopIfCancelled (cancel);
                if (! whole)
                {
                    finished.take (block, numSamples);
                    return;
                }
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    whole->copyFrom (ch, rendered, block, ch, 0, numSamples);
                rendered += numSamples;
            },
            progress);

        if (whole)
        {
            auto random = lineNoiseSource (options.seed);
            applyLineImpairments (*whole, options.sampleRate, renderer.heldNotes(), options.line, options.tones.fullScaleDbm0, random, speech);
            finished.takeWhole (*whole);
        }

        // The network carries the line's audio and the keys as packets.
        rtp::RenderedStream stream;
        if (capture)
            stream = rtp::streamOfRender (finished.mono, renderer.heldNotes(), renderer.expectedLabels(), options.capture, options.seed,
                                          options.tones.fullScaleDbm0);
        const auto& packets = stream.packets;

        juce::StringArray failedReceivers;
        if (options.verify && capture)
        {
            failedReceivers = verifyCapture (packets, options, renderer.expectedLabels(), out);
        }
        else if (options.verify && system != signalling::System::dtmf)
        {
            failedReceivers = verifySignalling (system, finished.mono, options, renderer.expectedLabels(), out);
        }
        else if (options.verify)
        {
            const auto& mono = finished.mono;
            const auto expected = renderer.expectedLabels();
            const auto result = detectDtmf (mono.data(), mono.size(), options.sampleRate, options.profile, options.receiverLimits);
            if (! reportVerification (result, options, expected, out))
                failedReceivers.add ("the renderer's own");
            if (options.verifyWithSpandsp)
            {
                if (mono.size() > (size_t) std::numeric_limits<int>::max())
                    usageError ("the render is too long for spandsp's receiver");
                const auto heard = telephony::SpandspDtmfReceiver().decode (mono.data(), (int) mono.size(), options.sampleRate);
                if (! reportSecondOpinion (juce::String (heard), expected, out))
                    failedReceivers.add ("spandsp's");
            }
        }

        if (midiFile)
            writeMidiFile (midiFile->stream(), renderer.midiOut(), options.sampleRate, renderer.midiTempoBpm());
        if (stateFile)
            stateFile->stream().write (renderer.stateAtStart().getData(), renderer.stateAtStart().getSize());

        if (captureFile)
            rtp::writeStream (*captureFile, packets, options.capture.addresses);

        // Past this point every file appears.
        stopIfCancelled (cancel);
        if (audioFile)
            audioFile->commit();
        if (captureFile)
            captureFile->commit();
        if (report != nullptr && capture)
            report->keysCarried = rtp::keysCarriedBy (packets, std::span<const rtp::KeyPress> (stream.keys));
        if (midiFile)
            midiFile->commit();
        if (stateFile)
            stateFile->commit();

        if (! failedReceivers.isEmpty())
        {
            err << "velatone-render: the decoded digits differ from the number (" << failedReceivers.joinIntoString (" and ") << " receiver)\n";
            return exitVerifyMismatch;
        }
        return exitOk;
    }

    int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
    {
        const auto commandLine = CommandLine::forThisThread().parse (args);
        switch (commandLine.mode)
        {
            case CommandLine::Mode::help: out << helpText(); return exitOk;
            case CommandLine::Mode::batch: return runBatch (commandLine, out, err, interruption());
            case CommandLine::Mode::suite: return suite::runSuiteCommand (commandLine.values, out, err);
            case CommandLine::Mode::render: break;
        }
        const auto options = renderOptionsOf (commandLine.values);

        // The bar goes once the audio is done: the checks' reports follow on the terminal.
        ProgressBar bar;
        return render (
            options, out, err, &interruption(), [&bar] (double fraction)
            {
                           bar.update (fraction);
                           if (fraction >= 1.0)
                               bar.clear(); },
            nullptr);
    }

    /** Runs `function`, and reports what it throws as the renderer reports an error. */
    template <typename Function>
    int reportingErrors (std::ostream& err, Function&& function)
    {
        try
        {
            return function();
        }
        catch (const RenderError& e)
        {
            if (e.exitCode != exitInterrupted)
                err << "velatone-render: " << shownMessage (juce::String::fromUTF8 (e.what())) << "\n";
            return e.exitCode;
        }
        catch (const std::exception& e)
        {
            err << "velatone-render: " << shownMessage (juce::String::fromUTF8 (e.what())) << "\n";
            return exitFailure;
        }
    }
} // namespace

int renderToFiles (const RenderOptions& options, std::ostream& out, std::ostream& err, const CancelFlag* cancel, const RenderProgress& progress,
                   RenderReport* report)
{
    return reportingErrors (err, [&]
                            { return render (options, out, err, cancel, progress, report); });
}

int runRenderer (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // Once for the whole run, on this thread, before a batch starts its workers.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    auto status = reportingErrors (err, [&]
                                   { return run (args, out, err); });
    if (status == exitInterrupted)
        err << "velatone-render: interrupted\n";

    // A report that never reached its reader (a full disk, a closed pipe) is a failure, not a success.
    if (! out.flush() && status != exitInterrupted)
    {
        err << "velatone-render: cannot write standard output\n";
        status = std::max (status, (int) exitOutput);
    }
    return status;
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
