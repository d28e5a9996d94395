// Audio and MIDI through the hosts' audio callbacks at the rates and block
// sizes hosts use, including block sizes no host announced.

#include "hosted_plugin.h"

#include <random>

namespace velatone::host
{
namespace
{
    constexpr int kKey5Note = 65; // key "5" with the default base note 60
    constexpr double kKey5Low = 770.0, kKey5High = 1336.0;
    constexpr double kHeldSeconds = 0.15, kAfterReleaseSeconds = 0.15;
    // The release lasts 10 ms by default; whatever remains after this is a fault.
    constexpr double kReleaseAllowanceSeconds = 0.05;
    constexpr float kSilence = 1.0e-4f;

    struct RenderCase
    {
        Format format;
        double sampleRate;
        int announcedBlockSize;
        int blockSize;
    };

    std::string describe (const RenderCase& c)
    {
        return formatName (c.format) + "_" + std::to_string ((int) c.sampleRate) + "Hz_announced"
               + std::to_string (c.announcedBlockSize) + "_blocks" + std::to_string (c.blockSize);
    }

    std::string renderCaseName (const testing::TestParamInfo<RenderCase>& info) { return describe (info.param); }

    std::vector<RenderCase> renderCases()
    {
        std::vector<RenderCase> cases;
        for (const auto format : { Format::vst3, Format::lv2 })
        {
            for (const auto rate : { 44100.0, 48000.0, 96000.0 })
                for (const auto block : { 1, 17, 64, 512, 4096 })
                    cases.push_back ({ format, rate, block, block });
        }

        // Blocks larger than the host announced in prepareToPlay. Both formats
        // forbid them, but an LV2 plug-in works on the host's own port buffers
        // and so meets them when a host breaks the rule. A VST3 host never may:
        // the format's wrapper copies the output through buffers of the announced size.
        cases.push_back ({ Format::lv2, 48000.0, 64, 512 });
        cases.push_back ({ Format::lv2, 44100.0, 512, 4096 });
        return cases;
    }

    [[maybe_unused]] void PrintTo (const RenderCase& c, std::ostream* out) { *out << describe (c); }

    class HostRender : public testing::TestWithParam<RenderCase>
    {
    };
} // namespace

TEST_P (HostRender, AKeySoundsItsTwoTonesWhileHeldAndFallsSilentAfterRelease)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin (c.format, c.sampleRate, c.announcedBlockSize);
    ASSERT_NE (plugin, nullptr);

    const auto release = secondsToSamples (kHeldSeconds, c.sampleRate);
    const auto total = release + secondsToSamples (kAfterReleaseSeconds, c.sampleRate);
    const auto out = render (*plugin, total, c.blockSize,
                             { { 0, juce::MidiMessage::noteOn (1, kKey5Note, 0.8f) },
                               { release, juce::MidiMessage::noteOff (1, kKey5Note) } });

    ASSERT_TRUE (allFinite (out.audio));

    // Both tones of the key, well above everything else, while it is held.
    const auto from = secondsToSamples (0.02, c.sampleRate);
    const auto low = toneLevel (out.audio, c.sampleRate, kKey5Low, from, release);
    const auto high = toneLevel (out.audio, c.sampleRate, kKey5High, from, release);
    const auto between = toneLevel (out.audio, c.sampleRate, 1000.0, from, release);
    EXPECT_GT (low, 0.05f);
    EXPECT_GT (high, 0.05f);
    EXPECT_LT (between, 0.1f * juce::jmin (low, high));
    EXPECT_GT (rms (out.audio, out.audio.getNumChannels() - 1, from, release), 0.05f) << "the last channel is silent";

    const auto silentFrom = release + secondsToSamples (kReleaseAllowanceSeconds, c.sampleRate);
    EXPECT_LT (peak (out.audio, silentFrom, total), kSilence);
}

INSTANTIATE_TEST_SUITE_P (Matrix, HostRender, testing::ValuesIn (renderCases()), renderCaseName);

//==============================================================================
using HostMidi = HostedFormat;

TEST_P (HostMidi, TheMidiOutputCarriesThePlayedNotesAtTheirSamples)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    auto plugin = loadPlugin (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->producesMidi());

    // Keys 1, 9, #, D, some in the middle of a block, one note-off sharing a block with a note-on.
    const std::vector<TimedMidi> played {
        { 10, juce::MidiMessage::noteOn (1, 60, 0.5f) },
        { 700, juce::MidiMessage::noteOff (1, 60) },
        { 1000, juce::MidiMessage::noteOn (1, 70, 1.0f) },
        { 1901, juce::MidiMessage::noteOff (1, 70) },
        { 1930, juce::MidiMessage::noteOn (1, 74, 0.25f) },
        { 2500, juce::MidiMessage::noteOff (1, 74) },
        { 2563, juce::MidiMessage::noteOn (1, 75, 0.75f) },
        { 3200, juce::MidiMessage::noteOff (1, 75) },
    };
    const auto out = render (*plugin, 4096, block, played);

    ASSERT_EQ (out.midiOut.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& sent = played[i];
        const auto& received = out.midiOut[i];
        EXPECT_EQ (received.sample, sent.sample);
        EXPECT_EQ (received.message.isNoteOn(), sent.message.isNoteOn());
        EXPECT_EQ (received.message.isNoteOff(), sent.message.isNoteOff());
        EXPECT_EQ (received.message.getNoteNumber(), sent.message.getNoteNumber());
        if (sent.message.isNoteOn())
        {
            EXPECT_NEAR (received.message.getFloatVelocity(), sent.message.getFloatVelocity(), 1.0f / 127.0f);
        }
    }
}

TEST_P (HostMidi, RandomParameterValuesBetweenBlocksKeepTheOutputFinite)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    auto plugin = loadPlugin (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);

    std::mt19937 random (20240611u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& parameters = plugin->getParameters();
    std::uniform_int_distribution<int> anyParameter (0, parameters.size() - 1);
    std::uniform_int_distribution<int> anyNote (56, 80);

    float loudest = 0.0f;
    for (int round = 0; round < 300; ++round)
    {
        for (int change = 0; change < 4; ++change)
        {
            auto* parameter = parameters[anyParameter (random)];
            if (parameter != plugin->getBypassParameter())
                parameter->setValueNotifyingHost (unit (random));
        }

        const auto note = anyNote (random);
        const auto out = render (*plugin, block, block,
                                 { { 0, juce::MidiMessage::noteOn (1, note, unit (random)) },
                                   { block / 2, juce::MidiMessage::noteOff (1, note) } });
        ASSERT_TRUE (allFinite (out.audio)) << "after round " << round;
        loudest = juce::jmax (loudest, peak (out.audio, 0, block));
        if ((round % 50) == 0)
            pumpMessages (1);
    }
    EXPECT_GT (loudest, 0.0f) << "the fuzz never got a sound out";
}

VELATONE_FOR_EACH_FORMAT (HostMidi);
} // namespace velatone::host
