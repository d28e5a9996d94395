// The line's codec through the whole processor: keys still decode after it, it
// delays the sound by exactly the latency the host is told, the same whatever
// the block sizes, and the host hears of a new latency only when the choice
// changes.

#include "dsp/codec_stage.h"
#include "support/signal.h"
#include "support/tone_test.h"
#include "telephony/spandsp_receiver.h"

#include <cmath>

namespace velatone::test
{
namespace
{
    using telephony::Codec;

    // Velocity 56 puts each of a key's tones at -10 dBm0: 0.4961 x 56/127 of
    // full scale, and a full-scale sine is +3.14 dBm0.
    constexpr juce::uint8 kMinus10Dbm0 = 56;
    constexpr const char* kKeys = "159D";

    /** The keys of kKeys, 100 ms each with 100 ms between them, from 50 ms on. */
    std::vector<TimedMidi> keyPresses (double rate)
    {
        std::vector<TimedMidi> events;
        const auto ms = [rate] (double t)
        { return (juce::int64) std::llround (t * 0.001 * rate); };
        for (int i = 0; i < 4; ++i)
        {
            const auto key = juce::String ("123A456B789C*0#D").indexOfChar (kKeys[i]);
            events.push_back ({ ms (50.0 + 200.0 * i), noteOn (60 + key, kMinus10Dbm0) });
            events.push_back ({ ms (150.0 + 200.0 * i), noteOff (60 + key) });
        }
        return events;
    }

    class LineCodecTest : public ToneTest
    {
    protected:
        /** `ms` of the keys through `codec` in blocks of `size`, prepared for
            `announced` (at most 512); the mono mix. The capture starts the same
            number of samples after the preparation whatever the sizes. */
        std::vector<float> playKeys (Codec codec, double rate, int size, int announced, double ms = 900.0)
        {
            setPlainValue ("lineCodec", (float) (int) codec);
            start (rate, announced);
            run (kSettle - announced - samples (30.0));
            blockSize = size;
            buffer.setSize (2, size);
            std::vector<float> mono;
            run (samples (ms), keyPresses (rate)).appendMono (mono);
            return mono;
        }

        std::vector<float> playKeys (Codec codec, double rate) { return playKeys (codec, rate, 480, 480); }

        static constexpr int kSettle = 4096; // samples from the preparation to the capture
    };

    struct CodecAtRate
    {
        Codec codec;
        double rate;
    };

    class LineCodecAtRate : public LineCodecTest
        , public ::testing::WithParamInterface<CodecAtRate>
    {
    };

    TEST_P (LineCodecAtRate, KeysStillDecodeAndArriveLateByTheReportedLatency)
    {
        const auto [codec, rate] = GetParam();
        const auto clean = playKeys (Codec::none, rate);
        EXPECT_EQ (processor->getLatencySamples(), 0);

        const auto coded = playKeys (codec, rate);
        const auto latency = processor->getLatencySamples();
        EXPECT_EQ (latency, dsp::CodecStage::latencySamples (codec, rate));
        EXPECT_GT (latency, 0);

        EXPECT_EQ (telephony::SpandspDtmfReceiver().decode (coded.data(), (int) coded.size(), rate), kKeys);
        // GSM moves the phase of what it codes a little: its delay shows only to within a sample at 8 kHz.
        const auto tolerance = codec == Codec::gsm ? rate / telephony::kLineSampleRate : 0.5;
        EXPECT_NEAR (delayOf (clean, coded, 2 * latency), latency, tolerance);
    }

    INSTANTIATE_TEST_SUITE_P (EveryCodec, LineCodecAtRate,
                              ::testing::Values (CodecAtRate { Codec::pcmu, 44100.0 }, CodecAtRate { Codec::pcma, 48000.0 },
                                                 CodecAtRate { Codec::g726_32, 96000.0 }, CodecAtRate { Codec::gsm, 44100.0 },
                                                 CodecAtRate { Codec::gsm, 48000.0 }, CodecAtRate { Codec::gsm, 96000.0 },
                                                 CodecAtRate { Codec::pcmu, 96000.0 }, CodecAtRate { Codec::g726_32, 44100.0 }));

    TEST_F (LineCodecTest, SoundsTheSameWhateverTheBlockSizes)
    {
        // Long enough for the first key and the start of its release.
        constexpr double kMs = 170.0;
        const auto reference = playKeys (Codec::gsm, 48000.0, 512, 512, kMs);
        EXPECT_EQ (playKeys (Codec::gsm, 48000.0, 1, 512, kMs), reference);
        EXPECT_EQ (playKeys (Codec::gsm, 48000.0, 17, 512, kMs), reference);
        EXPECT_EQ (playKeys (Codec::gsm, 48000.0, 1024, 256, kMs), reference) << "blocks larger than announced";
    }

    TEST_F (LineCodecTest, TellsTheHostOfANewLatencyOnlyWhenTheChoiceChanges)
    {
        struct LatencyListener : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes += details.latencyChanged ? 1 : 0; }
            int changes = 0;
        } host;

        start (48000.0, 480);
        processor->addListener (&host);
        for (const auto codec : { Codec::pcmu, Codec::pcmu, Codec::gsm, Codec::none })
        {
            setPlainValue ("lineCodec", (float) (int) codec);
            run (samples (50.0));
            dispatchMessages();
            EXPECT_EQ (processor->getLatencySamples(), dsp::CodecStage::latencySamples (codec, 48000.0));
        }
        processor->removeListener (&host);
        EXPECT_EQ (host.changes, 3) << "mu-law, GSM, off: the repeated choice changes nothing";
    }
} // namespace
} // namespace velatone::test
