#include "support/tone_test.h"

#include "dtmfvoice.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velatone::test
{
namespace
{
    // The envelope's curve 1 - e^(-5x) stands at about 0.9922 at full level, and
    // each of the two sines gets half of it.
    constexpr double kFullPeak = 0.9922;
    constexpr double kSineAmplitude = kFullPeak / 2.0;

    struct Key
    {
        const char* label;
        int low, high;
    };

    constexpr std::array<Key, 16> kKeys { {
        { "1", 697, 1209 },
        { "2", 697, 1336 },
        { "3", 697, 1477 },
        { "A", 697, 1633 },
        { "4", 770, 1209 },
        { "5", 770, 1336 },
        { "6", 770, 1477 },
        { "B", 770, 1633 },
        { "7", 852, 1209 },
        { "8", 852, 1336 },
        { "9", 852, 1477 },
        { "C", 852, 1633 },
        { "*", 941, 1209 },
        { "0", 941, 1336 },
        { "#", 941, 1477 },
        { "D", 941, 1633 },
    } };

    constexpr std::array<int, 8> kAllDtmfTones { 697, 770, 852, 941, 1209, 1336, 1477, 1633 };

    using VoiceTest = ToneTest;
} // namespace

// The table that the keypad, the patterns and the voices share: labels and
// tones row by row.
TEST (DtmfKeyTable, NamesAndTunesEveryKeyRowByRow)
{
    std::string labels;
    for (int k = 0; k < 16; ++k)
    {
        labels += dtmf::kLabels[(size_t) k];
        EXPECT_EQ (dtmf::kLowFreqs[(size_t) (k / 4)], kKeys[(size_t) k].low) << "key " << k;
        EXPECT_EQ (dtmf::kHighFreqs[(size_t) (k % 4)], kKeys[(size_t) k].high) << "key " << k;
    }
    EXPECT_EQ (labels, "123A456B789C*0#D");
}

// Every key through the whole instrument: its row and column tones at exact
// pitch and equal level on both channels, no other DTMF tone, and a peak of
// 0.9922 at full velocity where the two sines meet.
TEST_F (VoiceTest, EveryKeySoundsExactlyItsRowAndColumnToneOnBothChannels)
{
    setPlainValue ("attackMs", 0.5f);
    start();
    ASSERT_EQ (plainValue ("intonationCents"), 0.0f);

    const auto held = samples (220.0);
    const auto from = samples (10.0), window = samples (200.0);

    for (int k = 0; k < 16; ++k)
    {
        const auto& key = kKeys[(size_t) k];
        SCOPED_TRACE (std::string ("key ") + key.label);

        const auto c = run (held, { { 0, noteOn (60 + k) } });
        run (samples (40.0), { { 0, noteOff (60 + k) } });

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const auto* x = c.channel (ch, from);

            EXPECT_NEAR (peakFrequency (x, window, key.low, 30.0, sampleRate), key.low, 0.05);
            EXPECT_NEAR (peakFrequency (x, window, key.high, 30.0, sampleRate), key.high, 0.05);
            EXPECT_NEAR (toneAmplitude (x, window, key.low, sampleRate), kSineAmplitude, 0.005);
            EXPECT_NEAR (toneAmplitude (x, window, key.high, sampleRate), kSineAmplitude, 0.005);

            for (auto other : kAllDtmfTones)
                if (other != key.low && other != key.high)
                {
                    EXPECT_LT (toneAmplitude (x, window, other, sampleRate), 0.002) << other << " Hz";
                }

            EXPECT_NEAR (peakLevel (c.channel (ch), held), kFullPeak, 0.003);
        }
    }
}

// The velocity scales the level; the shortest attack reaches full level within a
// millisecond, and the level then holds until the key is released.
TEST_F (VoiceTest, VelocitySetsTheLevelAndTheToneHoldsItUntilRelease)
{
    setPlainValue ("attackMs", 0.5f);
    start();

    struct Case
    {
        juce::uint8 velocity;
        double peak;
    };
    for (const auto& [velocity, peak] : { Case { 127, kFullPeak }, Case { 64, kFullPeak * 64.0 / 127.0 } })
    {
        SCOPED_TRACE ("velocity " + std::to_string (velocity));
        const auto c = run (samples (500.0), { { 0, noteOn (65, velocity) } }); // "5": 770 + 1336 Hz
        run (samples (40.0), { { 0, noteOff (65) } });

        const auto* x = c.channel (0);
        const auto ms10 = samples (10.0);
        EXPECT_NEAR (peakLevel (x, c.length()), peak, 0.003);
        EXPECT_NEAR (toneAmplitude (x + samples (1.0), ms10, 770.0, sampleRate), peak / 2, 0.01);
        EXPECT_NEAR (toneAmplitude (x + samples (480.0), ms10, 770.0, sampleRate), peak / 2, 0.005);
        EXPECT_NEAR (toneAmplitude (x + samples (480.0), ms10, 1336.0, sampleRate), peak / 2, 0.005);
    }
}

// After its note-off a tone fades over the release time, then the voice is free.
TEST_F (VoiceTest, ReleaseFadesOverTheReleaseTimeAndFreesTheVoice)
{
    setPlainValue ("releaseMs", 50.0f);
    start();

    run (samples (100.0), { { 0, noteOn (60) } });
    ASSERT_TRUE (processor->isKeyActive (0));
    ASSERT_EQ (ProcessorInspector::busyVoiceCount (*processor), 1);

    const auto c = run (samples (100.0), { { 0, noteOff (60) } });

    auto windowPeak = [&] (double fromMs, double toMs)
    { return peakLevel (c.channel (0, samples (fromMs)), samples (toMs - fromMs)); };

    // Each 10 ms of the release is quieter than the one before, and nothing is left after 50 ms.
    auto previous = (float) kFullPeak + 0.001f;
    for (int w = 0; w < 5; ++w)
    {
        const auto p = windowPeak (w * 10.0, w * 10.0 + 10.0);
        EXPECT_LT (p, previous) << "release window " << w;
        EXPECT_GT (p, 0.001f) << "release window " << w;
        previous = p;
    }
    EXPECT_GT (windowPeak (0.0, 10.0), 0.5f);
    EXPECT_LT (windowPeak (51.0, 100.0), kSilence);
    EXPECT_NEAR (c.audio[0][(size_t) samples (60.0)], c.audio[1][(size_t) samples (60.0)], 1.0e-6f);

    EXPECT_FALSE (processor->isKeyActive (0));
    EXPECT_EQ (ProcessorInspector::busyVoiceCount (*processor), 0);
}

// Sixteen consecutive notes from the base note are the keys, row by row; the
// notes around them sound nothing and take no voice.
TEST_F (VoiceTest, BaseNoteDecidesWhichNotesAreKeys)
{
    struct Case
    {
        float baseNote;
        int note;
        int low, high; // 0: silent
    };
    const Case cases[] = {
        { 60, 73, 941, 1336 }, // "0"
        { 60, 75, 941, 1633 }, // "D"
        { 60, 59, 0, 0 },
        { 60, 76, 0, 0 },
        { 48, 48, 697, 1209 }, // "1"
        { 48, 63, 941, 1633 }, // "D"
        { 48, 64, 0, 0 },
    };

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("base " + std::to_string ((int) c.baseNote) + ", note " + std::to_string (c.note));
        setPlainValue ("baseMidiNote", c.baseNote);

        const auto out = run (samples (120.0), { { 0, noteOn (c.note) } });
        const auto busy = ProcessorInspector::busyVoiceCount (*processor);
        run (samples (40.0), { { 0, noteOff (c.note) } });

        const auto* x = out.channel (0, samples (10.0));
        const auto window = samples (100.0);
        if (c.low == 0)
        {
            EXPECT_LT (peakLevel (out.channel (0), out.length()), kSilence);
            EXPECT_EQ (busy, 0);
            EXPECT_TRUE (out.midi.empty());
        }
        else
        {
            EXPECT_NEAR (peakFrequency (x, window, c.low, 30.0, sampleRate), c.low, 0.05);
            EXPECT_NEAR (peakFrequency (x, window, c.high, 30.0, sampleRate), c.high, 0.05);
            EXPECT_EQ (busy, 1);
        }
    }
}

// With intonation at 25 cents each note is detuned by its own random amount
// within +-25 cents, the same for both of its tones, so the key stays a valid pair.
TEST_F (VoiceTest, IntonationDetunesBothTonesOfANoteByOneRandomShift)
{
    setPlainValue ("intonationCents", 25.0f);
    start();

    std::vector<double> shifts;
    for (int press = 0; press < 8; ++press)
    {
        const auto c = run (samples (220.0), { { 0, noteOn (73) } }); // "0": 941 + 1336 Hz
        run (samples (40.0), { { 0, noteOff (73) } });

        const auto* x = c.channel (1, samples (10.0));
        const auto window = samples (200.0);
        const auto low = centsBetween (941.0, peakFrequency (x, window, 941.0, 20.0, sampleRate));
        const auto high = centsBetween (1336.0, peakFrequency (x, window, 1336.0, 25.0, sampleRate));

        EXPECT_LE (std::abs (low), 25.1) << "press " << press;
        EXPECT_NEAR (low, high, 0.1) << "press " << press;
        shifts.push_back (low);
    }

    const auto [lowest, highest] = std::minmax_element (shifts.begin(), shifts.end());
    EXPECT_GT (*highest - *lowest, 1.0) << "every press drew the same shift";
}

// Twist and the two offsets shape every key as a receiver under test would see
// it: the column tone louder by the twist (the pair's peak unchanged), each
// tone off its nominal frequency by its own offset. The dial tone keeps its pair.
TEST_F (VoiceTest, TwistAndOffsetsShapeTheTonePairAsAsked)
{
    struct Case
    {
        float twistDb, rowOffsetPct, columnOffsetPct;
    };
    const Case cases[] { { 6.0f, 0.0f, 0.0f }, { -12.0f, 0.0f, 0.0f }, { 12.0f, 0.0f, 0.0f }, { 0.0f, 1.5f, -3.5f }, { 0.0f, -5.0f, 5.0f }, { -4.0f, 2.0f, 2.0f } };

    setPlainValue ("attackMs", 0.5f);
    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("twist " + std::to_string (c.twistDb) + " dB, offsets " + std::to_string (c.rowOffsetPct) + " / "
                      + std::to_string (c.columnOffsetPct) + " %");
        setPlainValue ("twistDb", c.twistDb);
        setPlainValue ("rowOffsetPct", c.rowOffsetPct);
        setPlainValue ("columnOffsetPct", c.columnOffsetPct);

        for (const auto k : { 0, 9, 15 }) // "1", "6", "D": each row and column tone once or more
        {
            const auto& key = kKeys[(size_t) k];
            SCOPED_TRACE (std::string ("key ") + key.label);
            const auto out = run (samples (220.0), { { 0, noteOn (60 + k) } });
            run (samples (40.0), { { 0, noteOff (60 + k) } });

            const auto* x = out.channel (0, samples (10.0));
            const auto window = samples (200.0);
            const auto lowHz = key.low * (1.0 + c.rowOffsetPct / 100.0);
            const auto highHz = key.high * (1.0 + c.columnOffsetPct / 100.0);
            EXPECT_NEAR (peakFrequency (x, window, lowHz, 30.0, sampleRate), lowHz, lowHz * 0.0005);
            EXPECT_NEAR (peakFrequency (x, window, highHz, 30.0, sampleRate), highHz, highHz * 0.0005);

            const auto low = toneAmplitude (x, window, lowHz, sampleRate);
            const auto high = toneAmplitude (x, window, highHz, sampleRate);
            EXPECT_NEAR (toDecibels (high / low), c.twistDb, 0.05);
            EXPECT_NEAR (low + high, 2.0 * kSineAmplitude, 0.01) << "the pair's peak stays";
        }
    }
}

// Values a host or a broken state may hand over never reach the sound as
// anything but the nearest sound value.
TEST_F (VoiceTest, TwistAndOffsetsOutOfRangeOrNotNumbersStaySound)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float twist, row, column;
        DtmfVoice::ToneShape expected;
    };
    const Case cases[] { { nan, nan, nan, {} },
                         { inf, -inf, inf, { 0.402f, 1.598f, 0.95, 1.05 } },
                         { -40.0f, 9.0f, -9.0f, { 1.598f, 0.402f, 1.05, 0.95 } } };
    for (const auto& c : cases)
    {
        const auto shape = DtmfVoice::shapeFor (c.twist, c.row, c.column);
        EXPECT_NEAR (shape.lowGain, c.expected.lowGain, 0.01f);
        EXPECT_NEAR (shape.highGain, c.expected.highGain, 0.01f);
        EXPECT_DOUBLE_EQ (shape.lowRatio, c.expected.lowRatio);
        EXPECT_DOUBLE_EQ (shape.highRatio, c.expected.highRatio);
    }
}

//==============================================================================
// The voice on its own, in a synthesiser, as the processor drives it.
namespace
{
    struct LoneVoice
    {
        juce::Synthesiser synth;
        DtmfVoice* voice = new DtmfVoice();
        DtmfSound* sound = new DtmfSound();

        LoneVoice()
        {
            voice->setSound (sound);
            synth.addVoice (voice);
            synth.addSound (sound);
            synth.setCurrentPlaybackSampleRate (48000.0);
        }

        void prepare()
        {
            voice->prepare ({ 48000.0, 512, 2 });
            voice->setEnvelopeTimes (0.5f, 10.0f);
        }

        void play (juce::AudioBuffer<float>& out)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 127), 0);
            synth.renderNextBlock (out, midi, 0, out.getNumSamples());
        }
    };
} // namespace

TEST (DtmfVoice, SoundsNothingAndStaysFreeBeforePrepare)
{
    LoneVoice lone;
    juce::AudioBuffer<float> out (2, 4800);
    out.clear();
    lone.play (out);

    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_FALSE (lone.voice->isVoiceActive());
}

// Only the first two channels of a buffer are written; a mono buffer gets the
// tone on its only channel.
TEST (DtmfVoice, WritesTheFirstChannelOfMonoAndTheFirstTwoOfWiderBuffers)
{
    for (const auto channels : { 1, 3 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        LoneVoice lone;
        lone.prepare();

        juce::AudioBuffer<float> out (channels, 4800);
        out.clear();
        if (channels == 3)
            juce::FloatVectorOperations::fill (out.getWritePointer (2), 0.25f, out.getNumSamples());

        lone.play (out);

        EXPECT_NEAR (toneAmplitude (out.getReadPointer (0, 480), 4320, 770.0, 48000.0), kSineAmplitude, 0.005);
        EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), kFullPeak, 0.01);
        if (channels == 3)
        {
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << "sample " << i;
            EXPECT_EQ (out.findMinMax (2, 0, out.getNumSamples()), juce::Range<float> (0.25f, 0.25f));
        }
    }
}

// A note outside the sixteen keys is refused at once: the voice stays free.
TEST (DtmfVoice, NoteOutsideTheKeysLeavesTheVoiceFree)
{
    LoneVoice lone;
    lone.prepare();
    lone.voice->setBaseMidiNote (66);

    juce::AudioBuffer<float> out (2, 480);
    out.clear();
    lone.play (out); // note 65, one below the keys

    EXPECT_FALSE (lone.voice->isVoiceActive());
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}
} // namespace velatone::test
