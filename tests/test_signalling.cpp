#include "support/tone_test.h"

#include "dtmfvoice.h"

#include "telephony/signalling_systems.h"
#include "telephony/spandsp_signal_receivers.h"

#include <cstdio>
#include <string>
#include <vector>

// The keys of every signalling system through the whole instrument: what a
// receiver of the system decodes, the frequencies and lengths a meter reads,
// and the clicks of pulse dialling counted and timed.

namespace velatone::test
{
namespace
{
    using signalling::System;

    constexpr int kKeyBaseNote = 60;
    // Between one Spec signal's gap and the next press.
    constexpr double kPressMarginMs = 10.0;

    struct Played
    {
        Capture capture;
        std::vector<juce::int64> pressedAt; // where each key's press went in
    };

    class SignallingTest : public ToneTest
    {
    protected:
        void choose (System system, Processor::ToneMode mode = Processor::ToneMode::Spec)
        {
            setPlainValue (params::signalling, (float) system);
            setToneMode (mode);
        }

        double specMs (System system, int key) const
        {
            return signalling::specToneMs (system, key, plainValue (params::toneDurationMs), pulseTiming(), envelope());
        }

        signalling::EnvelopeTimes envelope() const { return DtmfVoice::receivedEnvelope (plainValue (params::attackMs), plainValue (params::releaseMs)); }

        signalling::PulseTiming pulseTiming() const
        {
            return signalling::pulseTimingFor ((dsp::Region) (int) plainValue (params::toneRegion), (int) plainValue (params::pulseRate));
        }

        /** Presses each of `keys` in turn, each once the one before and its
            Spec gap are over, and renders until the last is done. */
        Played play (System system, const std::vector<int>& keys)
        {
            std::vector<TimedMidi> input;
            Played played;
            double at = kPressMarginMs;
            const auto gap = signalling::specGapMs (system, pulseTiming(), envelope());
            for (const auto key : keys)
            {
                played.pressedAt.push_back (samples (at));
                input.push_back ({ samples (at), noteOn (kKeyBaseNote + key) });
                input.push_back ({ samples (at + 5.0), noteOff (kKeyBaseNote + key) });
                at += specMs (system, key) + gap + kPressMarginMs;
            }
            played.capture = run (samples (at + 50.0), input);
            return played;
        }
    };

    std::vector<int> allKeys()
    {
        std::vector<int> keys;
        for (int k = 0; k < signalling::kNumKeys; ++k)
            keys.push_back (k);
        return keys;
    }

    /** Where each note-on and the next note-off of the same note fell. */
    std::vector<std::pair<juce::int64, juce::int64>> noteSpans (const Capture& c)
    {
        std::vector<std::pair<juce::int64, juce::int64>> spans;
        for (size_t i = 0; i < c.midi.size(); ++i)
        {
            if (! c.midi[i].message.isNoteOn())
                continue;
            for (auto j = i + 1; j < c.midi.size(); ++j)
                if (c.midi[j].message.isNoteOff() && c.midi[j].message.getNoteNumber() == c.midi[i].message.getNoteNumber())
                {
                    spans.push_back ({ c.midi[i].time, c.midi[j].time });
                    break;
                }
        }
        return spans;
    }
} // namespace

//==============================================================================
// The table against the standards as this file states them, written out
// independently: MF R1's and SS5's pairs by key, and R2's by signal number.
TEST (SignallingTable, PutsEachStandardsSignalsOnTheirKeys)
{
    struct Row
    {
        System system;
        const char* keys; // keypad characters
        std::vector<std::pair<int, int>> hz;
    };
    const std::vector<Row> rows {
        { System::mfR1, "123A456B789C*0#", { { 700, 900 }, { 700, 1100 }, { 900, 1100 }, { 900, 1700 }, { 700, 1300 }, { 900, 1300 }, { 1100, 1300 }, { 1300, 1700 }, { 700, 1500 }, { 900, 1500 }, { 1100, 1500 }, { 700, 1700 }, { 1100, 1700 }, { 1300, 1500 }, { 1500, 1700 } } },
        { System::ss5, "1234567890*A#BCD", { { 700, 900 }, { 700, 1100 }, { 900, 1100 }, { 700, 1300 }, { 900, 1300 }, { 1100, 1300 }, { 700, 1500 }, { 900, 1500 }, { 1100, 1500 }, { 1300, 1500 }, { 1100, 1700 }, { 1300, 1700 }, { 1500, 1700 }, { 2400, 0 }, { 2600, 0 }, { 2400, 2600 } } },
        // Signals 1 to 15: keys 1-9, 0 (10), B, C, D (11-13), * (14), # (15).
        { System::r2Forward, "1234567890BCD*#", { { 1380, 1500 }, { 1380, 1620 }, { 1500, 1620 }, { 1380, 1740 }, { 1500, 1740 }, { 1620, 1740 }, { 1380, 1860 }, { 1500, 1860 }, { 1620, 1860 }, { 1740, 1860 }, { 1380, 1980 }, { 1500, 1980 }, { 1620, 1980 }, { 1740, 1980 }, { 1860, 1980 } } },
        { System::r2Backward, "1234567890BCD*#", { { 1020, 1140 }, { 900, 1140 }, { 900, 1020 }, { 780, 1140 }, { 780, 1020 }, { 780, 900 }, { 660, 1140 }, { 660, 1020 }, { 660, 900 }, { 660, 780 }, { 540, 1140 }, { 540, 1020 }, { 540, 900 }, { 540, 780 }, { 540, 660 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (signalling::tableOf (row.system).name);
        int sounding = 0;
        for (const auto& signal : signalling::tableOf (row.system).keys)
            sounding += signal.sounds() ? 1 : 0;
        EXPECT_EQ (sounding, (int) row.hz.size()) << "every other key is silent";
        for (size_t i = 0; i < row.hz.size(); ++i)
        {
            const auto& signal = signalling::signalOf (row.system, signalling::keyOfCharacter (row.keys[i]));
            EXPECT_EQ (signal.lowHz, row.hz[i].first) << row.keys[i];
            EXPECT_EQ (signal.highHz, row.hz[i].second) << row.keys[i];
        }
    }
    // Pulse dialling: the digits as their counts, 0 as ten, the letters and * # silent.
    for (int k = 0; k < signalling::kNumKeys; ++k)
    {
        const auto c = signalling::kKeyCharacters[(size_t) k];
        const auto& signal = signalling::signalOf (System::pulse, k);
        EXPECT_EQ (signal.pulses, c == '0' ? 10 : (c >= '1' && c <= '9' ? c - '0' : 0)) << c;
    }
}

//==============================================================================
// Every key of every two-frequency system, played through the plug-in in the
// Spec mode, decodes as its own signal in spandsp's receiver for the system,
// and the keys without a signal, SS5's line signals too, decode as nothing.
TEST_F (SignallingTest, EveryMfSignalDecodesAsItselfInSpandspsReceiver)
{
    start();
    const std::pair<System, telephony::MfCode> systems[] = {
        { System::mfR1, telephony::MfCode::bellMf },
        { System::r2Forward, telephony::MfCode::r2Forward },
        { System::r2Backward, telephony::MfCode::r2Backward },
        { System::ss5, telephony::MfCode::bellMf },
    };
    for (const auto& [system, code] : systems)
    {
        SCOPED_TRACE (signalling::tableOf (system).name);
        choose (system);
        std::string expected;
        for (const auto& signal : signalling::tableOf (system).keys)
            if (signal.receiverCode != '\0')
                expected += signal.receiverCode;

        const auto played = play (system, allKeys());
        EXPECT_EQ (telephony::decodeMf (code, played.capture.channel (0), played.capture.length(), sampleRate), expected);
        // The other direction's receiver hears none of R2's signals.
        if (code != telephony::MfCode::bellMf)
        {
            const auto other = code == telephony::MfCode::r2Forward ? telephony::MfCode::r2Backward : telephony::MfCode::r2Forward;
            EXPECT_EQ (telephony::decodeMf (other, played.capture.channel (0), played.capture.length(), sampleRate), "");
        }
    }
}

// Each signal alone: its tones at their frequencies, no tone where a single
// one belongs, and its Spec length to the sample. Prints the table of
// every system's signals as measured.
TEST_F (SignallingTest, EverySignalSoundsItsFrequenciesForItsStandardLength)
{
    start();
    std::printf ("%-11s %-9s %9s %9s %9s %9s %8s %8s\n", "system", "signal", "low Hz", "measured", "high Hz", "measured", "spec ms", "measured");
    for (const auto system : { System::dtmf, System::mfR1, System::r2Forward, System::r2Backward, System::ss5 })
    {
        const auto& table = signalling::tableOf (system);
        choose (system);
        for (int key = 0; key < signalling::kNumKeys; ++key)
        {
            const auto& signal = signalling::signalOf (system, key);
            SCOPED_TRACE (std::string (table.name) + " key " + signalling::kKeyCharacters[(size_t) key]);
            const auto played = play (system, { key });
            const auto& c = played.capture;
            if (! signal.sounds())
            {
                EXPECT_LT (peakLevel (c.channel (0), c.length()), kSilence);
                continue;
            }

            const auto spans = noteSpans (c);
            ASSERT_EQ (spans.size(), 1u);
            const auto lengthMs = (double) (spans[0].second - spans[0].first) * 1000.0 / sampleRate;
            // The scheduler counts the note-on's own sample as the tone's first.
            EXPECT_NEAR ((double) (spans[0].second - spans[0].first), samples (specMs (system, key)), 1.0);

            // The middle of the tone, clear of the envelope's edges.
            const auto from = (int) spans[0].first + samples (10.0);
            const auto length = (int) (spans[0].second - spans[0].first) - samples (15.0);
            const auto* x = c.channel (0, from);
            const auto low = peakFrequency (x, length, signal.lowHz, 5.0, sampleRate);
            EXPECT_NEAR (low, signal.lowHz, 0.1);
            auto high = 0.0;
            if (signal.isPair())
            {
                high = peakFrequency (x, length, signal.highHz, 5.0, sampleRate);
                EXPECT_NEAR (high, signal.highHz, 0.1);
                EXPECT_NEAR (toneAmplitude (x, length, signal.lowHz, sampleRate), toneAmplitude (x, length, signal.highHz, sampleRate), 0.005);
            }
            else
            {
                // One tone at the level of one of a pair's.
                EXPECT_NEAR (toneAmplitude (x, length, signal.lowHz, sampleRate), 0.496, 0.005);
            }
            std::printf ("%-11s %-9s %9.1f %9.2f %9.1f %9.2f %8.1f %8.2f\n", table.name, signal.label, signal.lowHz, low, signal.highHz, high,
                         specMs (system, key), lengthMs);
        }
    }
}

// In the Spec mode MF R1's KP lasts 100 ms and its other signals 68 ms, with
// 68 ms between them: a string of signals keeps the standard's pace.
TEST_F (SignallingTest, SpecKeepsEachSystemsPaceBetweenSignals)
{
    start();
    struct Case
    {
        System system;
        const char* keys;
        std::vector<double> toneMs;
        double gapMs;
    };
    for (const auto& [system, keys, toneMs, gapMs] : { Case { System::mfR1, "*12#", { 100.0, 68.0, 68.0, 68.0 }, 68.0 },
                                                       Case { System::ss5, "*1#", { 100.0, 55.0, 55.0 }, 55.0 },
                                                       Case { System::r2Forward, "12", { 150.0, 150.0 }, 150.0 } })
    {
        SCOPED_TRACE (signalling::tableOf (system).name);
        choose (system);
        std::vector<TimedMidi> presses;
        // One press per millisecond, key after key: each is taken as soon as the Spec mode lets it.
        const std::string sequence (keys);
        double at = 0.0;
        for (size_t i = 0; i < sequence.size(); ++i)
        {
            const auto note = kKeyBaseNote + signalling::keyOfCharacter (sequence[i]);
            const auto until = at + toneMs[i] + gapMs;
            for (; at < until; at += 1.0)
                presses.push_back ({ samples (at), noteOn (note) });
        }
        const auto spans = noteSpans (run (samples (at + 100.0), presses));
        ASSERT_EQ (spans.size(), sequence.size());
        // Each note held shorter, and each gap longer, by as much as the
        // envelope lengthens a tone to a receiver: the pace is the standard's.
        const auto lengthening = envelope().lengtheningMs();
        ASSERT_GT (lengthening, 1.0);
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_NEAR ((double) (spans[i].second - spans[i].first), samples (toneMs[i] - lengthening), 1.0) << i;
            if (i > 0)
            {
                EXPECT_NEAR ((double) (spans[i].first - spans[i - 1].second), (double) samples (gapMs + lengthening), (double) samples (1.0)) << i;
            }
        }
    }
}

// A key sounds the same to the sample whatever blocks the host hands over:
// the pulses' trains and the MF signals' Spec lengths run across block edges
// as they would in one block.
TEST_F (SignallingTest, EverySystemSoundsTheSameInAnyBlockSize)
{
    for (const auto system : { System::mfR1, System::r2Backward, System::ss5, System::pulse })
    {
        SCOPED_TRACE (signalling::tableOf (system).name);
        std::vector<std::vector<float>> renders;
        for (const auto block : { 480, 37, 1024 })
        {
            start (kSampleRate, block);
            choose (system);
            const auto keys = std::vector<int> { signalling::keyOfCharacter ('*'), signalling::keyOfCharacter ('0'), signalling::keyOfCharacter ('B') };
            const auto played = play (system, keys);
            renders.emplace_back (played.capture.channel (0), played.capture.channel (0) + played.capture.length());
        }
        ASSERT_GT (peakLevel (renders[0].data(), (int) renders[0].size()), 0.1f);
        EXPECT_EQ (renders[1], renders[0]);
        EXPECT_EQ (renders[2], renders[0]);
    }
}
} // namespace velatone::test
