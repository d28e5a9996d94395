#include "receivers.h"

#include "dtmf_detector.h"
#include "render_options.h"
#include "telephony/levels.h"
#include "telephony/spandsp_receiver.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velatone::render::suite
{
namespace
{
    constexpr int kCommandTimeoutMs = 60000;

    struct MonoAudio
    {
        std::vector<float> samples;
        double sampleRate = 0.0;
    };

    /** Any file libsndfile reads, its channels mixed to one. */
    std::optional<MonoAudio> readMono (const juce::File& file, juce::String& error)
    {
        SF_INFO info {};
        auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (handle == nullptr)
        {
            error = "cannot read the audio: " + juce::String (sf_strerror (nullptr));
            return {};
        }
        MonoAudio audio;
        audio.sampleRate = info.samplerate;
        std::vector<float> frames ((size_t) std::max (1, info.channels) * 4096);
        for (;;)
        {
            const auto read = sf_readf_float (handle, frames.data(), 4096);
            if (read <= 0)
                break;
            for (sf_count_t i = 0; i < read; ++i)
            {
                auto sum = 0.0f;
                for (int ch = 0; ch < info.channels; ++ch)
                    sum += frames[(size_t) (i * info.channels + ch)];
                audio.samples.push_back (sum / (float) info.channels);
            }
        }
        sf_close (handle);
        return audio;
    }

    class OwnReceiver final : public SuiteReceiver
    {
    public:
        explicit OwnReceiver (const SuiteLimits& suite)
        {
            const auto& tone = suite.property (properties::toneMs);
            const auto& pause = suite.property (properties::pauseMs);
            profile = { "suite", tone.decisionBelow(), pause.decisionBelow() };

            const auto& low = suite.property (properties::offsetLow);
            const auto& high = suite.property (properties::offsetHigh);
            limits.frequencyTolerancePct = std::min (low.decisionAbove(), high.decisionAbove());
            limits.frequencyToleranceHz = 0.0;
            limits.maxTwistDb = suite.property (properties::twist).decisionAbove();
            limits.minTwistDb = suite.property (properties::twist).decisionBelow();
            limits.minToneLevelDb = suite.property (properties::level).decisionBelow() - telephony::kFullScaleSineDbm0;
        }

        juce::String description() const override
        {
            return juce::String::formatted ("the renderer's own receiver (tones of at least %g ms, pauses of at least %g ms, within %g %% of each frequency, "
                                            "twist %+g to %+g dB, each tone at least %.1f dBm0)",
                                            profile.minToneMs, profile.minPauseMs, limits.frequencyTolerancePct, limits.minTwistDb, limits.maxTwistDb,
                                            limits.minToneLevelDb + telephony::kFullScaleSineDbm0);
        }

        Hearing hear (const juce::File& file) const override
        {
            Hearing h;
            if (const auto audio = readMono (file, h.error))
                h.digits = detectDtmf (audio->samples.data(), audio->samples.size(), audio->sampleRate, profile, limits).labels();
            return h;
        }

    private:
        ReceiverProfile profile;
        ReceiverLimits limits;
    };

    class SpandspReceiver final : public SuiteReceiver
    {
    public:
        explicit SpandspReceiver (const SuiteLimits& suite)
        {
            const auto& twist = suite.property (properties::twist);
            // spandsp counts its twist as the row (low) tone over the column tone.
            options.twistDb = (int) std::lround (-twist.decisionBelow());
            options.reverseTwistDb = (int) std::lround (twist.decisionAbove());
            options.thresholdDbm0 = (int) std::lround (suite.property (properties::level).decisionBelow());
        }

        juce::String description() const override
        {
            return juce::String::formatted ("spandsp's receiver (the low tone up to %d dB louder, the high tone up to %d dB louder, each at least %d dBm0)",
                                            options.twistDb, options.reverseTwistDb, options.thresholdDbm0);
        }

        Hearing hear (const juce::File& file) const override
        {
            Hearing h;
            if (const auto audio = readMono (file, h.error))
            {
                if (audio->samples.size() > (size_t) std::numeric_limits<int>::max())
                    h.error = "the file is too long for spandsp's receiver";
                else
                    h.digits = telephony::SpandspDtmfReceiver (options).decode (audio->samples.data(), (int) audio->samples.size(), audio->sampleRate);
            }
            return h;
        }

    private:
        telephony::DtmfReceiverOptions options;
    };

    struct ProgramRun
    {
        juce::String output;
        juce::String error; // why the run failed, when it did
    };

    /** Runs `args` with its standard input empty and its standard output
        caught. JUCE's ChildProcess closes its pipe twice, which in a process
        that runs several at once can close another thread's file; this opens
        every descriptor close-on-exec, so that no other program inherits it. */
    ProgramRun runProgram (const juce::StringArray& args, int timeoutMs)
    {
        ProgramRun run;
        int pipeEnds[2] = { -1, -1 };
        if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        {
            run.error = "no pipe for the command: " + juce::String (std::strerror (errno));
            return run;
        }

        std::vector<std::string> words;
        for (const auto& a : args)
            words.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        pid_t pid = 0;
        const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        close (pipeEnds[1]);
        if (spawned != 0)
        {
            close (pipeEnds[0]);
            run.error = "the command could not be started: " + juce::String (std::strerror (spawned));
            return run;
        }

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        std::string printed;
        auto timedOut = false;
        for (;;)
        {
            const auto left = (int) (deadline - juce::Time::getMillisecondCounter());
            if (left <= 0 || left > timeoutMs)
            {
                timedOut = true;
                break;
            }
            pollfd readable { pipeEnds[0], POLLIN, 0 };
            const auto ready = poll (&readable, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char buffer[4096];
            const auto n = read (pipeEnds[0], buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            printed.append (buffer, (size_t) n);
        }
        close (pipeEnds[0]);
        if (timedOut)
            kill (pid, SIGKILL);

        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (timedOut)
            run.error = "the command did not finish within " + juce::String (timeoutMs / 1000) + " s";
        else if (WIFSIGNALED (status))
            run.error = "the command was ended by signal " + juce::String (WTERMSIG (status));
        else if (WEXITSTATUS (status) != 0)
            run.error = "the command ended with status " + juce::String (WEXITSTATUS (status));
        run.output = juce::String::fromUTF8 (printed.data(), (int) printed.size());
        return run;
    }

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

    class CommandReceiver final : public SuiteReceiver
    {
    public:
        explicit CommandReceiver (const juce::String& commandLine)
            : command (splitCommandLine (commandLine))
        {
            if (command.isEmpty())
                throw RenderError (exitUsage, "--receiver cmd: needs a command, for example cmd:./my-receiver");
            if (! canRun (command[0]))
                throw RenderError (exitUsage, "--receiver cmd: cannot find the program " + command[0]);
        }

        juce::String description() const override { return "the command " + command.joinIntoString (" ") + " FILE"; }

        Hearing hear (const juce::File& file) const override
        {
            auto args = command;
            args.add (file.getFullPathName());

            Hearing h;
            const auto run = runProgram (args, kCommandTimeoutMs);
            if (run.error.isNotEmpty())
                h.error = run.error;
            else if (const auto keys = keysIn (run.output))
                h.digits = *keys;
            else
                h.error = "the command printed something other than keys: \"" + run.output.trim().substring (0, 60) + "\"";
            return h;
        }

    private:
        juce::StringArray command;
    };
} // namespace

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
        throw RenderError (exitUsage, "--receiver cmd: has an unfinished quote: " + command);
    if (inWord)
        words.add (word);
    return words;
}

std::optional<juce::String> keysIn (const juce::String& printed)
{
    juce::String keys;
    for (auto c : printed)
    {
        if (juce::CharacterFunctions::isWhitespace (c) || c == ',')
            continue;
        const auto upper = juce::CharacterFunctions::toUpperCase (c);
        if (! juce::String ("0123456789ABCD*#").containsChar (upper))
            return {};
        keys << upper;
    }
    return keys;
}

std::unique_ptr<SuiteReceiver> makeReceiver (const juce::String& spec, const SuiteLimits& limits)
{
    if (spec == "own")
        return std::make_unique<OwnReceiver> (limits);
    if (spec == "spandsp")
        return std::make_unique<SpandspReceiver> (limits);
    if (spec.startsWith ("cmd:"))
        return std::make_unique<CommandReceiver> (spec.substring (4));
    throw RenderError (exitUsage, "--receiver " + spec + " is not own, spandsp or cmd:COMMAND");
}
} // namespace velatone::render::suite
