// What a host sees of the parameters and programs, written down independently
// of the plug-in's sources so that a change on either side shows here.

#include "expected_parameters.h"
#include "hosted_plugin.h"

#include <algorithm>
#include <array>

namespace velatone::host
{
namespace
{
    using HostParameters = HostedFormat;
} // namespace

TEST_P (HostParameters, AHostSeesEveryParameterWithItsNameAndDefault)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();

    for (size_t i = 0; i < kExpected.size(); ++i)
    {
        const auto& row = kExpected[i];
        SCOPED_TRACE (row.id);
        auto* parameter = findParameter (*plugin, row.name);
        ASSERT_NE (parameter, nullptr);

        // VST3 hosts list parameters in the plug-in's order; LV2 has no order
        // and JUCE's host sorts them by URI, so there the URI is what matters.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (parameters.indexOf (parameter), (int) i);
        }
        else if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
        {
            EXPECT_EQ (hosted->getParameterID(), juce::String ("des:urn:tallowen:velatone:") + row.id);
        }

        const auto normalisedDefault = (row.defaultValue - row.minimum) / (row.maximum - row.minimum);
        EXPECT_NEAR (parameter->getDefaultValue(), normalisedDefault, 1.0e-5f);
        EXPECT_NEAR (parameter->getValue(), normalisedDefault, 1.0e-5f) << "the value a fresh instance reports";
        if (row.defaultText != nullptr)
        {
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), row.defaultText);
        }
    }

    // What else a host lists belongs to the format: its bypass switch, its
    // program switch (which VST3 also names "Program"), and in VST3 the
    // parameters that carry MIDI controllers.
    std::vector<juce::AudioProcessorParameter*> ours;
    for (const auto& row : kExpected)
        ours.push_back (findParameter (*plugin, row.name));

    for (auto* parameter : parameters)
    {
        if (std::find (ours.begin(), ours.end(), parameter) != ours.end())
            continue;
        const auto name = parameter->getName (1024);
        EXPECT_TRUE (parameter == plugin->getBypassParameter() || name == "Program" || name.startsWith ("MIDI CC "))
            << name;
    }
}

TEST_P (HostParameters, TheFourProgramsAreListedAndSelectingOneSetsItsValues)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // VST3 lists the programs in the plug-in's order. LV2 knows them as presets,
    // which have no order, so there a program is found by its name.
    const std::array<juce::String, 4> names { "Clean", "Phone Line", "Lo-Fi", "Wide" };
    ASSERT_EQ (plugin->getNumPrograms(), 4);
    juce::StringArray listed;
    for (int i = 0; i < 4; ++i)
        listed.add (plugin->getProgramName (i));
    std::array<int, 4> hostIndex {};
    for (int program = 0; program < 4; ++program)
    {
        hostIndex[(size_t) program] = listed.indexOf (names[(size_t) program]);
        ASSERT_GE (hostIndex[(size_t) program], 0) << names[(size_t) program] << " is not listed";
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (hostIndex[(size_t) program], program);
        }
    }

    struct ProgramValues
    {
        float outputGain, phoneFilterOn, noiseAmount, saturationAmount, bitDepthSteps, stereoWidthPct;
    };
    const std::array<ProgramValues, 4> programs { {
        { 0.8f, 0.0f, 0.0f, 0.0f, 16.0f, 100.0f },
        { 0.85f, 1.0f, 0.02f, 0.1f, 14.0f, 90.0f },
        { 0.9f, 1.0f, 0.05f, 0.5f, 10.0f, 80.0f },
        { 1.0f, 0.0f, 0.01f, 0.15f, 16.0f, 160.0f },
    } };

    // Selected in an order that never repeats the previous program.
    for (const auto program : { 2, 1, 3, 0 })
    {
        SCOPED_TRACE (names[(size_t) program]);
        plugin->setCurrentProgram (hostIndex[(size_t) program]);
        render (*plugin, 1024, 512);
        pumpMessages();

        const auto& values = programs[(size_t) program];
        EXPECT_NEAR (hostValue (*plugin, "programSelect"), (float) program, 1.0e-3f);
        EXPECT_NEAR (hostValue (*plugin, "outputGain"), values.outputGain, 1.0e-3f);
        EXPECT_NEAR (hostValue (*plugin, "phoneFilterOn"), values.phoneFilterOn, 1.0e-3f);
        EXPECT_NEAR (hostValue (*plugin, "noiseAmount"), values.noiseAmount, 1.0e-4f);
        EXPECT_NEAR (hostValue (*plugin, "saturationAmount"), values.saturationAmount, 1.0e-3f);
        EXPECT_NEAR (hostValue (*plugin, "bitDepthSteps"), values.bitDepthSteps, 1.0e-3f);
        EXPECT_NEAR (hostValue (*plugin, "stereoWidthPct"), values.stereoWidthPct, 1.0e-2f);
        EXPECT_EQ (plugin->getCurrentProgram(), hostIndex[(size_t) program]);
    }
}

VELATONE_FOR_EACH_FORMAT (HostParameters);
} // namespace velatone::host
