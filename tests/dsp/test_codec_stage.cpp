// The codec stage alone: a delay of exactly what it reports, whatever the rate,
// the codec and the block sizes; silence stays silent and bad samples stay out.

#include "dsp/codec_stage.h"
#include "support/realtime_guard.h"
#include "support/signal.h"
#include "telephony/codec_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velatone::test
{
namespace
{
    using telephony::Codec;

    constexpr std::array<Codec, 4> kCodecs { Codec::pcmu, Codec::pcma, Codec::g726_32, Codec::gsm };

    /** Runs `input` (on both channels) through a fresh stage in blocks of `blockSize`; returns the first channel. */
    std::vector<float> runStage (Codec codec, double rate, const std::vector<float>& input, int blockSize)
    {
        dsp::CodecStage stage;
        stage.prepare (rate, 2);
        stage.setCodec (codec);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> out;
        for (size_t offset = 0; offset < input.size(); offset += (size_t) blockSize)
        {
            const auto n = (int) std::min ((size_t) blockSize, input.size() - offset);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + offset, n);
            juce::dsp::AudioBlock<float> audio (block);
            stage.process (audio.getSubBlock (0, (size_t) n));
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        }
        return out;
    }

    /** Bursts of noise 10 ms long, four a second. */
    std::vector<float> bursts (double rate, double seconds)
    {
        juce::Random random (7);
        std::vector<float> s ((size_t) (rate * seconds), 0.0f);
        for (size_t start = (size_t) (0.05 * rate); start + (size_t) (0.01 * rate) < s.size(); start += (size_t) (0.25 * rate))
            for (int i = 0; i < (int) (0.01 * rate); ++i)
                s[start + (size_t) i] = 0.3f * (random.nextFloat() * 2.0f - 1.0f) * std::sin (juce::MathConstants<float>::pi * (float) i / (float) (0.01 * rate));
        return s;
    }

    class CodecStageAtRate : public ::testing::TestWithParam<double>
    {
    };

    TEST_P (CodecStageAtRate, DelaysByExactlyTheLatencyItReports)
    {
        const auto rate = GetParam();
        // Clicks of noise, whose shape a codec keeps well enough to be found again.
        const auto signal = bursts (rate, 1.0);
        for (const auto codec : kCodecs)
        {
            SCOPED_TRACE (std::string (telephony::codecName (codec)));
            const auto latency = dsp::CodecStage::latencySamples (codec, rate);
            const auto out = runStage (codec, rate, signal, 512);
            // GSM's coding shifts the phase of what it codes a little, so its
            // frame delay, which is exact, is only found to within a sample at 8 kHz.
            const auto tolerance = codec == Codec::gsm ? rate / telephony::kLineSampleRate : 0.5;
            EXPECT_NEAR (delayOf (signal, out, 2 * latency + 64), latency, tolerance);
        }
    }

    TEST_P (CodecStageAtRate, GivesTheSameOutputForEveryBlockSize)
    {
        const auto rate = GetParam();
        const auto signal = bursts (rate, 0.5);
        for (const auto codec : kCodecs)
        {
            SCOPED_TRACE (std::string (telephony::codecName (codec)));
            const auto reference = runStage (codec, rate, signal, 512);
            for (const auto blockSize : { 1, 17, 4096 })
                EXPECT_EQ (runStage (codec, rate, signal, blockSize), reference) << "blocks of " << blockSize;
        }
    }

    // 44101 Hz makes no fraction over 8 kHz that the kernels' tables can step
    // through exactly, so they step through the nearest that fits.
    INSTANTIATE_TEST_SUITE_P (Rates, CodecStageAtRate, ::testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 44101.0));

    TEST (CodecStage, KeepsSilenceQuietAndBadSamplesOut)
    {
        for (const auto rate : { 8000.0, 48000.0, 192000.0 })
        {
            for (const auto codec : kCodecs)
            {
                SCOPED_TRACE (std::string (telephony::codecName (codec)) + " at " + std::to_string (rate));
                std::vector<float> silence ((size_t) (0.3 * rate), 0.0f);
                for (const auto sample : runStage (codec, rate, silence, 256))
                    EXPECT_LT (std::abs (sample), 1.0e-3f);

                auto broken = bursts (rate, 0.3);
                for (size_t i = 100; i < broken.size(); i += 997)
                    broken[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
                for (const auto sample : runStage (codec, rate, broken, 256))
                    ASSERT_TRUE (std::isfinite (sample));
            }
        }
    }

    TEST (CodecStage, SwitchingAndProcessingAllocateNothing)
    {
        dsp::CodecStage stage;
        stage.prepare (44100.0, 2);
        juce::AudioBuffer<float> block (2, 441);
        block.clear();
        AllocationGuard guard;
        for (const auto codec : { Codec::gsm, Codec::pcmu, Codec::none, Codec::g726_32, Codec::pcma })
        {
            stage.setCodec (codec);
            for (int i = 0; i < 20; ++i)
                stage.process (juce::dsp::AudioBlock<float> (block));
        }
        EXPECT_EQ (guard.allocations(), 0u);
    }
} // namespace
} // namespace velatone::test
