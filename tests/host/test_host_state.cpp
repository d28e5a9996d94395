// Saving and restoring through the hosts' state interfaces: parameters,
// patterns and the bytes themselves, which hosts and validators compare.

#include "expected_parameters.h"
#include "hosted_plugin.h"

#include <algorithm>

namespace velatone::host
{
namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr int kBaseNote = 60;

    struct Setting
    {
        const char* id;
        float value;
    };

    /** The formats hand parameter changes over in the audio callback, and a value
        the plug-in changes itself (a program's) is told to the host from the
        message thread, so it reaches the host a callback later: a few blocks and
        turns of the message loop let every change arrive. */
    void settle (juce::AudioPluginInstance& plugin)
    {
        constexpr int kRounds = 4;
        constexpr int kPumpMs = 50;
        for (int i = 0; i < kRounds; ++i)
        {
            render (plugin, kBlock, kBlock);
            pumpMessages (kPumpMs);
        }
    }

    void apply (juce::AudioPluginInstance& plugin, std::initializer_list<Setting> settings)
    {
        for (const auto& setting : settings)
            setHostValue (plugin, setting.id, setting.value);
        settle (plugin);
    }

    /** Records `keys` (key indices) into the active pattern slot by playing them with recording on. */
    void recordKeys (juce::AudioPluginInstance& plugin, std::initializer_list<int> keys)
    {
        apply (plugin, { { "arpRecord", 1.0f } });
        std::vector<TimedMidi> played;
        int sample = 0;
        for (const auto key : keys)
        {
            played.push_back ({ sample, juce::MidiMessage::noteOn (1, kBaseNote + key, 1.0f) });
            played.push_back ({ sample + 2000, juce::MidiMessage::noteOff (1, kBaseNote + key) });
            sample += 4000;
        }
        render (plugin, sample + kBlock, kBlock, played);
        apply (plugin, { { "arpRecord", 0.0f } });
    }

    std::vector<int> playedNotes (const Rendering& rendering, int channel)
    {
        std::vector<int> notes;
        for (const auto& event : rendering.midiOut)
            if (event.message.isNoteOn() && event.message.getChannel() == channel)
                notes.push_back (event.message.getNoteNumber());
        return notes;
    }

    /** The plain values of the plug-in's parameters as the host holds them. */
    std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (const auto& row : kExpected)
            values.push_back (hostValue (plugin, row.id));
        return values;
    }

    void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4f * (kExpected[i].maximum - kExpected[i].minimum)) << kExpected[i].id;
    }

    using HostState = HostedFormat;
} // namespace

TEST_P (HostState, ParametersAndPatternsComeBackAndSaveToTheSameBytes)
{
    auto plugin = loadPlugin (GetParam(), kRate, kBlock);
    ASSERT_NE (plugin, nullptr);
    render (*plugin, kBlock, kBlock);

    // Everything away from its default: a program, the tone, the sequencer, the
    // filter's corners, and a pattern recorded into an empty slot.
    apply (*plugin, { { "programSelect", 1.0f }, { "toneMode", 2.0f }, { "toneDurationMs", 300.0f }, { "attackMs", 5.0f }, { "releaseMs", 50.0f }, { "baseMidiNote", (float) kBaseNote }, { "arpTempoBpm", 150.0f }, { "arpRateDivision", 6.0f }, { "arpPatternSlot", 3.0f }, { "arpPatternLength", 6.0f }, { "arpSyncToHost", 0.0f }, { "arpGatePct", 40.0f }, { "arpMidiChannel", 5.0f }, { "swingPct", 20.0f }, { "intonationCents", 3.0f }, { "phoneFilterHPFreq", 400.0f }, { "phoneFilterLPFreq", 3000.0f }, { "phoneFilterBPFreq", 1500.0f }, { "twistDb", -4.5f }, { "rowOffsetPct", 1.2f }, { "columnOffsetPct", -2.0f } });
    recordKeys (*plugin, { 0, 5, 10, 14 }); // "1", "5", "9", "#"

    const auto saved = saveState (*plugin);
    const auto savedValues = hostValues (*plugin);
    ASSERT_GT (saved.getSize(), 0u);

    // Then everything changed again, the pattern too.
    apply (*plugin, { { "programSelect", 2.0f }, { "toneMode", 0.0f }, { "attackMs", 20.0f }, { "arpTempoBpm", 90.0f }, { "arpMidiChannel", 9.0f }, { "phoneFilterHPFreq", 600.0f }, { "arpPatternLength", 8.0f }, { "twistDb", 3.0f }, { "columnOffsetPct", 0.5f } });
    recordKeys (*plugin, { 15 });
    ASSERT_NE (saveState (*plugin), saved) << "the changes did not reach the saved state";

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    render (*plugin, kBlock, kBlock);
    pumpMessages();

    expectSameValues (hostValues (*plugin), savedValues);
    EXPECT_EQ (saveState (*plugin), saved) << "saving right after a restore gives other bytes";

    // The restored pattern is the one the sequencer plays, on the restored
    // channel; in Hold mode, where every step sounds.
    apply (*plugin, { { "toneMode", 0.0f }, { "arpLatch", 1.0f }, { "arpEnabled", 1.0f } });
    const auto notes = playedNotes (render (*plugin, (int) (2.0 * kRate), kBlock), 5);
    const std::vector<int> pattern { kBaseNote + 0, kBaseNote + 5, kBaseNote + 10, kBaseNote + 14 };
    // The sequence may have begun in the block that enabled it.
    const auto first = std::find (notes.begin(), notes.end(), pattern.front());
    ASSERT_GE (std::distance (first, notes.end()), (std::ptrdiff_t) pattern.size());
    EXPECT_EQ (std::vector<int> (first, first + (std::ptrdiff_t) pattern.size()), pattern);
}

TEST_P (HostState, AStateRestoredIntoAFreshInstanceSavesToTheSameBytes)
{
    auto first = loadPlugin (GetParam(), kRate, kBlock);
    ASSERT_NE (first, nullptr);
    apply (*first, { { "programSelect", 3.0f }, { "arpTempoBpm", 133.0f }, { "baseMidiNote", 48.0f } });
    const auto saved = saveState (*first);
    const auto savedValues = hostValues (*first);

    auto second = loadPlugin (GetParam(), 44100.0, 64);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    render (*second, 64, 64);
    pumpMessages();

    expectSameValues (hostValues (*second), savedValues);
    EXPECT_EQ (saveState (*second), saved);
}

VELATONE_FOR_EACH_FORMAT (HostState);
} // namespace velatone::host
