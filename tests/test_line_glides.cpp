// Every glided line setting, whichever stage lists it: after a state restore, a
// program change, a repaired parameter or a glide gone bad, the sound stands at
// once on the parameter's value, with no ramp from where it was.

#include "support/saved_state.h"
#include "support/test_helpers.h"

#include <cmath>
#include <limits>

namespace velatone::test
{
namespace
{
    constexpr auto& kGlides = dsp::LineChain::kGlides;
    using GlideValues = dsp::LineChain::GlideValues;

    class LineGlidesTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
            renderBlock(); // the first block applies the program
        }

        /** Sets every glided parameter to `fraction` of its range (a gain never
            below its floor) and lets the glides arrive; returns the values set. */
        GlideValues settleAt (float fraction)
        {
            GlideValues values {};
            for (size_t i = 0; i < kGlides.size(); ++i)
            {
                const auto& row = params::spec (kGlides[i].paramId);
                setPlainValue (row.id, std::max (dsp::OutputGain::kMinGain, row.min + (row.max - row.min) * fraction));
                values[i] = plainValue (row.id);
            }
            for (int block = 0; block < 20; ++block) // past the longest ramp
                renderBlock();
            return values;
        }

        /** Every glide stands on its parameter. */
        void expectEveryGlideOnItsParameter() const
        {
            for (const auto& glide : kGlides)
                EXPECT_FLOAT_EQ (ProcessorInspector::smoothed (*processor, glide.paramId), plainValue (glide.paramId)) << glide.paramId;
        }
    };
} // namespace

TEST_F (LineGlidesTest, ARestoredStateIsHeardAtOnce)
{
    const auto saved = settleAt (0.37f);
    const auto state = saveState (*processor);
    settleAt (0.9f);

    restore (*processor, state);
    renderBlock (1);
    for (size_t i = 0; i < kGlides.size(); ++i)
        EXPECT_FLOAT_EQ (ProcessorInspector::smoothed (*processor, kGlides[i].paramId), saved[i]) << kGlides[i].paramId;
}

TEST_F (LineGlidesTest, AProgramIsHeardAtOnce)
{
    for (const auto program : { 1, 2, 3, 0 })
    {
        SCOPED_TRACE (program);
        settleAt (0.9f);
        processor->setCurrentProgram (program);
        renderBlock (1);
        expectEveryGlideOnItsParameter();
    }
}

// A value no range holds (a broken host or state) is repaired before the block
// plays, and the glide jumps to the repair.
TEST_F (LineGlidesTest, ABrokenParameterIsRepairedAndHeardAtOnce)
{
    for (const auto& glide : kGlides)
    {
        SCOPED_TRACE (glide.paramId);
        settleAt (0.6f);
        processor->getValueTreeState().getRawParameterValue (glide.paramId)->store (std::numeric_limits<float>::quiet_NaN());
        renderBlock (1);

        const auto& row = params::spec (glide.paramId);
        EXPECT_GE (plainValue (glide.paramId), row.min);
        EXPECT_LE (plainValue (glide.paramId), row.max);
        expectEveryGlideOnItsParameter();
    }
}

// A glide that went bad falls back, and its parameter follows, so that the next
// blocks do not glide back to where it went bad.
TEST_F (LineGlidesTest, AGlideGoneBadTakesItsParameterAlong)
{
    for (size_t i = 0; i < kGlides.size(); ++i)
    {
        SCOPED_TRACE (kGlides[i].paramId);
        const auto settled = settleAt (0.6f);
        ProcessorInspector::setSmoothed (*processor, kGlides[i].paramId, std::numeric_limits<float>::quiet_NaN());
        renderBlock();

        EXPECT_NE (plainValue (kGlides[i].paramId), settled[i]);
        expectEveryGlideOnItsParameter();
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, buffer.getNumSamples())));
    }
}
} // namespace velatone::test
