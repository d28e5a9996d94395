#include "support/signal.h"
#include "support/test_helpers.h"

#include <cmath>
#include <limits>
#include <set>

namespace velatone::test
{
namespace
{
    // Runs the effects chain on hand-made input. Parameters set between the two
    // preparations become the smoothed copies' start values, with no ramp.
    class EffectsTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
        }

        void configure (std::initializer_list<std::pair<const char*, float>> values)
        {
            for (const auto& [id, value] : values)
                setPlainValue (id, value);
            prepare (sampleRate, blockSize);
        }

        juce::AudioBuffer<float> constant (float left, float right, int numSamples = 256)
        {
            juce::AudioBuffer<float> b (2, numSamples);
            for (int i = 0; i < numSamples; ++i)
            {
                b.setSample (0, i, left);
                b.setSample (1, i, right);
            }
            return b;
        }

        void applyEffects (juce::AudioBuffer<float>& b) { ProcessorInspector::applyEffects (*processor, b); }
    };

    float dequantised (float x, int bits)
    {
        const auto step = 2.0f / (std::exp2 ((float) bits) - 1.0f);
        return std::round ((juce::jlimit (-1.0f, 1.0f, x) + 1.0f) / step) * step - 1.0f;
    }
} // namespace

// Default settings: the block leaves quantised to 16 bits and scaled by 0.8.
TEST_F (EffectsTest, DefaultsQuantiseTo16BitsAndScaleByTheOutputGain)
{
    juce::AudioBuffer<float> b (2, 480);
    fillSine (b, 1000.0, sampleRate, 0.5f);
    const auto input = b;
    applyEffects (b);

    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_NEAR (b.getSample (0, i), dequantised (input.getSample (0, i), 16) * 0.8f, 1.0e-6f) << i;
}

TEST_F (EffectsTest, QuantiserHasTwoToTheBitsLevelsClipsAndNeverRestsOnZero)
{
    configure ({ { "bitDepthSteps", 8.0f }, { "outputGain", 1.0f } });

    juce::AudioBuffer<float> ramp (1, 4001);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        ramp.setSample (0, i, -2.0f + 4.0f * (float) i / 4000.0f); // -2 .. +2
    applyEffects (ramp);

    std::set<float> levels;
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        levels.insert (ramp.getSample (0, i));
    EXPECT_EQ (levels.size(), 256u);
    EXPECT_FLOAT_EQ (*levels.begin(), -1.0f);
    EXPECT_FLOAT_EQ (*levels.rbegin(), 1.0f);

    // Zero is not a level: silence becomes a constant of magnitude 1 / (2^bits - 1).
    auto silence = constant (0.0f, 0.0f);
    applyEffects (silence);
    EXPECT_NEAR (std::abs (silence.getSample (0, 0)), 1.0f / 255.0f, 1.0e-6f);
    EXPECT_EQ (silence.getSample (1, 100), silence.getSample (0, 0));
}

TEST_F (EffectsTest, StereoWidthMovesTheSideSignal)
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
        configure ({ { "stereoWidthPct", c.width }, { "outputGain", 1.0f } });
        auto b = constant (0.5f, 0.1f);
        applyEffects (b);
        EXPECT_NEAR (b.getSample (0, 10), c.left, 1.0e-4f);
        EXPECT_NEAR (b.getSample (1, 10), c.right, 1.0e-4f);
    }

    // A mono buffer is left alone by the width stage.
    configure ({ { "stereoWidthPct", 0.0f }, { "outputGain", 1.0f } });
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, 0.5f);
    applyEffects (mono);
    EXPECT_NEAR (mono.getSample (0, 5), 0.5f, 1.0e-4f);
}

TEST_F (EffectsTest, OutputGainAndModWheelStayWithinTheirClamps)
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
        configure ({ { "outputGain", c.gain } });
        ProcessorInspector::setModWheel (*processor, c.wheel);
        for (int i = 0; i < 40; ++i) // past the wheel's 20 ms ramp
        {
            auto warm = constant (0.01f, 0.01f, 512);
            applyEffects (warm);
        }
        auto b = constant (c.input, c.input);
        applyEffects (b);
        EXPECT_NEAR (b.getSample (0, 0), dequantised (c.input, 16) * c.factor, 1.0e-5f);
    }
}

TEST_F (EffectsTest, NoiseRampsToItsFullLevelOverFiftyMilliseconds)
{
    configure ({ { "noiseAmount", 0.0f }, { "outputGain", 1.0f } });
    renderBlock(); // the first block applies the program; hand-set values come after it
    setPlainValue ("outputGain", 1.0f);
    for (int i = 0; i < 10; ++i)
        renderBlock();
    setPlainValue ("noiseAmount", 0.1f);

    const auto rampBlocks = (int) std::ceil (std::floor (0.05 * sampleRate) / blockSize);
    std::vector<double> levels;
    for (int i = 0; i < rampBlocks + 3; ++i)
    {
        renderBlock();
        levels.push_back (rms (buffer.getReadPointer (0), buffer.getNumSamples()));
    }

    // Uniform noise of amplitude a has an RMS of a / sqrt(3).
    const auto full = 0.1 / std::sqrt (3.0);
    EXPECT_LT (levels[0], full * 0.2);
    for (size_t i = 1; i < (size_t) rampBlocks; ++i)
        EXPECT_GE (levels[i], levels[i - 1] * 0.9) << "the level rises block by block";
    EXPECT_NEAR (levels.back(), full, full * 0.1);
    EXPECT_NEAR (levels[(size_t) rampBlocks + 1], full, full * 0.1);
    EXPECT_NEAR (rms (buffer.getReadPointer (1), buffer.getNumSamples()), full, full * 0.1) << "the second channel has its noise too";
}

TEST_F (EffectsTest, ANonFiniteSampleSilencesTheBlockAndHoldsTheRamps)
{
    configure ({ { "outputGain", 1.0f } });
    setPlainValue ("outputGain", 2.0f);
    processor->getValueTreeState().getRawParameterValue ("outputGain"); // targets come from blocks
    auto b = constant (0.3f, 0.3f);
    b.setSample (1, 77, std::numeric_limits<float>::quiet_NaN());
    const auto gainBefore = ProcessorInspector::outputGainSmoothed (*processor);
    applyEffects (b);

    EXPECT_EQ (b.getMagnitude (0, b.getNumSamples()), 0.0f);
    EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), gainBefore);
}

TEST_F (EffectsTest, SaturationRaisesSmallSignalsAndKeepsFullScale)
{
    configure ({ { "saturationAmount", 1.0f }, { "outputGain", 1.0f } });

    // Drive 11: a small sine comes out 11 / tanh(11) = 11 times louder.
    juce::AudioBuffer<float> small (2, 4800);
    fillSine (small, 1000.0, sampleRate, 0.001f);
    applyEffects (small);
    const auto gain = goertzelAmplitude (small.getReadPointer (0) + 2400, 2400, 1000.0, sampleRate) / 0.001;
    EXPECT_NEAR (gain, 11.0 / std::tanh (11.0), 0.2);

    // Full scale stays at full scale (within the oversampling filters' ripple).
    auto full = constant (1.0f, -1.0f, 4096);
    applyEffects (full);
    EXPECT_NEAR (full.getSample (0, 4000), 1.0f, 0.01f);
    EXPECT_NEAR (full.getSample (1, 4000), -1.0f, 0.01f);

    // At or below 0.0001 the stage does nothing.
    configure ({ { "saturationAmount", 0.0001f }, { "outputGain", 1.0f } });
    auto untouched = constant (0.25f, 0.25f);
    applyEffects (untouched);
    EXPECT_NEAR (untouched.getSample (0, 100), dequantised (0.25f, 16), 1.0e-6f);
}

TEST_F (EffectsTest, PhoneFilterFollowsTheTelephoneBand)
{
    struct Case
    {
        double hz;
        double expectedDb;
    };
    const std::vector<Case> cases { { 1850.0, -0.35 }, { 1633.0, -0.5 }, { 697.0, -8.1 }, { 3400.0, -7.4 }, { 300.0, -18.7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        prepare (sampleRate, blockSize);
        const auto n = (int) sampleRate / 2;
        juce::AudioBuffer<float> b (2, blockSize);
        std::vector<float> out;
        for (int start = 0; start < n; start += blockSize)
        {
            fillSine (b, c.hz, sampleRate, 0.5f, start);
            ProcessorInspector::applyPhoneFilter (*processor, b, 1.0f);
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + blockSize);
        }
        const auto tail = (int) sampleRate / 4;
        const auto level = goertzelAmplitude (out.data() + out.size() - (size_t) tail, tail, c.hz, sampleRate) / 0.5;
        EXPECT_NEAR (toDecibels (level), c.expectedDb, 0.1);
    }
}

TEST_F (EffectsTest, PhoneFilterMixBlendsAndKeepsChannelsAlike)
{
    juce::AudioBuffer<float> dry (2, 4096);
    fillSine (dry, 697.0, sampleRate, 0.5f);

    prepare (sampleRate, 4096);
    auto wet = dry;
    ProcessorInspector::applyPhoneFilter (*processor, wet, 1.0f);

    prepare (sampleRate, 4096);
    auto half = dry;
    ProcessorInspector::applyPhoneFilter (*processor, half, 0.5f);

    for (int i = 0; i < dry.getNumSamples(); ++i)
    {
        ASSERT_NEAR (half.getSample (0, i), 0.5f * (wet.getSample (0, i) + dry.getSample (0, i)), 1.0e-6f);
        ASSERT_EQ (wet.getSample (0, i), wet.getSample (1, i)) << "both channels filter alike";
    }
}

// Switching the filter off freezes its state; switching it on continues from there.
TEST_F (EffectsTest, PhoneFilterStateSurvivesSwitchingOff)
{
    juce::AudioBuffer<float> first (1, 256), second (1, 256);
    fillSine (first, 500.0, sampleRate, 0.5f);
    fillSine (second, 500.0, sampleRate, 0.5f, 256);

    prepare (sampleRate, blockSize);
    auto a1 = first, a2 = second;
    ProcessorInspector::applyPhoneFilter (*processor, a1, 1.0f);
    ProcessorInspector::applyPhoneFilter (*processor, a2, 1.0f);

    prepare (sampleRate, blockSize);
    auto b1 = first, b2 = second;
    ProcessorInspector::applyPhoneFilter (*processor, b1, 1.0f);
    ASSERT_LT (plainValue ("phoneFilterOn"), 0.5f);
    renderBlock(); // two blocks with the filter switched off
    renderBlock();
    ProcessorInspector::applyPhoneFilter (*processor, b2, 1.0f);

    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (b2.getSample (0, i), a2.getSample (0, i)) << i;
}

TEST_F (EffectsTest, PhoneFilterWorksAtTelephonyRates)
{
    for (const auto rate : { 8000.0, 16000.0 })
    {
        SCOPED_TRACE (rate);
        // At 16 kHz an 8 kHz low-pass is not below half the rate: the default stands in.
        setPlainValue ("phoneFilterLPFreq", 8000.0f);
        prepare (rate, 160);

        juce::AudioBuffer<float> b (2, 160);
        std::vector<float> out;
        for (int start = 0; start < (int) rate / 2; start += 160)
        {
            fillSine (b, 1336.0, rate, 0.5f, start);
            ProcessorInspector::applyPhoneFilter (*processor, b, 1.0f);
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + 160);
        }
        const auto tail = (int) rate / 4;
        const auto level = goertzelAmplitude (out.data() + out.size() - (size_t) tail, tail, 1336.0, rate) / 0.5;
        EXPECT_GT (toDecibels (level), -3.0);
        EXPECT_LT (toDecibels (level), 0.5);

        // The update leaves the coefficients alone while the frequency is unusable.
        ProcessorInspector::updatePhoneFilterCoefficients (*processor);
        fillSine (b, 1336.0, rate, 0.5f, (int) rate / 2);
        ProcessorInspector::applyPhoneFilter (*processor, b, 1.0f);
        EXPECT_GT (b.getMagnitude (0, 160), 0.3f);
    }
}

TEST_F (EffectsTest, ScopeSnapshotIsOldestFirstAcrossTheRingsWrap)
{
    std::vector<float> snapshot (5, 9.0f);
    processor->getScopeSnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 2048u);
    EXPECT_EQ (*std::max_element (snapshot.begin(), snapshot.end()), 0.0f);

    // Three blocks of 1000 wrap the ring; the snapshot ends with the newest sample.
    configure ({ { "outputGain", 1.0f } });
    int counter = 0;
    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> b (2, 1000);
        for (int i = 0; i < 1000; ++i, ++counter)
        {
            b.setSample (0, i, (float) counter / 4000.0f);
            b.setSample (1, i, (float) counter / 4000.0f);
        }
        ProcessorInspector::applyEffects (*processor, b);
        ProcessorInspector::captureScope (*processor, b);
    }

    std::vector<float> longer (5000, 9.0f);
    processor->getScopeSnapshot (longer);
    ASSERT_EQ (longer.size(), 2048u);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_NEAR (longer[i], dequantised ((float) (3000 - 2048 + (int) i) / 4000.0f, 16), 1.0e-6f) << i;

    // A stereo block of opposite channels is captured as silence.
    auto opposite = constant (1.0f, -1.0f, 100);
    ProcessorInspector::captureScope (*processor, opposite);
    processor->getScopeSnapshot (longer);
    EXPECT_EQ (longer[2047], 0.0f);
}

// A host block four times the announced size is processed in pieces, with the
// same result as four announced blocks and no allocation.
TEST_F (EffectsTest, BlocksLargerThanAnnouncedMatchAnnouncedBlocks)
{
    auto renderKey = [this] (bool oneBigBlock)
    {
        processor = std::make_unique<Processor>();
        prepare (48000.0, 256);
        setPlainValue ("saturationAmount", 0.4f);
        setPlainValue ("phoneFilterOn", 1.0f);
        setPlainValue ("phoneFilterMix", 0.7f);
        setPlainValue ("bitDepthSteps", 12.0f);
        setPlainValue ("stereoWidthPct", 150.0f);
        setPlainValue ("outputGain", 1.0f);
        prepare (48000.0, 256);
        renderBlock();

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 65, 1.0f), 0);
        std::vector<float> out;
        const auto sizes = oneBigBlock ? std::vector<int> { 1024 } : std::vector<int> { 256, 256, 256, 256 };
        for (const auto n : sizes)
        {
            renderBlock (midi, n);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    };

    const auto big = renderKey (true);
    const auto small = renderKey (false);
    ASSERT_EQ (big.size(), small.size());

    // Interleaving differs (channel blocks of 1024 vs 256), so compare per channel.
    for (int i = 0; i < 1024; ++i)
    {
        const auto block = i / 256, offset = i % 256;
        ASSERT_FLOAT_EQ (big[(size_t) i], small[(size_t) (block * 512 + offset)]) << i;
        ASSERT_FLOAT_EQ (big[(size_t) (1024 + i)], small[(size_t) (block * 512 + 256 + offset)]) << i;
    }
    EXPECT_GT (*std::max_element (big.begin(), big.end()), 0.1f);
}
} // namespace velatone::test
