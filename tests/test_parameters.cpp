#include "support/test_helpers.h"

#include <cmath>
#include <limits>

namespace velatone::test
{
namespace
{
    struct ParamRow
    {
        const char* id;
        const char* name;
        enum Kind
        {
            Float,
            Int,
            Bool,
            Choice
        } kind;
        float minimum, maximum, interval, defaultValue;
        std::vector<const char*> choices;
        int versionHint = 1;
    };

    const std::vector<ParamRow>& expectedParameters()
    {
        using K = ParamRow::Kind;
        static const std::vector<ParamRow> rows {
            { "outputGain", "Output Gain", K::Float, 0.0f, 2.0f, 0.01f, 0.8f, {} },
            { "toneMode", "Tone Mode", K::Choice, 0, 2, 1, 0, { "Hold", "OneShot", "Spec" } },
            { "toneDurationMs", "Tone Duration (ms)", K::Float, 40.0f, 1000.0f, 1.0f, 200.0f, {} },
            { "attackMs", "Attack (ms)", K::Float, 0.5f, 100.0f, 0.1f, 2.0f, {} },
            { "releaseMs", "Release (ms)", K::Float, 1.0f, 1000.0f, 1.0f, 10.0f, {} },
            { "baseMidiNote", "Base MIDI Note", K::Int, 36, 84, 1, 60, {} },
            { "phoneFilterOn", "Phone Filter", K::Bool, 0, 1, 1, 0, {} },
            { "phoneFilterMix", "Phone Filter Mix", K::Float, 0.0f, 1.0f, 0.01f, 1.0f, {} },
            { "noiseAmount", "Noise Amount", K::Float, 0.0f, 0.1f, 0.0005f, 0.0f, {} },
            { "saturationAmount", "Saturation Amount", K::Float, 0.0f, 1.0f, 0.001f, 0.0f, {} },
            { "bitDepthSteps", "Bit Depth", K::Int, 8, 16, 1, 16, {} },
            { "stereoWidthPct", "Stereo Width", K::Float, 0.0f, 200.0f, 0.5f, 100.0f, {} },
            { "arpEnabled", "Arp Enabled", K::Bool, 0, 1, 1, 0, {} },
            { "arpTempoBpm", "Arp Tempo BPM", K::Float, 60.0f, 240.0f, 0.01f, 120.0f, {} },
            { "arpRateDivision", "Arp Rate Division", K::Choice, 0, 7, 1, 3, { "1/4", "1/4.", "1/4T", "1/8", "1/8.", "1/8T", "1/16", "1/16T" } },
            { "arpPatternSlot", "Arp Pattern Slot", K::Int, 0, 7, 1, 0, {} },
            { "arpPatternLength", "Arp Pattern Length", K::Int, 1, 16, 1, 8, {} },
            { "arpPlayMode", "Arp Play Mode", K::Choice, 0, 3, 1, 0, { "Forward", "Reverse", "PingPong", "Random" } },
            { "arpSyncToHost", "Arp Sync To Host", K::Bool, 0, 1, 1, 1, {} },
            { "arpSyncReset", "Arp Sync Reset", K::Bool, 0, 1, 1, 1, {} },
            { "arpRetrigMode", "Arp Retrigger Mode", K::Choice, 0, 1, 1, 0, { "None", "KeyDown" } },
            { "arpLatch", "Arp Latch", K::Bool, 0, 1, 1, 0, {} },
            { "arpRecord", "Arp Record", K::Bool, 0, 1, 1, 0, {} },
            { "arpGatePct", "Arp Gate %", K::Float, 1.0f, 100.0f, 0.1f, 60.0f, {} },
            { "arpMidiChannel", "Arp MIDI Channel", K::Int, 1, 16, 1, 1, {} },
            { "programSelect", "Program", K::Choice, 0, 3, 1, 0, { "0", "1", "2", "3" } },
            { "swingPct", "Swing %", K::Float, 0.0f, 100.0f, 0.1f, 0.0f, {} },
            { "intonationCents", "Intonation Cents", K::Float, 0.0f, 25.0f, 0.1f, 0.0f, {} },
            { "dialToneOn", "Dial Tone", K::Bool, 0, 1, 1, 0, {} },
            { "phoneFilterHPFreq", "Phone Filter HP Freq", K::Float, 20.0f, 1000.0f, 1.0f, 300.0f, {} },
            { "phoneFilterLPFreq", "Phone Filter LP Freq", K::Float, 1000.0f, 8000.0f, 1.0f, 3400.0f, {} },
            { "phoneFilterBPFreq", "Phone Filter BP Freq", K::Float, 500.0f, 4000.0f, 1.0f, 1850.0f, {} },
            { "twistDb", "Twist", K::Float, -12.0f, 12.0f, 0.1f, 0.0f, {}, 2 },
            { "rowOffsetPct", "Row Offset", K::Float, -5.0f, 5.0f, 0.01f, 0.0f, {}, 2 },
            { "columnOffsetPct", "Column Offset", K::Float, -5.0f, 5.0f, 0.01f, 0.0f, {}, 2 },
            { "lineTone", "Line Tone", K::Choice, 0, 7, 1, 0, { "Dial", "Ringback", "Busy", "Reorder", "Fax Calling", "Fax Answer", "Modem Answer", "2600 Hz" }, 3 },
            { "toneRegion", "Region", K::Choice, 0, 2, 1, 0, { "North America", "United Kingdom", "Europe" }, 3 },
            { "lineCodec", "Codec", K::Choice, 0, 4, 1, 0, { "Off", "\xce\xbc-law", "A-law", "G.726", "GSM" }, 3 },
            { "signalling", "Signalling", K::Choice, 0, 5, 1, 0, { "DTMF", "MF R1", "R2 Forward", "R2 Backward", "SS5", "Pulse" }, 4 },
            { "pulseRate", "Pulse Rate", K::Choice, 0, 1, 1, 0, { "10 pps", "20 pps" }, 4 },
        };
        return rows;
    }
} // namespace

TEST_F (ProcessorTest, ExposesTheParameterTableInHostOrder)
{
    const auto& rows = expectedParameters();
    const auto& hostParams = processor->getParameters();
    ASSERT_EQ (hostParams.size(), (int) rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParams[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), row.versionHint);
        EXPECT_TRUE (p->getLabel().isEmpty());

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (plainValue (row.id), row.defaultValue);

        switch (row.kind)
        {
            case ParamRow::Float:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_FLOAT_EQ (range.interval, row.interval);
                EXPECT_FLOAT_EQ (range.skew, 1.0f);
                EXPECT_FALSE (range.symmetricSkew);
                break;
            case ParamRow::Int:
                ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
                break;
            case ParamRow::Bool:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
            case ParamRow::Choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                juce::StringArray expected;
                for (auto* c : row.choices)
                    expected.add (juce::String::fromUTF8 (c));
                EXPECT_EQ (choice->choices, expected);
                break;
            }
        }
    }
}

// Each guarded parameter, pushed out of range, comes back as the current
// program's value; the smoothed copy (where there is one) jumps with it.
TEST_F (ProcessorTest, SanitizeRepairsEachGuardedParameterFromTheCurrentProgram)
{
    processor->applyProgramChange (1, true); // "Phone Line"

    struct Case
    {
        const char* id;
        float bad;
        float expected;
        float (*smoothed) (const Processor&);
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases {
        { "outputGain", 0.0f, 0.85f, &ProcessorInspector::outputGainSmoothed },
        { "outputGain", nan, 0.85f, &ProcessorInspector::outputGainSmoothed },
        { "phoneFilterMix", -0.5f, 1.0f, &ProcessorInspector::phoneFilterMixSmoothed },
        { "noiseAmount", nan, 0.02f, &ProcessorInspector::noiseSmoothed },
        { "saturationAmount", inf, 0.1f, &ProcessorInspector::saturationSmoothed },
        { "bitDepthSteps", 3.0f, 14.0f, nullptr },
        { "stereoWidthPct", 250.0f, 90.0f, &ProcessorInspector::stereoWidthSmoothed },
    };

    prepare();
    renderBlock();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        processor->getValueTreeState().getRawParameterValue (c.id)->store (c.bad);

        const auto widthBefore = ProcessorInspector::stereoWidthSmoothed (*processor);
        processor->sanitizeParameters (false);
        EXPECT_FLOAT_EQ (plainValue (c.id), c.expected);
        EXPECT_NEAR (param (c.id).convertFrom0to1 (param (c.id).getValue()), c.expected, 1.0e-4f);

        renderBlock (1);
        if (c.smoothed != nullptr)
            EXPECT_FLOAT_EQ (c.smoothed (*processor), c.expected) << "smoothed copy must jump, not ramp";
        else
            EXPECT_FLOAT_EQ (ProcessorInspector::stereoWidthSmoothed (*processor), widthBefore);
    }
}

TEST_F (ProcessorTest, SanitizeAcceptsTheEdgesOfTheAcceptedRanges)
{
    prepare();
    processor->getValueTreeState().getRawParameterValue ("outputGain")->store (0.05f);
    processor->getValueTreeState().getRawParameterValue ("stereoWidthPct")->store (200.0f);
    processor->sanitizeParameters (false);
    EXPECT_FLOAT_EQ (plainValue ("outputGain"), 0.05f);
    EXPECT_FLOAT_EQ (plainValue ("stereoWidthPct"), 200.0f);

    processor->getValueTreeState().getRawParameterValue ("outputGain")->store (0.0499f);
    processor->sanitizeParameters (false);
    EXPECT_FLOAT_EQ (plainValue ("outputGain"), 0.8f);
}

TEST_F (ProcessorTest, OnlyTheNotifyingRepairReachesTheHost)
{
    HostListener host;
    processor->addListener (&host);

    processor->getValueTreeState().getRawParameterValue ("noiseAmount")->store (-1.0f);
    processor->sanitizeParameters (false);
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.0f);
    EXPECT_FALSE (host.sawParameter (*processor, "noiseAmount"));

    processor->getValueTreeState().getRawParameterValue ("noiseAmount")->store (-1.0f);
    processor->sanitizeParameters (true);
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.0f);
    EXPECT_TRUE (host.sawParameter (*processor, "noiseAmount"));

    processor->removeListener (&host);
}

// Whatever a host hands over, the block renders finite audio.
TEST_F (ProcessorTest, NonFiniteParameterValuesNeverReachTheOutput)
{
    prepare();
    renderBlock();

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            processor->getValueTreeState().getRawParameterValue (ranged->paramID)->store (nan);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    renderBlock (midi);
    renderBlock();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
} // namespace velatone::test
