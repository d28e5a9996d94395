// velatone-render --preset: one of the user's presets by its name, or a preset
// file, sounds as its values given one by one; what it cannot use is reported.

#include "render_test_support.h"
#include "support/data_home.h"

#include "programs/preset_folder.h"

#include <charconv>

namespace velatone::test
{
namespace
{
    /** A sound far from the defaults in every part of the line and the tones. */
    presets::Sound testSound()
    {
        // Parameters the list leaves out keep the value that defaults() gave them, so it need not
        // cover the whole table.
        auto sound = presets::Sound::defaults();
        const std::pair<const char*, float> values[] = {
            { params::outputGain, 0.7f },
            { params::toneMode, 1.0f },
            { params::toneDurationMs, 120.0f },
            { params::attackMs, 5.5f },
            { params::releaseMs, 30.0f },
            { params::phoneFilterOn, 1.0f },
            { params::phoneFilterMix, 0.8f },
            { params::noiseAmount, 0.01f },
            { params::saturationAmount, 0.3f },
            { params::bitDepthSteps, 12.0f },
            { params::stereoWidthPct, 150.0f },
            { params::intonationCents, 10.0f },
            { params::phoneFilterHPFreq, 400.0f },
            { params::phoneFilterLPFreq, 3000.0f },
            { params::twistDb, 2.5f },
            { params::rowOffsetPct, 1.25f },
            { params::lineCodec, 2.0f },
        };
        // The slot comes from the parameter's id, so the order of the list is free. values runs
        // parallel to params::kTable, which the --set loop below relies on when it pairs values[i]
        // with kTable[i].
        for (const auto& [id, value] : values)
            sound.values[(size_t) params::indexOf (id)] = value;
        return sound;
    }

    /** The value as --set takes it. */
    juce::String setText (const params::Spec& row, float value)
    {
        if (row.kind == params::Kind::toggle)
            return value > 0.5f ? "on" : "off";
        // A choice is stored as the index of its label: 2.0f picks the third one. The cast does no
        // range check, so the value must be a whole number within the row's labels.
        if (row.kind == params::Kind::choice)
            return juce::String::fromUTF8 (row.labels[(size_t) value]);
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float, so 0.7f becomes "0.7" and nothing is lost on the way through the command line.
        // The test compares audio byte for byte, so a rounded value could show. No terminator is
        // written, hence the explicit length.
        std::array<char, 32> digits {};
        const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), value).ptr;
        return juce::String (digits.data(), (size_t) (end - digits.data()));
    }

    class RenderPresetTest : public RenderFolderTest
    {
    protected:
        juce::MemoryBlock render (const juce::String& name, const juce::StringArray& sound)
        {
            // Number, seed and bit depth are fixed, so two renders can differ only by the sound
            // arguments added after them.
            juce::StringArray args { "-n", "159#", "--seed", "7", "--bits", "32", "-o", path (name) };
            args.addArray (sound);
            const auto run = runRenderHere (args);
            // A failed run is recorded but does not stop the helper, which then returns whatever
            // could be read, possibly an empty block. Callers check the size before they trust a
            // comparison.
            EXPECT_EQ (run.exitCode, 0) << run.output;
            juce::MemoryBlock data;
            folder.getChildFile (name).loadFileAsData (data);
            return data;
        }

        // Members are built in the order declared, so the data home is in place before the preset
        // folder is constructed, and is taken down after it.
        ScopedDataHome home;
        presets::Folder presets;
    };
} // namespace

TEST_F (RenderPresetTest, APresetSoundsAsItsValuesGivenOneByOne)
{
    const auto sound = testSound();
    ASSERT_TRUE (presets.save ("Test Line", sound, false).ok());

    // The same values by --set, the way a user would give them.
    juce::StringArray bySet;
    // A slot may be empty, and such a parameter gets no --set at all. Each of the others adds two
    // arguments, such as "--set" and "outputGain=0.7".
    for (size_t i = 0; i < params::kTable.size(); ++i)
        if (const auto& value = sound.values[i])
            bySet.addArray ({ "--set", juce::String (params::kTable[i].id) + "=" + setText (params::kTable[i], *value) });

    const auto byName = render ("name.wav", { "--preset", "Test Line" });
    const auto byFile = render ("file.wav", { "--preset", presets.fileFor ("Test Line").getFullPathName() });
    const auto bySettings = render ("set.wav", bySet);
    const auto plain = render ("plain.wav", {});

    // Two empty blocks would also compare equal, so the comparisons below mean something only once
    // real audio is known to be there.
    ASSERT_GT (byName.getSize(), 10000u);
    EXPECT_TRUE (byName == bySettings);
    EXPECT_TRUE (byFile == bySettings);
    // If the renderer ignored both --preset and --set, the two equalities above would still hold;
    // the difference from the plain render rules that out.
    EXPECT_FALSE (plain == bySettings);

    // --set still has the last word over the preset.
    EXPECT_TRUE (render ("over.wav", { "--preset", "Test Line", "--set", "outputGain=0.5" })
                 == render ("over-set.wav", [&]
                            { auto args = bySet; args.addArray ({ "--set", "outputGain=0.5" }); return args; }()));
}

TEST_F (RenderPresetTest, WhatAPresetCannotGiveIsReportedAndAFileItCannotUseEndsWithStatus3)
{
    ASSERT_TRUE (presets.save ("Good", testSound(), false).ok());
    folder.getChildFile ("broken.json").replaceWithText ("{ \"format\": \"velatone-preset\", ");
    folder.getChildFile ("other.json").replaceWithText ("{ \"rows\": [] }");
    folder.getChildFile ("a folder.json").createDirectory();
    // One usable value, one unknown parameter and one value below its range, under a newer format
    // version: the last case expects warnings for these and still exit status 0.
    folder.getChildFile ("future.json").replaceWithText (R"({ "format": "velatone-preset", "version": 2,
        "parameters": { "outputGain": 0.5, "ringerVoltage": 90, "noiseAmount": -1 } })");

    const struct
    {
        juce::StringArray args;
        int exitCode;
        // Each text is a fragment that must occur somewhere in the output, so paths that change
        // from run to run can be left out.
        std::vector<const char*> said;
    } cases[] = {
        { { "--preset", "Good", "--program", "Lo-Fi" }, 2, { "--program and --preset both choose the sound" } },
        { { "--preset", "..." }, 2, { "--preset needs the name of one of your presets, or a preset file" } },
        { { "--preset", "Nobody" }, 3, { "--preset Nobody: there is no preset named \"Nobody\" in ", "(it holds \"Good\")" } },
        { { "--preset", path ("broken.json") }, 3, { "broken.json: it is not JSON" } },
        { { "--preset", path ("other.json") }, 3, { "it is not a Velatone preset" } },
        { { "--preset", path ("a folder.json") }, 3, { "it is a folder" } },
        { { "--preset", path ("missing.json") }, 3, { "there is no such file" } },
        { { "--preset", path ("future.json") },
          0,
          { "future.json: it is for a newer Velatone (preset format 2", "future.json: skipped the unknown parameter \"ringerVoltage\"",
            "future.json: skipped noiseAmount: -1 is outside 0 to 0.1 (it takes its default, 0)" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        // The number and the output are appended here, so a row holds only the arguments it is
        // about.
        args.addArray ({ "-n", "1", "-o", path ("out.wav") });
        const auto run = runRenderHere (args);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        for (const auto* text : c.said)
            EXPECT_TRUE (run.output.contains (text)) << text << " in\n"
                                                     << run.output;
    }
}

TEST_F (RenderPresetTest, ABatchCellNamesAPresetOrAFileBesideTheBatch)
{
    ASSERT_TRUE (presets.save ("Good", testSound(), false).ok());
    const auto rows = folder.getChildFile ("rows");
    ASSERT_TRUE (rows.getChildFile ("kit").createDirectory());
    ASSERT_TRUE (presets.fileFor ("Good").copyFileTo (rows.getChildFile ("kit/good.json")));
    // The second row's preset cell is relative to the folder of batch.csv, not to the folder the
    // renderer runs in. Both output names are relative to it too, which is where they are read
    // back below.
    ASSERT_TRUE (rows.getChildFile ("batch.csv").replaceWithText ("number,output,preset,seed,bits\n159#,by-name.wav,Good,7,32\n159#,by-file.wav,kit/good.json,7,32\n"));

    const auto run = runRenderHere ({ "--batch", rows.getChildFile ("batch.csv").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::MemoryBlock byName, byFile;
    rows.getChildFile ("by-name.wav").loadFileAsData (byName);
    rows.getChildFile ("by-file.wav").loadFileAsData (byFile);
    EXPECT_GT (byName.getSize(), 10000u);
    EXPECT_TRUE (byName == byFile);
    // This can match only because the batch rows repeat what render() passes: number 159#, seed 7
    // and 32 bits. Change one and the other must follow.
    EXPECT_TRUE (byName == render ("single.wav", { "--preset", "Good" }));
}
} // namespace velatone::test
