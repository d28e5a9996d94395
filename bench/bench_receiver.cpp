// The renderer's own DTMF receiver against spandsp's, both decoding the same
// 8 kHz audio in the same run: speech and hold music from Debian's packaged
// telephone sounds (scripts/install-deps.sh installs them), where a receiver
// should hear nothing, and keys pressed back to back. `receiver_ratio` is the
// own receiver's time over spandsp's; `realtime_factor` is seconds of audio
// the own receiver decodes per second.

#include "dtmf_detector.h"
#include "telephony/levels.h"
#include "telephony/spandsp_receiver.h"
#include "telephony/speech_level.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
constexpr double kRate = 8000.0;

// The talk-off tests' level: each recording scaled to this mean active level.
constexpr double kSpeechDbm0 = -15.0;
// One recording in this many, spread over every language and the music: enough
// to hold every kind of sound, few enough to load in a moment.
constexpr size_t kEveryNthRecording = 5;

const juce::StringArray kRecordingFolders { "/usr/share/asterisk/sounds/en_US_f_Allison", "/usr/share/asterisk/sounds/es_MX_f_Allison",
                                            "/usr/share/asterisk/sounds/fr_CA_f_June", "/usr/share/asterisk/sounds/it_IT_m_Carlo",
                                            "/usr/share/asterisk/sounds/ru_RU_f_IvrvoiceRU", "/usr/share/asterisk/moh" };

using Clips = std::vector<std::vector<float>>;

double secondsOf (const Clips& clips)
{
    double samples = 0.0;
    for (const auto& c : clips)
        samples += (double) c.size();
    return samples / kRate;
}

/** Every kEveryNthRecording-th 8 kHz recording in the packages, at kSpeechDbm0; empty when none is installed. */
const Clips& speechAndMusic()
{
    static const Clips clips = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        Clips loaded;
        for (const auto& folder : kRecordingFolders)
        {
            std::vector<juce::String> paths;
            for (const auto& f : juce::File (folder).findChildFiles (juce::File::findFiles, true, "*.wav"))
                paths.push_back (f.getFullPathName());
            std::sort (paths.begin(), paths.end()); // the same recordings in every run
            for (size_t i = 0; i < paths.size(); i += kEveryNthRecording)
            {
                const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (paths[i])));
                if (reader == nullptr || std::abs (reader->sampleRate - kRate) > 0.5 || reader->lengthInSamples <= 0)
                    continue;
                juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
                reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
                std::vector<float> clip (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
                const auto level = velatone::telephony::measureSpeechLevel (clip, kRate);
                if (! level)
                    continue;
                const auto gain = (float) juce::Decibels::decibelsToGain (kSpeechDbm0 - level->activeDbm0);
                for (auto& s : clip)
                    s = std::clamp (s * gain, -1.0f, 1.0f);
                loaded.push_back (std::move (clip));
            }
        }
        return loaded;
    }();
    return clips;
}

/** The sixteen keys over and over for a minute, each tone at -10 dBm0, on a
    line with white noise 30 dB under the tones. */
Clips keysBackToBack (double toneMs, double pauseMs)
{
    constexpr double kSeconds = 60.0;
    const auto amplitude = velatone::telephony::dbm0ToPeak (-10.0);
    std::mt19937 generator (1);
    std::normal_distribution<float> noise (0.0f, (float) (amplitude * std::pow (10.0, -30.0 / 20.0)));

    std::vector<float> line;
    const auto toneSamples = (size_t) std::lround (toneMs * 0.001 * kRate), pauseSamples = (size_t) std::lround (pauseMs * 0.001 * kRate);
    for (size_t key = 0; (double) line.size() < kSeconds * kRate; key = (key + 1) % 16)
    {
        const auto low = velatone::render::dtmf_standard::kLowHz[key / 4], high = velatone::render::dtmf_standard::kHighHz[key % 4];
        for (size_t i = 0; i < toneSamples; ++i)
        {
            const auto t = (double) i / kRate;
            line.push_back ((float) (amplitude * (std::sin (2.0 * std::numbers::pi * low * t) + std::sin (2.0 * std::numbers::pi * high * t))));
        }
        line.insert (line.end(), pauseSamples, 0.0f);
    }
    for (auto& s : line)
        s += noise (generator);
    return { line };
}

/** Each receiver over every clip, the two taking turns at going first. */
void decodeWithBoth (benchmark::State& state, const Clips& clips)
{
    const velatone::telephony::SpandspDtmfReceiver spandsp;
    const auto& profile = velatone::render::kReceiverProfiles[0];
    size_t keys = 0;

    using Clock = std::chrono::steady_clock;
    const auto timed = [] (auto&& decode)
    {
        const auto start = Clock::now();
        decode();
        return std::chrono::duration<double> (Clock::now() - start).count();
    };
    const auto own = [&]
    {
        for (const auto& c : clips)
            keys += velatone::render::detectDtmf (c.data(), c.size(), kRate, profile).digits.size();
    };
    const auto theirs = [&]
    {
        for (const auto& c : clips)
            benchmark::DoNotOptimize (spandsp.decode (c.data(), (int) c.size(), kRate));
    };

    auto ownSeconds = 0.0, spandspSeconds = 0.0;
    auto ownFirst = true;
    for (auto _ : state)
    {
        const auto first = ownFirst ? timed (own) : timed (theirs);
        const auto second = ownFirst ? timed (theirs) : timed (own);
        const auto ownTime = ownFirst ? first : second;
        state.SetIterationTime (ownTime);
        ownSeconds += ownTime;
        spandspSeconds += ownFirst ? second : first;
        ownFirst = ! ownFirst;
    }
    const auto audioSeconds = secondsOf (clips) * (double) state.iterations();
    state.counters["receiver_ratio"] = ownSeconds / spandspSeconds;
    state.counters["realtime_factor"] = audioSeconds / ownSeconds;
    state.counters["spandsp_realtime_factor"] = audioSeconds / spandspSeconds;
    state.counters["own_keys_per_pass"] = (double) keys / (double) state.iterations();
    state.counters["audio_seconds"] = secondsOf (clips);
}

void BM_ReceiverOnSpeechAndMusic (benchmark::State& state)
{
    const auto& clips = speechAndMusic();
    if (clips.empty())
    {
        state.SkipWithError ("no 8 kHz recordings under /usr/share/asterisk: install asterisk-core-sounds-*-wav and asterisk-moh-opsound-wav");
        return;
    }
    decodeWithBoth (state, clips);
}

/** Argument: the tone length, which is also the pause's, in ms. */
void BM_ReceiverOnKeysBackToBack (benchmark::State& state)
{
    const auto ms = (double) state.range (0);
    decodeWithBoth (state, keysBackToBack (ms, ms));
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wc2y-extensions")
BENCHMARK (BM_ReceiverOnSpeechAndMusic)->UseManualTime()->Unit (benchmark::kMillisecond);
// Tones and pauses a little over the 40 ms a receiver must part, and the usual 100 ms.
BENCHMARK (BM_ReceiverOnKeysBackToBack)->Arg (50)->Arg (100)->ArgName ("ms")->UseManualTime()->Unit (benchmark::kMillisecond);
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
