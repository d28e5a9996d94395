// The active speech level, as talk-off tests state their levels: a signal's
// pauses do not count, and a recording scaled by a gain measures that much
// louder or quieter.

#include "telephony/levels.h"
#include "telephony/speech_level.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace velatone::telephony
{
namespace
{
    constexpr double kRate = 8000.0;

    /** `seconds` of a 1 kHz sine at `dbm0`, or of silence for nullopt. */
    void append (std::vector<float>& out, double seconds, std::optional<double> dbm0)
    {
        const auto peak = dbm0 ? telephony::dbm0ToPeak (*dbm0) : 0.0;
        for (int i = 0; i < (int) (seconds * kRate); ++i)
            out.push_back ((float) (peak * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) out.size() / kRate)));
    }
} // namespace

TEST (SpeechLevel, PausesDoNotCountAndTheActiveLevelFollowsTheGain)
{
    // A tone with no pause is active throughout, at its own level.
    std::vector<float> steady;
    append (steady, 4.0, -20.0);
    const auto level = measureSpeechLevel (steady, kRate);
    ASSERT_TRUE (level);
    EXPECT_NEAR (level->activeDbm0, -20.0, 0.1);
    EXPECT_NEAR (level->activityFactor, 1.0, 0.01);

    // Half of it silence: the active level is the bursts', and each burst's
    // activity runs on for P.56's 0.2 s of hangover after its envelope (two
    // smoothings of 30 ms) has fallen under the threshold 15.9 dB below the
    // active level, which takes it about 3 time constants, 90 ms: 1.29 s active
    // in every 2 s.
    std::vector<float> bursts;
    for (int i = 0; i < 4; ++i)
    {
        append (bursts, 1.0, -20.0);
        append (bursts, 1.0, std::nullopt);
    }
    const auto burstLevel = measureSpeechLevel (bursts, kRate);
    ASSERT_TRUE (burstLevel);
    EXPECT_NEAR (burstLevel->activeDbm0, -20.0 + 10.0 * std::log10 (1.0 / 1.29), 0.1);
    EXPECT_NEAR (burstLevel->activityFactor, 1.29 / 2.0, 0.02);

    // Silence has no active level.
    EXPECT_FALSE (measureSpeechLevel (std::vector<float> (8000, 0.0f), kRate));
}

TEST (SpeechLevel, ARecordedPromptMeasuresItsGainToATenthOfADecibel)
{
    // A telephone prompt from Debian's packaged sounds (scripts/install-deps.sh installs them).
    const juce::File prompt ("/usr/share/asterisk/sounds/en_US_f_Allison/vm-intro.wav");
    ASSERT_TRUE (prompt.existsAsFile()) << "install asterisk-core-sounds-en-wav";
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (prompt));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    const std::span<const float> speech (audio.getReadPointer (0), (size_t) audio.getNumSamples());

    const auto level = measureSpeechLevel (speech, reader->sampleRate);
    ASSERT_TRUE (level);
    EXPECT_GT (level->activityFactor, 0.3); // a prompt has pauses between its words...
    EXPECT_LT (level->activityFactor, 1.0); // ...that do not count
    for (const double gainDb : { -20.0, -6.0, 6.0 })
    {
        std::vector<float> scaled (speech.begin(), speech.end());
        for (auto& s : scaled)
            s *= (float) juce::Decibels::decibelsToGain (gainDb);
        const auto scaledLevel = measureSpeechLevel (scaled, reader->sampleRate);
        ASSERT_TRUE (scaledLevel);
        EXPECT_NEAR (scaledLevel->activeDbm0, level->activeDbm0 + gainDb, 0.1) << gainDb << " dB";
    }
}
} // namespace velatone::telephony
