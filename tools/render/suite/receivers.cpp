#include "receivers.h"

#include "caller_id_suite_receivers.h"
#include "dtmf_detector.h"
#include "files/mono_audio.h"
#include "files/shown_text.h"
#include "render_options.h"
#include "rtp/combined_keys.h"
#include "rtp/stream_capture.h"
#include "signal_verification.h"
#include "state_reader.h"
#include "suite_limits_signalling.h"
#include "suite_plan.h"
#include "telephony/levels.h"
#include "telephony/spandsp_receiver.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velatone::render::suite
{
namespace
{
    /** A capture goes by its name, as a capture tool writes it. */
    bool isCapture (const juce::File& file) { return file.hasFileExtension (kCaptureExtension); }

    /** The first RTP stream of a regular file's capture, with its audio, as a
        receiver at the far end hears it: the events on the default payload
        type, which the suites use. A capture that cannot be read fails the
        file, with the reason. */
    std::optional<rtp::CapturedStream> readCapture (const juce::File& file, juce::String& error)
    {
        const auto fd = openRegularFile (file, error);
        if (fd < 0)
            return {};
        ::close (fd);
        try
        {
            return rtp::readStreamCapture (file, rtp::kDefaultEventPayloadType, true);
        }
        catch (const std::exception& e)
        {
            error = "cannot read the capture: " + juce::String::fromUTF8 (e.what());
        }
        return {};
    }

    /** The signals of `system` in `file`, as `listen` hears its samples. */
    template <typename Listen>
    Hearing hearSignals (const juce::File& file, const CancelFlag* cancel, Listen&& listen)
    {
        Hearing h;
        if (const auto audio = readMonoAudio (file, cancel, h.error))
            listen (*audio, h);
        return h;
    }

    class OwnReceiver final : public SuiteReceiver
    {
    public:
        OwnReceiver (const SuiteLimits& suiteLimits, const CancelFlag* stop)
            : profile (ownReceiverSettings (suiteLimits).profile)
            , limits (ownReceiverSettings (suiteLimits).limits)
            , cancel (stop)
            , otherSignalling (holdsOtherSignalling (suiteLimits))
        {
            for (size_t s = 0; s < signalling::kNumSystems; ++s)
                signalLimits[s] = ownSignalReceiverLimits (suiteLimits, (signalling::System) s);
        }

        juce::String description() const override
        {
            if (otherSignalling)
                return describeSignalReceivers();
            return juce::String::formatted ("the renderer's own receiver (tones of at least %g ms, pauses of at least %g ms, within %g %% of each frequency, "
                                            "twist %+g to %+g dB, each tone at least %.1f dBm0; in a capture, telephone events of payload type %d as "
                                            "RFC 4733 asks, a press heard both as an event and in the audio once)",
                                            profile.minToneMs, profile.minPauseMs, limits.frequencyTolerancePct, limits.minTwistDb, limits.maxTwistDb,
                                            limits.minToneLevelDb + telephony::kFullScaleSineDbm0, rtp::kDefaultEventPayloadType);
        }

        Hearing hear (const juce::File& file, signalling::System system) const override
        {
            if (system != signalling::System::dtmf)
                return hearSignals (file, cancel, [&] (const MonoAudio& audio, Hearing& h)
                                    {
                                        const auto heard = detectToneSignals (system, audio.samples.data(), audio.samples.size(), audio.sampleRate,
                                                                              telephony::kFullScaleSineDbm0, signalLimits[(size_t) system]);
                                        h.digits = heard.keys();
                                        for (const auto& s : heard.signals)
                                            h.seconds.push_back (s.startMs / 1000.0); });
            Hearing h;
            if (isCapture (file))
            {
                // Both paths, as a media server listens: the events and the tones in the audio.
                if (const auto stream = readCapture (file, h.error))
                {
                    const auto tones = detectDtmf (stream->audio.data(), stream->audio.size(), rtp::kAudioClockHz, profile, limits);
                    h.digits = rtp::combineKeys (rtp::eventKeys (*stream), rtp::toneKeys (tones)).labels;
                }
                return h;
            }
            if (const auto audio = readMonoAudio (file, cancel, h.error))
            {
                const auto result = detectDtmf (audio->samples.data(), audio->samples.size(), audio->sampleRate, profile, limits);
                h.digits = result.labels();
                for (const auto& d : result.digits)
                    h.seconds.push_back (d.startMs / 1000.0);
            }
            return h;
        }

    private:
        juce::String describeSignalReceivers() const
        {
            juce::StringArray systems;
            for (size_t s = 0; s < signalling::kNumSystems; ++s)
            {
                const auto& l = signalLimits[s];
                if (s == (size_t) signalling::System::dtmf || ! l.frequencyWindow)
                    continue;
                systems.add (juce::String::formatted ("%s: signals of at least %g ms, each frequency at least %g dBm0 and within %g %% + %g Hz, the two "
                                                      "within %g dB of each other",
                                                      signalling::kSystems[s].name, l.minToneMs, l.minLevelDbm0, l.frequencyWindow->pct,
                                                      l.frequencyWindow->hz, l.maxTwistDb));
            }
            return "the renderer's own receiver (" + systems.joinIntoString ("; ") + ")";
        }

        ReceiverProfile profile;
        ReceiverLimits limits;
        const CancelFlag* cancel;
        bool otherSignalling;
        std::array<SignalReceiverLimits, signalling::kNumSystems> signalLimits;
    };

    class SpandspReceiver final : public SuiteReceiver
    {
    public:
        SpandspReceiver (const SuiteLimits& suiteLimits, const CancelFlag* stop)
            : cancel (stop)
            , otherSignalling (holdsOtherSignalling (suiteLimits))
        {
            const auto suite = toneLimitsFor (suiteLimits);
            const auto& twist = suite.property (properties::twist);
            // spandsp counts its twist as the row (low) tone over the column tone.
            options.twistDb = (int) std::lround (-twist.decisionBelow());
            options.reverseTwistDb = (int) std::lround (twist.decisionAbove());
            options.thresholdDbm0 = (int) std::lround (suite.property (properties::level).decisionBelow());
        }

        juce::String description() const override
        {
            if (otherSignalling)
                return "spandsp's receivers (Bell MF for MF R1, R2's forward or backward one by each file's direction), as spandsp sets them up";
            return juce::String::formatted ("spandsp's receiver (the low tone up to %d dB louder, the high tone up to %d dB louder, each at least %d dBm0; "
                                            "in a capture, the audio only)",
                                            options.twistDb, options.reverseTwistDb, options.thresholdDbm0);
        }

        Hearing hear (const juce::File& file, signalling::System system) const override
        {
            if (system != signalling::System::dtmf)
                return hearSignals (file, cancel, [&] (const MonoAudio& audio, Hearing& h)
                                    {
                                        const auto code = spandspCodeFor (system);
                                        if (! code)
                                            h.error = juce::String ("spandsp has no receiver for ") + signalling::tableOf (system).name;
                                        else if (audio.samples.size() > (size_t) std::numeric_limits<int>::max())
                                            h.error = "the file is too long for spandsp's receiver";
                                        else
                                            h.digits = keysOfCodes (system, telephony::decodeMf (*code, audio.samples.data(), (int) audio.samples.size(),
                                                                                                 audio.sampleRate)); });
            Hearing h;
            if (isCapture (file))
            {
                if (const auto stream = readCapture (file, h.error))
                    h.digits = decode (stream->audio, rtp::kAudioClockHz, h.error);
            }
            else if (const auto audio = readMonoAudio (file, cancel, h.error))
            {
                if (audio->samples.size() > (size_t) std::numeric_limits<int>::max())
                    h.error = "the file is too long for spandsp's receiver";
                else
                    for (const auto& k : telephony::SpandspDtmfReceiver (options).decodeKeys (audio->samples.data(), (int) audio->samples.size(), audio->sampleRate))
                    {
                        h.digits << k.key;
                        h.seconds.push_back (k.seconds);
                    }
            }
            return h;
        }

    private:
        juce::String decode (const std::vector<float>& samples, double sampleRate, juce::String& error) const
        {
            if (samples.size() <= (size_t) std::numeric_limits<int>::max())
                return telephony::SpandspDtmfReceiver (options).decode (samples.data(), (int) samples.size(), sampleRate);
            error = "the file is too long for spandsp's receiver";
            return {};
        }

        telephony::DtmfReceiverOptions options;
        const CancelFlag* cancel;
        bool otherSignalling;
    };

    /** Whether `program` names an executable file, as a path or, without a slash, on the search path. */
    bool canRun (const juce::String& program)
    {
        const auto executable = [] (const juce::File& f)
        { return f.existsAsFile() && access (f.getFullPathName().toRawUTF8(), X_OK) == 0; };
        if (program.containsChar ('/'))
            return executable (juce::File::getCurrentWorkingDirectory().getChildFile (program));
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (folder.isNotEmpty() && executable (juce::File (folder).getChildFile (program)))
                return true;
        return false;
    }

    /** What a program printed for a file of signalling `system`, as the suite's
        receivers report it, or nothing when it is not that. */
    using OutputReader = std::optional<juce::String> (*) (std::string_view printed, signalling::System system);

    class CommandReceiver final : public SuiteReceiver
    {
    public:
        /** `read` takes the program's output; `what` says what it must be ("keys"). */
        CommandReceiver (const juce::String& commandLine, const ProgramLimits& programLimits, OutputReader read, const char* what)
            : command (splitCommandLine (commandLine))
            , limits (programLimits)
            , reader (read)
            , printed (what)
        {
            if (command.isEmpty())
                usageError ("--receiver cmd: needs a command, for example cmd:./my-receiver");
            if (! canRun (command[0]))
                usageError ("--receiver cmd: cannot find the program " + command[0]);
        }

        juce::String description() const override { return "the command " + command.joinIntoString (" ") + " FILE"; }

        Hearing hear (const juce::File& file, signalling::System system) const override
        {
            Hearing h;
            // The program is handed the path, and only a regular file's.
            const auto fd = openRegularFile (file, h.error);
            if (fd < 0)
                return h;
            ::close (fd);

            auto args = command;
            args.add (file.getFullPathName());
            const auto run = runReceiverProgram (args, limits, { juce::String (kSignallingVariable) + "=" + signalling::tableOf (system).optionName });
            if (run.error.isNotEmpty())
                h.error = run.error;
            else if (const auto heard = reader (std::string_view (run.output.data(), run.output.size()), system))
                h.digits = *heard;
            else if (! state::isValidUtf8 (run.output.data(), run.output.size()))
                h.error = juce::String ("the command printed something other than ") + printed + ", and not UTF-8 text";
            else
                h.error = juce::String ("the command printed something other than ") + printed + ": \""
                          + shownText (juce::String::fromUTF8 (run.output.data(), (int) run.output.size()).trim()) + "\"";
            return h;
        }

    private:
        juce::StringArray command;
        ProgramLimits limits;
        OutputReader reader;
        const char* printed;
    };
} // namespace

OwnReceiverSettings ownReceiverSettings (const SuiteLimits& suiteLimits)
{
    const auto suite = toneLimitsFor (suiteLimits);
    const auto& tone = suite.property (properties::toneMs);
    const auto& pause = suite.property (properties::pauseMs);
    OwnReceiverSettings own { { "suite", tone.decisionBelow(), pause.decisionBelow() }, {} };

    const auto& low = suite.property (properties::offsetLow);
    const auto& high = suite.property (properties::offsetHigh);
    own.limits.frequencyTolerancePct = std::min (low.decisionAbove(), high.decisionAbove());
    own.limits.frequencyToleranceHz = 0.0;
    own.limits.maxTwistDb = suite.property (properties::twist).decisionAbove();
    own.limits.minTwistDb = suite.property (properties::twist).decisionBelow();
    own.limits.minToneLevelDb = suite.property (properties::level).decisionBelow() - telephony::kFullScaleSineDbm0;
    return own;
}

SignalReceiverLimits ownSignalReceiverLimits (const SuiteLimits& suiteLimits, signalling::System system)
{
    SignalReceiverLimits own;
    std::optional<double> twistAccepted, twistRejected;
    for (const auto& p : suiteLimits.properties)
    {
        if (p.system != system)
            continue;
        const auto tones = p.tonesProperty();
        if (tones == properties::level)
            own.minLevelDbm0 = p.decisionBelow();
        else if (tones == properties::toneMs && p.signals != SignalSet::kpAlone)
            own.minToneMs = p.decisionBelow();
        else if (tones == properties::twist && p.rejectAtOrAbove)
        {
            // One limit for every pair: above the widest accept limit, below the narrowest reject limit.
            twistAccepted = std::max (twistAccepted.value_or (p.acceptTo), p.acceptTo);
            twistRejected = std::min (twistRejected.value_or (*p.rejectAtOrAbove), *p.rejectAtOrAbove);
        }
        else if (tones == properties::offsetLow || tones == properties::offsetHigh)
        {
            const auto window = signalling_limits::decisionWindow (system);
            own.frequencyWindow = FrequencyWindow { window.pct, window.hz };
        }
    }
    if (twistAccepted && twistRejected)
        own.maxTwistDb = (*twistAccepted + *twistRejected) / 2.0;
    return own;
}

juce::StringArray splitCommandLine (const juce::String& command)
{
    juce::StringArray words;
    juce::String word;
    auto inWord = false;
    juce::juce_wchar quote = 0;
    for (auto p = command.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && ! p.isEmpty() && (*p == '"' || *p == '\\'))
                word << p.getAndAdvance();
            else
                word << c;
        }
        else if (c == '\'' || c == '"')
            quote = c, inWord = true;
        else if (c == '\\' && ! p.isEmpty())
            word << p.getAndAdvance(), inWord = true;
        else if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (inWord)
                words.add (word);
            word.clear();
            inWord = false;
        }
        else
            word << c, inWord = true;
    }
    if (quote != 0)
        usageError ("--receiver cmd: has an unfinished quote: " + command);
    if (inWord)
        words.add (word);
    return words;
}

std::optional<juce::String> keysIn (std::string_view printed, signalling::System system)
{
    // Built as bytes: a JUCE string grows by copying itself whole, once a key.
    std::string keys;
    for (auto c : printed)
    {
        if (std::string_view (" \t\n\r\f\v,").find (c) != std::string_view::npos)
            continue;
        const auto upper = (char) std::toupper ((unsigned char) signalling::keypadCharacterOf (system, c));
        if (kAllKeys.find (upper) == std::string_view::npos)
            return {};
        keys += upper;
    }
    return juce::String (keys);
}

std::unique_ptr<SuiteReceiver> makeReceiver (const juce::String& spec, const SuiteLimits& limits, const ProgramLimits& program)
{
    if (limits.files == SuiteFiles::callerId && spec.startsWith ("cmd:"))
        return std::make_unique<CommandReceiver> (
            spec.substring (4), program, [] (std::string_view printed, signalling::System)
            { return messagesIn (printed); },
            "messages, one a line");
    if (limits.files == SuiteFiles::callerId && (spec == "own" || spec == "spandsp"))
        return makeCallerIdReceiver (spec, program.cancel);
    if (spec == "own")
        return std::make_unique<OwnReceiver> (limits, program.cancel);
    if (spec == "spandsp")
        return std::make_unique<SpandspReceiver> (limits, program.cancel);
    if (spec.startsWith ("cmd:"))
        return std::make_unique<CommandReceiver> (spec.substring (4), program, keysIn, "keys");
    usageError ("--receiver " + spec + " is not own, spandsp or cmd:COMMAND");
}
} // namespace velatone::render::suite
