// velatone-render's audio files in every encoding, WAV and headerless, as a
// telephone server or an audio editor reads them back; the telephone defaults;
// and the receiver's twist limits.

#include "dtmf_detector.h"
#include "render_app.h"
#include "render_test_support.h"

#include <sndfile.h>

#include <sstream>

namespace velatone::test
{
namespace
{
    constexpr int kDigitsDiffer = 5; // the exit status of a failed --verify

    // Four keys of 100 ms, each followed by 53 ms: 612 ms, which is no whole
    // number of GSM frames at 8000 Hz (4896 samples; frames of 160, blocks of 320).
    // GSM 06.10 moves each tone's level by a dB or two, and by up to 4 dB in
    // tones of 70 ms, where the receiver measures fewer frames.
    const juce::StringArray kNumber { "-n", "159#", "--tone-ms", "100", "--gap-ms", "53" };
    constexpr double kNumberSeconds = 0.612;

    /** An audio file as libsndfile reads it, the samples interleaved. */
    struct SoundFile
    {
        SF_INFO info {};
        std::vector<float> samples;

        std::vector<float> mono() const
        {
            std::vector<float> mix ((size_t) info.frames, 0.0f);
            for (size_t i = 0; i < mix.size(); ++i)
                for (size_t ch = 0; ch < (size_t) info.channels; ++ch)
                    mix[i] += samples[i * (size_t) info.channels + ch] / (float) info.channels;
            return mix;
        }
    };

    /** Reads `file`; a headerless file needs its format, rate and channels in `info`. */
    std::optional<SoundFile> readSoundFile (const juce::File& file, SF_INFO info = {})
    {
        SoundFile result;
        result.info = info;
        auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &result.info);
        if (handle == nullptr)
            return std::nullopt;
        result.samples.resize ((size_t) (result.info.frames * result.info.channels));
        const auto read = sf_readf_float (handle, result.samples.data(), result.info.frames);
        sf_close (handle);
        if (read != result.info.frames)
            return std::nullopt;
        return result;
    }

    std::string decode (const std::vector<float>& mono, double sampleRate)
    {
        return render::detectDtmf (mono.data(), mono.size(), sampleRate, render::kReceiverProfiles[0]).labels();
    }

    struct FormatCase
    {
        const char* name;
        const char* fileName;
        juce::StringArray args;
        int sndfileFormat; // as libsndfile reports a WAV file, or as a headerless one is opened
        int sampleRate, channels;
        int codedFrameSamples = 1; // GSM pads the audio to whole frames of this many samples
        int juceBits = 0;          // what JUCE's WAV reader reports, 0 when it does not read the file
    };

    void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

    class RenderFormats : public RenderFolderTest
        , public ::testing::WithParamInterface<FormatCase>
    {
    };

    TEST_P (RenderFormats, FileReadsBackWithItsFormatAndDigits)
    {
        const auto& c = GetParam();
        const auto file = folder.getChildFile (c.fileName);
        auto args = kNumber;
        args.addArray ({ "--seed", "2", "-o", file.getFullPathName() });
        args.addArray (c.args);
        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto raw = (c.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
        SF_INFO rawInfo {};
        if (raw)
            rawInfo = { 0, c.sampleRate, c.channels, c.sndfileFormat, 0, 0 };
        const auto read = readSoundFile (file, rawInfo);
        ASSERT_TRUE (read.has_value()) << sf_strerror (nullptr);

        EXPECT_EQ (read->info.format, c.sndfileFormat);
        EXPECT_EQ (read->info.samplerate, c.sampleRate);
        EXPECT_EQ (read->info.channels, c.channels);
        const auto expectedFrames = (sf_count_t) std::lround (kNumberSeconds * c.sampleRate);
        const auto codedFrames = (expectedFrames + c.codedFrameSamples - 1) / c.codedFrameSamples * c.codedFrameSamples;
        EXPECT_GE (read->info.frames, expectedFrames);
        EXPECT_LE (read->info.frames, codedFrames);
        if (raw)
        {
            // Nothing but samples: a header would read as noise before the first key.
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            EXPECT_FALSE (bytes.toString().startsWith ("RIFF"));
        }

        EXPECT_EQ (decode (read->mono(), c.sampleRate), "159#");

        if (c.juceBits == 0)
            return;
        const auto wav = readWav (file);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->bitsPerSample, c.juceBits);
        EXPECT_EQ (wav->isFloatingPoint, c.juceBits == 32);
        ASSERT_EQ (wav->audio.getNumSamples(), read->info.frames);
        ASSERT_EQ (wav->numChannels, c.channels);
        for (int i = 0; i < wav->audio.getNumSamples(); ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR (wav->audio.getSample (ch, i), read->samples[(size_t) (i * c.channels + ch)], 1.0e-6f) << "sample " << i;
    }

    // JUCE's WAV reader knows PCM and floating point only, not mu-law, A-law or GSM in WAV.
    INSTANTIATE_TEST_SUITE_P (
        Encodings, RenderFormats,
        ::testing::Values (
            FormatCase { "pcm16", "a.wav", { "--encoding", "pcm16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 1, 16 },
            FormatCase { "pcm24Mono44100", "a.wav", { "--encoding", "pcm24", "--sample-rate", "44100", "--channels", "1" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1, 1, 24 },
            FormatCase { "float", "a.wav", { "--encoding", "float" }, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 1, 32 },
            FormatCase { "bitsAgreeingWithEncoding", "a.wav", { "--bits", "24", "--encoding", "pcm24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 1, 24 },
            FormatCase { "ulawWav", "a.wav", { "--encoding", "ulaw" }, SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1 },
            FormatCase { "alawWavStereo16k", "a.wav", { "--encoding", "alaw", "--sample-rate", "16000", "--channels", "2" }, SF_FORMAT_WAV | SF_FORMAT_ALAW, 16000, 2 },
            FormatCase { "gsmWav", "a.wav", { "--encoding", "gsm" }, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 320 },
            FormatCase { "rawUlaw", "a.ulaw", {}, SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000, 1 },
            FormatCase { "rawAlaw", "a.alaw", {}, SF_FORMAT_RAW | SF_FORMAT_ALAW, 8000, 1 },
            FormatCase { "rawSignedLinear", "a.sln", {}, SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 8000, 1 },
            FormatCase { "rawGsm", "a.gsm", {}, SF_FORMAT_RAW | SF_FORMAT_GSM610, 8000, 1, 160 },
            FormatCase { "rawGsmExplicitRate", "a.gsm", { "--sample-rate", "8000", "--channels", "1" }, SF_FORMAT_RAW | SF_FORMAT_GSM610, 8000, 1, 160 },
            FormatCase { "formatRawOverridesWav", "a.wav", { "--format", "raw", "--encoding", "alaw" }, SF_FORMAT_RAW | SF_FORMAT_ALAW, 8000, 1 },
            FormatCase { "formatWavOverridesUlaw", "a.ulaw", { "--format", "wav" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 1, 16 },
            // The name's coding still holds when --format raw only restates the container.
            FormatCase { "formatRawKeepsTheNamesCoding", "a.ulaw", { "--format", "raw" }, SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000, 1 }),
        [] (const ::testing::TestParamInfo<FormatCase>& row)
        { return std::string (row.param.name); });

    /** `block` written by JUCE's WAV writer and read back by its reader. */
    juce::AudioBuffer<float> throughJuceWav (const juce::AudioBuffer<float>& block, double sampleRate, int bits)
    {
        juce::MemoryBlock data;
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::MemoryOutputStream (data, false), sampleRate, (unsigned int) block.getNumChannels(), bits, {}, 0));
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
        juce::AudioBuffer<float> out ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&out, 0, out.getNumSamples(), 0, true, true);
        return out;
    }

    TEST_F (RenderFolderTest, PcmFilesHoldTheSamplesJucesWriterWrote)
    {
        // Loud enough to clip, so that the rounding and the clipping are both seen.
        const juce::StringArray sound { "-n", "5#0", "--set", "outputGain=2", "--set", "saturationAmount=0.5", "--seed", "4" };
        auto render = [&] (const char* name, const char* bits)
        {
            auto args = sound;
            args.addArray ({ "--bits", bits, "-o", path (name) });
            const auto run = runRender (args);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            return readWav (folder.getChildFile (name));
        };
        const auto floats = render ("f.wav", "32");
        ASSERT_TRUE (floats.has_value());

        for (const auto* bits : { "16", "24" })
        {
            const auto written = render ("p.wav", bits);
            ASSERT_TRUE (written.has_value());
            const auto expected = throughJuceWav (floats->audio, floats->sampleRate, juce::String (bits).getIntValue());
            ASSERT_EQ (written->audio.getNumSamples(), expected.getNumSamples());
            auto clipped = 0;
            for (int ch = 0; ch < expected.getNumChannels(); ++ch)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                {
                    ASSERT_EQ (written->audio.getSample (ch, i), expected.getSample (ch, i)) << bits << " bits, channel " << ch << ", sample " << i;
                    clipped += std::abs (floats->audio.getSample (ch, i)) >= 1.0f ? 1 : 0;
                }
            EXPECT_GT (clipped, 0);
        }
    }

    TEST_F (RenderFolderTest, TelephoneFileDefaultsTo8kMonoAndSaysSo)
    {
        const auto file = folder.getChildFile ("prompt.ulaw");
        std::ostringstream out, err;
        const auto status = render::runRenderer ({ "-n", "5", "-o", file.getFullPathName() }, out, err);
        ASSERT_EQ (status, 0) << err.str();

        const auto notice = err.str();
        EXPECT_NE (notice.find ("8000 Hz mono"), std::string::npos) << notice;
        EXPECT_EQ (std::count (notice.begin(), notice.end(), '\n'), 1) << notice;
        EXPECT_EQ (out.str(), "");
        // One key of 100 ms and its 100 ms gap, one byte a sample.
        EXPECT_EQ (file.getSize(), 1600);

        // Asking for both leaves nothing to say.
        std::ostringstream out2, err2;
        ASSERT_EQ (render::runRenderer ({ "-n", "5", "-o", file.getFullPathName(), "--sample-rate", "8000", "--channels", "1" }, out2, err2), 0);
        EXPECT_EQ (err2.str(), "");
    }

    struct TwistCase
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
    };

    void PrintTo (const TwistCase& c, std::ostream* os) { *os << c.name; }

    class RenderTwistLimits : public ::testing::TestWithParam<TwistCase>
    {
    };

    TEST_P (RenderTwistLimits, DecideTheVerdict)
    {
        auto args = GetParam().args;
        args.addArray ({ "-n", "159#", "--verify" });
        const auto run = runRender (args);

        EXPECT_EQ (run.exitCode, GetParam().exitCode) << run.output;
        EXPECT_EQ (run.output.contains ("rejected: 1 at"), GetParam().exitCode == kDigitsDiffer) << run.output;
        if (GetParam().exitCode == kDigitsDiffer)
            EXPECT_TRUE (run.output.contains ("twist")) << run.output;
    }

    // The phone line's band-pass lifts the high tones by 4 to 6 dB; a band-pass at
    // 500 Hz lowers them by 4.5 to 5.5 dB. Each passes with a wide limit on its own
    // side whatever the other side's, and fails with a narrow one.
    const juce::StringArray kHighTonesLouder { "--program", "Phone Line" };
    const juce::StringArray kLowTonesLouder { "--set", "phoneFilterOn=on", "--set", "phoneFilterBPFreq=500" };

    juce::StringArray with (juce::StringArray a, const juce::StringArray& b)
    {
        a.addArray (b);
        return a;
    }

    INSTANTIATE_TEST_SUITE_P (
        Receiver, RenderTwistLimits,
        ::testing::Values (TwistCase { "highWide", with (kHighTonesLouder, { "--max-twist-high", "7", "--max-twist-low", "0" }), 0 },
                           TwistCase { "highNarrow", with (kHighTonesLouder, { "--max-twist-high", "3" }), kDigitsDiffer },
                           TwistCase { "lowDefault", kLowTonesLouder, kDigitsDiffer },
                           TwistCase { "lowWide", with (kLowTonesLouder, { "--max-twist-low", "7", "--max-twist-high", "0" }), 0 },
                           TwistCase { "lowNarrow", with (kLowTonesLouder, { "--max-twist-low", "3", "--max-twist-high", "20" }), kDigitsDiffer }),
        [] (const ::testing::TestParamInfo<TwistCase>& row)
        { return std::string (row.param.name); });
} // namespace
} // namespace velatone::test
