#include "support/signal.h"
#include "support/test_helpers.h"

#include <cmath>

namespace velatone::test
{
namespace
{
    // The line as the processor runs it, after the voices (the stages alone are
    // tested in tests/dsp). Parameters set between the two preparations become
    // the glides' start values, with no ramp.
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
    };
} // namespace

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

// The scope shows the block as it leaves the line, the two channels averaged.
TEST_F (EffectsTest, ScopeShowsWhatTheBlockPlays)
{
    processor->setCurrentProgram (2); // "Lo-Fi": noise, saturation, filter, narrower width
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 65, 1.0f), 0);
    renderBlock (midi);
    renderBlock();

    std::vector<float> snapshot;
    processor->getScopeSnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 2048u);
    const auto tail = snapshot.size() - (size_t) blockSize;
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (snapshot[tail + (size_t) i], (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f) << i;
    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.1f);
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

// An offline processor, which builds the oversampler only once the parameters
// are set, sounds as the plug-in does whenever anything can make the saturation
// sound: its value, its program, or a program that the near-silence rule brings
// back in the middle of the render.
TEST_F (EffectsTest, DeferredSaturationSoundsAsThePlugInDoes)
{
    struct Case
    {
        const char* name;
        int program;
        float saturation; // set between two preparations: the glide starts there
        bool silentGain;  // the gain glide at near silence, as a host's or state's zero leaves it
    };
    const Case cases[] { { "cleanStaysOff", 0, 0.0f, false },
                         { "loFi", 2, 0.5f, false },
                         { "cleanWithSaturation", 0, 0.3f, false },
                         { "loFiComesBackAtSilence", 2, 0.0f, true } };

    auto render = [this] (const Case& c, bool offline)
    {
        processor = std::make_unique<Processor> (offline ? Processor::Hosting::offline : Processor::Hosting::live);
        processor->applyProgramChange (c.program, true);
        prepare();
        renderBlock (0);
        setPlainValue ("saturationAmount", c.saturation);
        prepare();
        if (c.silentGain)
            ProcessorInspector::setOutputGainSmoothed (*processor, 0.0f);
        processor->setRandomSeed (1);
        processor->prepareDeferredSaturation();

        std::vector<float> out;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 65, 1.0f), 0);
        for (int i = 0; i < 40; ++i)
        {
            renderBlock (midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    };

    for (const auto& c : cases)
        EXPECT_EQ (render (c, true), render (c, false)) << c.name;
}
} // namespace velatone::test
