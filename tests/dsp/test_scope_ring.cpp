#include "dsp/scope_ring.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velatone::test
{
TEST (ScopeRing, CopyIsOldestFirstAcrossTheWrap)
{
    dsp::ScopeRing ring;
    std::vector<float> copy (5, 9.0f);
    ring.copyTo (copy);
    ASSERT_EQ (copy.size(), 2048u);
    EXPECT_EQ (*std::max_element (copy.begin(), copy.end()), 0.0f);

    // Three blocks of 1000 wrap the ring; the copy ends with the newest sample.
    int counter = 0;
    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> b (2, 1000);
        for (int i = 0; i < 1000; ++i, ++counter)
        {
            b.setSample (0, i, (float) counter / 4000.0f);
            b.setSample (1, i, (float) counter / 4000.0f);
        }
        ring.capture (b);
    }

    std::vector<float> longer (5000, 9.0f);
    ring.copyTo (longer);
    ASSERT_EQ (longer.size(), 2048u);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_NEAR (longer[i], (float) (3000 - 2048 + (int) i) / 4000.0f, 1.0e-6f) << i;

    // A stereo block of opposite channels is captured as silence; a mono one as itself.
    juce::AudioBuffer<float> opposite (2, 100);
    juce::FloatVectorOperations::fill (opposite.getWritePointer (0), 1.0f, 100);
    juce::FloatVectorOperations::fill (opposite.getWritePointer (1), -1.0f, 100);
    ring.capture (opposite);
    ring.copyTo (longer);
    EXPECT_EQ (longer[2047], 0.0f);

    juce::AudioBuffer<float> mono (1, 10);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.25f, 10);
    ring.capture (mono);
    ring.copyTo (longer);
    EXPECT_EQ (longer[2047], 0.25f);
}
} // namespace velatone::test
