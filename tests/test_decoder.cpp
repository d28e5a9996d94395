#include "support/decoder.h"
#include "support/tone_test.h"

namespace velatone::test
{
namespace
{
    struct DecoderCase
    {
        const char* program;
        int index;
        bool phoneFilter;
    };

    class DecoderTest : public ToneTest
        , public ::testing::WithParamInterface<DecoderCase>
    {
    };

    std::string programName (const ::testing::TestParamInfo<DecoderCase>& testCase) { return testCase.param.program; }
} // namespace

// A decoder written elsewhere, fed what the instrument plays, reads every key:
// all sixteen in One-Shot mode, 100 ms tones 100 ms apart, recorded at 48 kHz
// and handed over as 16-bit audio at 22050 Hz, clean and with a program's line
// noise, saturation and bit depth. (The phone-line filter's band-pass leaves
// the low group 4 to 6 dB under the high group, more than a strict decoder
// accepts, so it is left out here; its response has tests of its own.)
TEST_P (DecoderTest, ExternalDecoderReadsAllSixteenKeysInOrder)
{
    processor->setRandomSeed (20261214); // the line noise is the same on every run
    start();
    processor->setCurrentProgram (GetParam().index);
    setPlainValue ("outputGain", 1.0f);
    setPlainValue ("phoneFilterOn", GetParam().phoneFilter ? 1.0f : 0.0f);
    setToneMode (Processor::ToneMode::OneShot);
    setPlainValue ("toneDurationMs", 100.0f);

    std::vector<float> mono;
    auto record = [&mono] (const Capture& c)
    { c.appendMono (mono); };

    record (run (samples (100.0)));
    for (int k = 0; k < 16; ++k)
    {
        processor->triggerDtmfKey (k, true, 1.0f);
        processor->triggerDtmfKey (k, false, 0.0f);
        record (run (samples (200.0)));
    }
    record (run (samples (200.0)));

    const auto decoded = decodeDtmf (mono, sampleRate);
    ASSERT_TRUE (decoded.ran) << decoded.output;
    EXPECT_EQ (decoded.labels.joinIntoString (" "), "1 2 3 A 4 5 6 B 7 8 9 C * 0 # D") << "decoder printed:\n"
                                                                                       << decoded.output;
}

INSTANTIATE_TEST_SUITE_P (Programs, DecoderTest,
                          ::testing::Values (DecoderCase { "Clean", 0, false }, DecoderCase { "PhoneLine", 1, false },
                                             DecoderCase { "Wide", 3, false }),
                          programName);
} // namespace velatone::test
