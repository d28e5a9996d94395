#include "dsp/line_chain.h"
#include "support/realtime_guard.h"
#include "support/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>

namespace velatone::test
{
namespace
{
    constexpr double kRate = 48000.0;

    juce::AudioBuffer<float> constantBlock (float left, float right, int numSamples = 256)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), right, numSamples);
        return b;
    }

    float dequantised (float x, int bits)
    {
        const auto step = 2.0f / (std::exp2 ((float) bits) - 1.0f);
        return std::round ((juce::jlimit (-1.0f, 1.0f, x) + 1.0f) / step) * step - 1.0f;
    }

    // The whole line, prepared for blocks of 512 at 48 kHz. Glides set with
    // jumpTo start at their values, with no ramp.
    class LineChainTest : public ::testing::Test
    {
    protected:
        void SetUp() override { chain.prepare ({ kRate, 512, 2 }, {}); }

        static constexpr size_t glide (std::string_view paramId) { return dsp::LineChain::glideIndex (paramId); }

        dsp::LineChain::GlideValues at (float gain, float widthPct = 100.0f) const
        {
            auto values = dsp::LineChain::kDefaultGlides;
            values[glide (params::outputGain)] = gain;
            values[glide (params::stereoWidthPct)] = widthPct;
            return values;
        }

        juce::Random random { 1 };
        dsp::LineChain chain { random };
        dsp::LineChain::Settings settings;
    };
} // namespace

// Default settings: the block leaves quantised to 16 bits and scaled by 0.8.
TEST_F (LineChainTest, DefaultsQuantiseTo16BitsAndScaleByTheOutputGain)
{
    juce::AudioBuffer<float> b (2, 480);
    fillSine (b, 1000.0, kRate, 0.5f);
    const auto input = b;
    chain.process (b, settings);

    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_NEAR (b.getSample (0, i), dequantised (input.getSample (0, i), 16) * 0.8f, 1.0e-6f) << i;
}

TEST_F (LineChainTest, OutputGainAndModWheelStayWithinTheirClamps)
{
    struct Case
    {
        float gain, wheel, input, factor;
    };
    // Gain 2 with the wheel at its top (x2) reaches the ceiling of 4; the smallest
    // gain with the wheel almost closed is floored at 0.05, never silent.
    for (const auto& c : { Case { 2.0f, 2.0f, 0.2f, 4.0f }, Case { 0.05f, 0.01f, 0.5f, 0.05f } })
    {
        SCOPED_TRACE (c.gain);
        chain.prepare ({ kRate, 512, 2 }, {});
        chain.jumpTo (at (c.gain));
        settings.of<dsp::OutputGain>().modWheel = c.wheel;
        for (int i = 0; i < 40; ++i) // past the wheel's 20 ms ramp
        {
            auto warm = constantBlock (0.01f, 0.01f, 512);
            chain.process (warm, settings);
        }
        auto b = constantBlock (c.input, c.input);
        chain.process (b, settings);
        EXPECT_NEAR (b.getSample (0, 0), dequantised (c.input, 16) * c.factor, 1.0e-5f);
    }
}

TEST_F (LineChainTest, ANonFiniteSampleSilencesTheBlockAndHoldsTheGlides)
{
    chain.jumpTo (at (1.0f));
    chain.setTargets (at (2.0f));
    auto b = constantBlock (0.3f, 0.3f);
    b.setSample (1, 77, std::numeric_limits<float>::quiet_NaN());
    chain.process (b, settings);

    EXPECT_EQ (b.getMagnitude (0, b.getNumSamples()), 0.0f);
    EXPECT_FLOAT_EQ (chain.glide (glide (params::outputGain)).getCurrentValue(), 1.0f);

    auto next = constantBlock (0.3f, 0.3f);
    chain.process (next, settings);
    EXPECT_GT (chain.glide (glide (params::outputGain)).getCurrentValue(), 1.0f) << "a finite block moves the glide on";
}

// A glide that went bad takes the fallback at once and is reported; the others are not.
TEST_F (LineChainTest, AGlideThatWentBadFallsBack)
{
    const auto noise = glide (params::noiseAmount);
    chain.glide (noise).setCurrentAndTargetValue (std::numeric_limits<float>::quiet_NaN());
    settings.fallback = dsp::LineChain::kDefaultGlides;
    settings.fallback[noise] = 0.05f;

    auto b = constantBlock (0.0f, 0.0f);
    const auto fellBack = chain.process (b, settings);

    for (size_t i = 0; i < fellBack.size(); ++i)
        EXPECT_EQ (fellBack[i], i == noise) << dsp::LineChain::kGlides[i].paramId;
    EXPECT_FLOAT_EQ (chain.glide (noise).getCurrentValue(), 0.05f);
    EXPECT_GT (rms (b.getReadPointer (0), b.getNumSamples()), 0.01) << "the fallback's noise is heard";
}

// Switching the filter off freezes its state; switching it on continues from there.
TEST_F (LineChainTest, PhoneFilterStateSurvivesSwitchingOff)
{
    juce::AudioBuffer<float> first (1, 256), second (1, 256);
    fillSine (first, 500.0, kRate, 0.5f);
    fillSine (second, 500.0, kRate, 0.5f, 256);
    chain.jumpTo (at (1.0f));
    settings.of<dsp::PhoneFilter>().on = true;

    auto a1 = first, a2 = second;
    chain.process (a1, settings);
    chain.process (a2, settings);

    chain.prepare ({ kRate, 512, 2 }, {});
    auto b1 = first, b2 = second;
    chain.process (b1, settings);
    settings.of<dsp::PhoneFilter>().on = false;
    for (int i = 0; i < 2; ++i)
    {
        auto between = constantBlock (0.2f, 0.2f);
        chain.process (between, settings);
    }
    settings.of<dsp::PhoneFilter>().on = true;
    chain.process (b2, settings);

    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (b2.getSample (0, i), a2.getSample (0, i)) << i;
}

// A block four times the prepared size is processed in pieces, with the same
// result as four prepared blocks and no allocation.
TEST_F (LineChainTest, BlocksLargerThanPreparedMatchPreparedBlocks)
{
    juce::AudioBuffer<float> input (2, 2048);
    fillSine (input, 697.0, kRate, 0.4f);
    input.applyGain (1, 0, 2048, 0.5f);

    settings.of<dsp::PhoneFilter>().on = true;
    settings.of<dsp::BitDepth>().bits = 12;
    auto configured = at (1.0f, 150.0f);
    configured[glide (params::saturationAmount)] = 0.4f;
    configured[glide (params::phoneFilterMix)] = 0.7f;
    configured[glide (params::noiseAmount)] = 0.01f;

    auto render = [&] (int pieces)
    {
        random.setSeed (7);
        chain.prepare ({ kRate, 512, 2 }, {});
        chain.jumpTo (at (0.5f));
        chain.setTargets (configured); // gliding all through the block
        auto out = input;
        const auto pieceLength = 2048 / pieces;
        AllocationGuard guard;
        for (int p = 0; p < pieces; ++p)
            chain.process (juce::dsp::AudioBlock<float> (out).getSubBlock ((size_t) (p * pieceLength), (size_t) pieceLength), settings);
        EXPECT_EQ (guard.allocations(), 0u);
        return out;
    };

    const auto whole = render (1);
    const auto quarters = render (4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (whole.getSample (ch, i), quarters.getSample (ch, i)) << ch << " " << i;
    EXPECT_GT (whole.getMagnitude (0, 2048), 0.1f);
}

//==============================================================================
TEST (LineParts, BitDepthHasTwoToTheBitsLevelsClipsAndNeverRestsOnZero)
{
    dsp::BitDepth bitDepth;
    juce::AudioBuffer<float> ramp (1, 4001);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        ramp.setSample (0, i, -2.0f + 4.0f * (float) i / 4000.0f); // -2 .. +2
    bitDepth.process (ramp, { 8 });

    std::set<float> levels;
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        levels.insert (ramp.getSample (0, i));
    EXPECT_EQ (levels.size(), 256u);
    EXPECT_FLOAT_EQ (*levels.begin(), -1.0f);
    EXPECT_FLOAT_EQ (*levels.rbegin(), 1.0f);

    // Zero is not a level: silence becomes a constant of magnitude 1 / (2^bits - 1).
    auto silence = constantBlock (0.0f, 0.0f);
    bitDepth.process (silence, { 8 });
    EXPECT_NEAR (std::abs (silence.getSample (0, 0)), 1.0f / 255.0f, 1.0e-6f);
    EXPECT_EQ (silence.getSample (1, 100), silence.getSample (0, 0));
}

// Every input goes to the nearest level, a tie to the level further from -1; a
// NaN stays NaN, so the line's check silences the block.
TEST (LineParts, BitDepthPicksTheNearestLevel)
{
    dsp::BitDepth bitDepth;
    for (const auto bits : { 1, 2, 8, 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto step = 2.0f / (std::exp2 ((float) bits) - 1.0f);
        const auto levels = std::min (256, (1 << bits) - 1);
        juce::AudioBuffer<float> b (1, 3 * (levels + 1) + 1);
        for (int k = 0; k <= levels; ++k)
        {
            // Midway between level k and the next, and the floats either side of it.
            const auto midway = (float) k * step + step * 0.5f - 1.0f;
            b.setSample (0, 3 * k, std::nextafter (midway, -2.0f));
            b.setSample (0, 3 * k + 1, midway);
            b.setSample (0, 3 * k + 2, std::nextafter (midway, 2.0f));
        }
        b.setSample (0, b.getNumSamples() - 1, std::numeric_limits<float>::quiet_NaN());
        const auto input = b;
        bitDepth.process (b, { bits });

        for (int i = 0; i + 1 < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (0, i), dequantised (input.getSample (0, i), bits)) << input.getSample (0, i);
        EXPECT_TRUE (std::isnan (b.getSample (0, b.getNumSamples() - 1)));
    }
}

TEST (LineParts, StereoWidthMovesTheSideSignal)
{
    struct Case
    {
        float width;
        float left, right;
    };
    // Input L = 0.5, R = 0.1: M = 0.3, S = 0.2.
    for (const auto& c : { Case { 0.0f, 0.3f, 0.3f }, Case { 100.0f, 0.5f, 0.1f }, Case { 200.0f, 0.7f, -0.1f } })
    {
        SCOPED_TRACE (c.width);
        auto b = constantBlock (0.5f, 0.1f);
        dsp::StereoWidth().process (b, { c.width });
        EXPECT_NEAR (b.getSample (0, 10), c.left, 1.0e-6f);
        EXPECT_NEAR (b.getSample (1, 10), c.right, 1.0e-6f);
    }

    // A single channel is left alone.
    juce::AudioBuffer<float> mono (1, 64);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 64);
    dsp::StereoWidth().process (mono, { 0.0f });
    EXPECT_EQ (mono.getSample (0, 5), 0.5f);
}

TEST (LineParts, SaturationRaisesSmallSignalsAndKeepsFullScale)
{
    dsp::Saturator saturator;
    saturator.prepare ({ kRate, 4800, 2 });

    // Drive 11: a small sine comes out 11 / tanh(11) = 11 times louder.
    juce::AudioBuffer<float> small (2, 4800);
    fillSine (small, 1000.0, kRate, 0.001f);
    saturator.process (small, { 1.0f });
    const auto gain = goertzelAmplitude (small.getReadPointer (0) + 2400, 2400, 1000.0, kRate) / 0.001;
    EXPECT_NEAR (gain, 11.0 / std::tanh (11.0), 0.2);

    // Full scale stays at full scale (within the oversampling filters' ripple).
    auto full = constantBlock (1.0f, -1.0f, 4096);
    saturator.process (full, { 1.0f });
    EXPECT_NEAR (full.getSample (0, 4000), 1.0f, 0.01f);
    EXPECT_NEAR (full.getSample (1, 4000), -1.0f, 0.01f);

    // At or below 0.0001 the stage does nothing.
    auto untouched = constantBlock (0.25f, 0.25f);
    saturator.process (untouched, { 0.0001f });
    EXPECT_EQ (untouched.getSample (0, 100), 0.25f);
}
} // namespace velatone::test
