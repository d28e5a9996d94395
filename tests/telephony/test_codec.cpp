#include "line_signals.h"
#include "support/realtime_guard.h"
#include "telephony/codec_names.h"
#include "telephony/levels.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace velatone::test
{
namespace
{
    using telephony::Codec;

} // namespace

TEST (TelephonyLevels, FullScaleSineIsThePlus3Point14Dbm0Reference)
{
    EXPECT_DOUBLE_EQ (telephony::dbm0ToPeak (3.14), 1.0);
    EXPECT_NEAR (telephony::dbm0ToPeak (-10.0), std::pow (10.0, -13.14 / 20.0), 1.0e-12);
    EXPECT_NEAR (telephony::dbm0ToRms (3.14), std::sqrt (0.5), 1.0e-12);
    EXPECT_NEAR (telephony::peakToDbm0 (telephony::dbm0ToPeak (-23.5)), -23.5, 1.0e-9);

    // Silence and nonsense read as very quiet, never as an infinity or NaN.
    for (const auto peak : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_LT (telephony::peakToDbm0 (peak), -150.0) << peak;
}

TEST (TelephonyCodecNames, ReadBackWhatTheyWriteAndRefuseOthers)
{
    for (const auto codec : { Codec::none, Codec::pcmu, Codec::pcma, Codec::g726_32, Codec::gsm })
        EXPECT_EQ (telephony::parseCodec (telephony::codecName (codec)), codec) << codecLabel (codec);
    EXPECT_EQ (telephony::parseCodec ("g726-32"), Codec::g726_32);
    EXPECT_EQ (telephony::parseCodec ("off"), Codec::none);
    for (const auto* name : { "", "PCMU", "g726", "gsm ", "g729" })
        EXPECT_FALSE (telephony::parseCodec (name).has_value()) << '"' << name << '"';
}

TEST (TelephonyCodecChannel, SilenceStaysQuietAndNonsenseComesOutFinite)
{
    // Infinities, NaNs and far-out values among a tone, as a broken stage upstream might send.
    auto nonsense = sine (1004.0, telephony::kLineSampleRate, 0.5, 4000);
    for (size_t i = 0; i < nonsense.size(); i += 97)
        nonsense[i] = std::array { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f }[(i / 97) % 5];

    for (const auto codec : kLineCodecs)
    {
        SCOPED_TRACE (codecLabel (codec));
        telephony::CodecChannel channel;
        channel.prepare (codec);

        std::vector<float> out (8000, 1.0f);
        const std::vector<float> silence (out.size(), 0.0f);
        channel.process (silence.data(), out.data(), (int) out.size());
        EXPECT_LT (juce::FloatVectorOperations::findMaximum (out.data(), (int) out.size()), juce::Decibels::decibelsToGain (-60.0f));
        EXPECT_GT (juce::FloatVectorOperations::findMinimum (out.data(), (int) out.size()), -juce::Decibels::decibelsToGain (-60.0f));

        channel.process (nonsense.data(), out.data(), (int) nonsense.size());
        for (size_t i = 0; i < nonsense.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) <= 1.0001f) << i << ": " << out[i];
    }
}

TEST (TelephonyCodecChannel, BlockSizesAndResetDoNotChangeTheOutputAndNothingAllocates)
{
    const auto input = dial ("1A*", telephony::kLineSampleRate);
    const auto length = (int) input.size();

    for (const auto codec : kLineCodecs)
    {
        SCOPED_TRACE (codecLabel (codec));
        telephony::CodecChannel channel;
        channel.prepare (codec);
        std::vector<float> whole (input.size());
        channel.process (input.data(), whole.data(), length);

        for (const auto blockSize : { 1, 17, 160, 512 })
        {
            SCOPED_TRACE (blockSize);
            std::vector<float> blocks (input.size());
            auto inPlace = input;
            {
                AllocationGuard guard;
                channel.reset();
                for (int offset = 0; offset < length; offset += blockSize)
                    channel.process (input.data() + offset, blocks.data() + offset, std::min (blockSize, length - offset));

                channel.reset();
                for (int offset = 0; offset < length; offset += blockSize)
                    channel.process (inPlace.data() + offset, inPlace.data() + offset, std::min (blockSize, length - offset));
                EXPECT_EQ (guard.allocations(), 0u);
            }
            EXPECT_EQ (blocks, whole);
            EXPECT_EQ (inPlace, whole);
        }
    }
}
} // namespace velatone::test
