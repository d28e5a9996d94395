/*
 * Drives presets from both ends: a processor's sound is saved, loaded and applied again, while
 * texts, names and folders are checked with no processor at all. In the round trip, values are set
 * and rendered, taken by currentSound, written by Folder::save, read back as a Reading and handed
 * to applySound, and more blocks run before anything is compared. A Reading carries a sound or a
 * problem, plus the lines it skipped, so the tests assert the sound before they dereference it.
 * Tests that touch the disk hold a ScopedDataHome, which puts the preset folder somewhere of their
 * own.
 */
#include "support/data_home.h"
#include "support/test_helpers.h"

#include "programs/preset_folder.h"

#include <sys/stat.h>

namespace velatone::test
{
namespace
{
    using presets::Sound;

    /** A value of `row` that is not its default, on its parameter's steps. */
    float otherValue (const params::Spec& row, const juce::RangedAudioParameter& param)
    {
        switch (row.kind)
        {
            case params::Kind::toggle: return row.def > 0.5f ? 0.0f : 1.0f;
            // The next choice, wrapping after the last: with max 4 and default 4, fmod (5, 5)
            // gives 0, the first choice.
            case params::Kind::choice: return std::fmod (row.def + 1.0f, row.max + 1.0f);
            case params::Kind::real:
            case params::Kind::integer: break;
        }
        // convertFrom0to1 snaps to the parameter's steps, so the result is a value it can hold: on
        // a linear range of 8 to 16 in whole steps, 0.37 gives 10.96 and snaps to 11. Snapping can
        // also land exactly on the default, and then 0.71 is used instead.
        const auto value = param.convertFrom0to1 (0.37f);
        return juce::exactlyEqual (value, row.def) ? param.convertFrom0to1 (0.71f) : value;
    }

    // Builds a preset's text around raw JSON members, so a case can put malformed or unknown
    // values in `parameters`. `head` must end with a comma and a space, as "parameters" follows it
    // directly; replacing it lets a case change the format or leave out the version.
    std::string text (const std::string& parameters, const std::string& head = "\"format\": \"velatone-preset\", \"version\": 1, ")
    {
        return "{ " + head + "\"parameters\": { " + parameters + " } }";
    }

    presets::Reading read (const std::string& s) { return presets::fromText (s); }

    // Matches any part of a line, so a case needs to state only the words that matter to it.
    bool anyContains (const juce::StringArray& lines, const juce::String& part)
    {
        for (const auto& line : lines)
            if (line.contains (part))
                return true;
        return false;
    }

    class PresetRoundTrip : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            // An override replaces the base's SetUp, so it has to be called here, and before
            // prepare, which relies on the base's setup.
            ProcessorTest::SetUp();
            prepare();
        }
        // A member, so it exists before SetUp runs and lasts until the test's body and teardown
        // are over.
        ScopedDataHome home;
    };
} // namespace

//==============================================================================
// Every parameter of the table goes through a preset file and back exactly, and
// the few a preset leaves alone stay as the processor had them.
TEST_F (PresetRoundTrip, EveryParameterOfTheTableComesBackExactly)
{
    // The program first, and a block to apply it, so that the values set after it stand.
    setPlainValue (params::programSelect, 2.0f);
    renderBlock();
    std::map<std::string, float> saved;
    for (const auto& row : params::kTable)
    {
        // Setting the program here would ask for another program, and the next block could put
        // that program's values over those this loop has set.
        if (row.id == std::string_view (params::programSelect))
            continue;
        setPlainValue (row.id, otherValue (row, param (row.id)));
    }
    renderBlock();
    for (const auto& row : params::kTable)
    {
        // What is expected later is read back after a block, not taken from otherValue, so it is
        // what the processor really holds when the sound is saved.
        saved[row.id] = plainValue (row.id);
        // Guards the test itself: a fresh instance starts at the defaults, so a held value equal
        // to its default would compare equal even if the file had lost it.
        EXPECT_TRUE (! presets::holds (row.id) || ! juce::exactlyEqual (saved[row.id], row.def)) << row.id << " needs a value other than its default here";
    }

    const presets::Folder folder;
    // Asserted before the first save, so that a folder that did not follow the scoped home stops
    // the test before it writes anywhere else.
    ASSERT_EQ (folder.location(), home.presets());
    ASSERT_TRUE (folder.save ("Everything", processor->currentSound(), false).ok());

    // A fresh instance, as another session would load it.
    processor = std::make_unique<Processor>();
    // Prepared and rendered once before the load, so the preset meets a running processor that
    // still has its defaults.
    prepare();
    renderBlock();
    const auto reading = folder.load ("Everything");
    ASSERT_TRUE (reading.sound) << reading.problem;
    EXPECT_TRUE (reading.skipped.isEmpty()) << reading.skipped.joinIntoString ("\n");
    processor->applySound (*reading.sound);
    // The smoothed output gain is compared exactly further down; these blocks give its glide time
    // to end.
    for (int i = 0; i < 4; ++i)
        renderBlock();

    for (const auto& row : params::kTable)
    {
        const auto expected = presets::holds (row.id) ? saved[row.id] : row.def; // the default for what is no part of a preset
        // Compared with no tolerance: the text must carry enough digits for each float to come
        // back as the same float.
        EXPECT_EQ (plainValue (row.id), expected) << row.id;
    }
    // The line's glides have reached the preset's values.
    EXPECT_EQ (ProcessorInspector::outputGainSmoothed (*processor), saved[params::outputGain]);

    // Saving what was loaded writes the same file again.
    ASSERT_TRUE (folder.save ("Again", processor->currentSound(), false).ok());
    // Both files hold the same text although their names differ, so a preset must not store its
    // own name, and numbers must be written the same way after a reload.
    EXPECT_EQ (folder.fileFor ("Again").loadFileAsString(), folder.fileFor ("Everything").loadFileAsString());
}

// A preset is applied as a restore is: a program chosen a moment before, which
// no block has applied yet, becomes current without its values.
TEST_F (PresetRoundTrip, HostsHearOfEveryValueAndAProgramChosenJustBeforeIsNotAppliedOverThem)
{
    renderBlock();
    // No block may run between this and applySound: it would apply the program, and nothing would
    // be pending any more. The program's gain and width differ from those in `sound`, so the
    // result tells which of the two won.
    setPlainValue (params::programSelect, 3.0f); // "Wide": gain 1.0, width 160
    auto sound = Sound::defaults();
    // Sound::values is indexed by a parameter's place in the table, which indexOf gives as a
    // signed number.
    sound.values[(size_t) params::indexOf (params::outputGain)] = 0.25f;
    sound.values[(size_t) params::indexOf (params::stereoWidthPct)] = 40.0f;
    sound.values[(size_t) params::indexOf (params::programSelect)] = 1.0f; // no part of a preset: left alone

    HostListener listener;
    // Listening only around applySound leaves out what choosing the program reported, so the check
    // below that programSelect was not heard concerns the preset alone.
    processor->addListener (&listener);
    processor->applySound (sound);
    processor->removeListener (&listener);

    // Blocks before and after the message thread's deliveries, as a host runs them.
    for (int i = 0; i < 3; ++i)
        renderBlock();
    // Messages are dispatched between blocks so that anything the first blocks posted arrives and
    // could still overwrite the preset; the block after it would then pick that up.
    dispatchMessages();
    renderBlock();

    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (plainValue (params::programSelect), 3.0f);
    EXPECT_EQ (plainValue (params::outputGain), 0.25f);
    EXPECT_EQ (plainValue (params::stereoWidthPct), 40.0f);
    EXPECT_TRUE (listener.sawParameter (*processor, params::outputGain));
    // lineCodec keeps its default in `sound`, so hearing of it shows that reports are not limited
    // to the values this test sets.
    EXPECT_TRUE (listener.sawParameter (*processor, params::lineCodec));
    EXPECT_FALSE (listener.sawParameter (*processor, params::programSelect));
    // The host reads the normalised value, which has to agree with the plain one: 0.25 converted
    // to the parameter's 0 to 1 range.
    EXPECT_EQ (param (params::outputGain).getValue(), param (params::outputGain).convertTo0to1 (0.25f));
}

// The audio thread meets a preset only in the values it reads: applied while
// blocks run on their own thread, every value stands once it is applied.
TEST_F (PresetRoundTrip, APresetAppliedWhilePlayingStaysApplied)
{
    // Small blocks make the audio thread come round often, so that many of its blocks fall close
    // to an applySound.
    constexpr int block = 16;
    prepare (kSampleRate, block);
    renderBlock();

    // The two sounds differ in each of the four values, so a value left from the previous round,
    // or put back by the audio thread, cannot pass for the current one.
    std::array<Sound, 2> sounds { Sound::defaults(), Sound::defaults() };
    const std::pair<const char*, std::array<float, 2>> values[] = {
        { params::outputGain, { 0.25f, 1.5f } },
        { params::stereoWidthPct, { 40.0f, 180.0f } },
        { params::lineCodec, { 1.0f, 0.0f } },
        { params::noiseAmount, { 0.02f, 0.0f } }
    };
    // There and back through the normalised range gives the value the parameter can really hold;
    // without it the exact comparison in the loop could count mere rounding as a loss.
    for (const auto& [id, pair] : values)
        for (size_t k = 0; k < sounds.size(); ++k)
            sounds[k].values[(size_t) params::indexOf (id)] = param (id).convertFrom0to1 (param (id).convertTo0to1 (pair[k]));

    auto audio = std::make_unique<AudioThread> (*processor, block);
    int lost = 0;
    // With three blocks awaited in each of 200 rounds, the processor runs about 600 blocks while
    // presets change, and 200 times 4 values are compared. Losses are counted rather than asserted
    // one by one, so a failure reports a single total.
    for (int i = 0; i < 200; ++i)
    {
        const auto& sound = sounds[(size_t) i % sounds.size()];
        processor->applySound (sound);
        audio->waitForBlocks (3);
        for (const auto& entry : values)
            if (! juce::exactlyEqual (plainValue (entry.first), *sound.valueOf (entry.first)))
                ++lost;
    }

    // The audio thread was given the processor, so it is ended here, before the fixture lets go of
    // the processor.
    audio.reset();
    EXPECT_EQ (lost, 0) << "values the audio thread undid";
}

//==============================================================================
TEST (PresetText, NamesItsFormatAndHoldsEachValueInItsOwnUnits)
{
    auto sound = Sound::defaults();
    sound.values[(size_t) params::indexOf (params::outputGain)] = 0.85f;
    sound.values[(size_t) params::indexOf (params::lineCodec)] = 1.0f;
    sound.values[(size_t) params::indexOf (params::phoneFilterOn)] = 1.0f;
    const auto written = presets::toText (sound);

    EXPECT_TRUE (written.contains ("\"format\": \"velatone-preset\""));
    EXPECT_TRUE (written.contains ("\"version\": 1"));
    // The comma is part of the check: it directly follows the digits, so a longer form such as
    // 0.850000024 would not match.
    EXPECT_TRUE (written.contains ("\"outputGain\": 0.85,"));
    // baseMidiNote was not set above, so this shows that defaults are written out too, and that
    // whole numbers have no decimal point.
    EXPECT_TRUE (written.contains ("\"baseMidiNote\": 60,"));
    EXPECT_TRUE (written.contains ("\"phoneFilterOn\": true,"));
    EXPECT_TRUE (written.contains ("\"lineCodec\": \"" + juce::String::fromUTF8 ("\xce\xbc-law") + "\""));
    // The ids are views, so they are passed with their length instead of relying on a closing
    // zero; the quotes around them keep an id from matching inside a longer one.
    for (const auto leftOut : presets::kLeftOut)
        EXPECT_FALSE (written.contains ("\"" + juce::String (leftOut.data(), leftOut.size()) + "\""));

    const auto reading = read (written.toStdString());
    ASSERT_TRUE (reading.sound);
    EXPECT_TRUE (*reading.sound == sound);
}

// What a preset's text may hold that this version cannot use: the file is
// refused whole only when it is no preset at all, otherwise each value it
// cannot use is skipped, said, and left at its default.
TEST (PresetText, HostileAndNewerTextsLoadWhatTheyCan)
{
    // The brackets are not closed, so the reader has to stop at its depth limit before it reaches
    // the end of the text; otherwise the problem would be the missing end instead.
    const auto deep = juce::String::repeatedString ("[", 100000);
    static constexpr char kWithZero[] = "{ \"format\": \"velatone-preset\",\0 \"parameters\": {} }";
    // Built with an explicit length, because a string made from the bare pointer would end at the
    // zero byte in the middle. The 1 taken off is the literal's own closing zero.
    const std::string withZero (kWithZero, sizeof (kWithZero) - 1);
    // One text and what reading it must give. In the "newer" case, version 7, signallingMode and
    // the tone "Congestion" cost one skipped line each, while outputGain 0.5 and twistDb 3 are
    // kept and lineTone falls back to 0.
    const struct
    {
        const char* what;
        // The whole text, zero bytes included. The "cut short" case keeps 60 characters, which
        // ends it right after the brace that opens "parameters".
        std::string input;
        const char* problem; // empty when the text is a preset
        // A fragment for each line expected; the number of lines must match as well, so a case
        // that skips more than it lists fails.
        std::vector<const char*> skipped;
        // Values to find in the sound, in plain units, with choices as their index: the name "gsm"
        // is read as 4. When a parameter is given twice, the later value counts, here 0.2 and not
        // 0.1.
        std::vector<std::pair<const char*, float>> values;
    } cases[] = {
        { "empty", "", "it is empty", {}, {} },
        { "blank", " \n\t ", "it is empty", {}, {} },
        { "cut short", text ("\"outputGain\": 0.5").substr (0, 60), "not JSON", {}, {} },
        { "an array", "[1, 2, 3]", "not a Velatone preset", {}, {} },
        { "another format", text ("", "\"format\": \"other\", "), "not a Velatone preset", {}, {} },
        { "no parameters", "{ \"format\": \"velatone-preset\", \"version\": 1 }", "no \"parameters\"", {}, {} },
        { "parameters as a list", "{ \"format\": \"velatone-preset\", \"parameters\": [1] }", "no \"parameters\"", {}, {} },
        { "deep nesting", "{ \"format\": \"velatone-preset\", \"parameters\": " + deep.toStdString(), "deeper than the limit", {}, {} },
        { "not UTF-8", "{ \"format\": \"velatone-preset\", \"parameters\": { \"outputGain\": \"\xff\xfe\" } }", "not UTF-8", {}, {} },
        { "a zero byte", withZero, "control character", {}, {} },
        { "a number's digits", text ("\"outputGain\": 1e99999"), "exponent", {}, {} },
        { "newer",
          text ("\"outputGain\": 0.5, \"signallingMode\": \"R2\", \"lineTone\": \"Congestion\", \"twistDb\": 3", "\"format\": \"velatone-preset\", \"version\": 7, "),
          "",
          { "newer Velatone (preset format 7", "unknown parameter \"signallingMode\"", "skipped lineTone: \"Congestion\" is not one of \"Dial\"" },
          { { params::outputGain, 0.5f }, { params::twistDb, 3.0f }, { params::lineTone, 0.0f } } },
        { "wrong types",
          text ("\"outputGain\": \"loud\", \"baseMidiNote\": 60.5, \"phoneFilterOn\": \"yes\", \"toneMode\": 7, \"noiseAmount\": null, \"attackMs\": [1], \"releaseMs\": 20"),
          "",
          { "outputGain: \"loud\" is not a number (it takes its default, 0.8)", "baseMidiNote: 60.5 is not a whole number", "phoneFilterOn: \"yes\" is neither true nor false",
            "toneMode: 7 is not one of", "noiseAmount: null is not a number", "attackMs: [1] is not a number" },
          { { params::outputGain, 0.8f }, { params::baseMidiNote, 60.0f }, { params::releaseMs, 20.0f } } },
        { "out of range", text ("\"noiseAmount\": 7, \"twistDb\": -100, \"bitDepthSteps\": 17, \"saturationAmount\": 0.5"), "", { "noiseAmount: 7 is outside 0 to 0.1", "twistDb: -100 is outside -12 to 12", "bitDepthSteps: 17 is not a whole number from 8 to 16" }, { { params::noiseAmount, 0.0f }, { params::saturationAmount, 0.5f } } },
        { "forgiven forms", text ("\"toneMode\": 1, \"phoneFilterOn\": 1, \"lineCodec\": \"gsm\", \"bitDepthSteps\": 12.0"), "", {}, { { params::toneMode, 1.0f }, { params::phoneFilterOn, 1.0f }, { params::lineCodec, 4.0f }, { params::bitDepthSteps, 12.0f } } },
        { "no version", text ("\"outputGain\": 1.5", "\"format\": \"velatone-preset\", "), "", { "it names no format version: read as format 1" }, { { params::outputGain, 1.5f } } },
        { "a part no preset holds", text ("\"arpRecord\": true, \"arpPatternSlot\": 3"), "", { "skipped arpRecord, which a preset does not hold", "skipped arpPatternSlot, which a preset does not hold" }, {} },
        { "a value given twice", text ("\"outputGain\": 0.1, \"outputGain\": 0.2"), "", {}, { { params::outputGain, 0.2f } } },
        { "control characters quoted", text ("\"outputGain\": \"\\u001b[31m\""), "", { "\"\\u001b[31m\" is not a number" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reading = presets::fromText (c.input);
        if (*c.problem != 0)
        {
            EXPECT_FALSE (reading.sound);
            EXPECT_TRUE (reading.problem.contains (c.problem)) << reading.problem;
            // A refused text has no sound, so the checks below would dereference nothing.
            continue;
        }
        ASSERT_TRUE (reading.sound) << reading.problem;
        EXPECT_EQ (reading.skipped.size(), (int) c.skipped.size()) << reading.skipped.joinIntoString ("\n");
        for (const auto* skip : c.skipped)
            EXPECT_TRUE (anyContains (reading.skipped, skip)) << skip << " in\n"
                                                              << reading.skipped.joinIntoString ("\n");
        // The fallback of -1 stands for a value the sound does not hold; none of the cases expects
        // -1, so a missing value fails here instead of throwing.
        for (const auto& [id, value] : c.values)
            EXPECT_EQ (reading.sound->valueOf (id).value_or (-1.0f), value) << id;
        // A value the file lacks or spoiled takes its default, and the parts no preset holds stay out.
        EXPECT_EQ (reading.sound->valueOf (params::attackMs).value_or (-1.0f), params::spec (params::attackMs).def);
        // Holds even for the case whose text sets arpRecord to true.
        EXPECT_FALSE (reading.sound->valueOf (params::arpRecord));
    }
}

// 30 unknown parameters against a limit of 20 leave 21 lines: entries 0 to 19 name a parameter
// each, and entry 20 counts the remaining 10.
TEST (PresetText, AFileWithManyUnknownParametersListsTwentyAndCountsTheRest)
{
    juce::StringArray parameters;
    for (int i = 0; i < 30; ++i)
        parameters.add ("\"future" + juce::String (i) + "\": " + juce::String (i));
    const auto reading = read (text (parameters.joinIntoString (", ").toStdString()));
    ASSERT_TRUE (reading.sound);
    ASSERT_EQ (reading.skipped.size(), presets::kMaxListedSkips + 1);
    EXPECT_EQ (reading.skipped[presets::kMaxListedSkips], "skipped 10 more");
}

//==============================================================================
TEST (PresetNames, AreSafeFileNamesThatKeepEveryScript)
{
    // Separators become dashes, control characters vanish with nothing in their place, and dots
    // and spaces are taken off the front. So "../../etc/passwd" first turns into
    // "..-..-etc-passwd" and then loses its two leading dots, while the dots further in stay. The
    // length limit counts characters, not bytes, as the last case shows with characters of four
    // bytes each.
    const struct
    {
        juce::String given, expected;
    } cases[] = {
        { "Night Line", "Night Line" },
        { "  padded  ", "padded" },
        { "AC/DC\\Live", "AC-DC-Live" },
        { "../../etc/passwd", "-..-etc-passwd" },
        { ".hidden", "hidden" },
        { ". .x", "x" },
        { ".", "" },
        { "..", "" },
        { "", "" },
        { "tab\there\nnew\rline", "tabherenewline" },
        { juce::String::fromUTF8 ("B\xc3\xbcro \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x9e"), juce::String::fromUTF8 ("B\xc3\xbcro \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x9e") },
        { juce::String::repeatedString ("x", 100), juce::String::repeatedString ("x", presets::kMaxNameLength) },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x93\x9e"), 100), juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x93\x9e"), presets::kMaxNameLength) },
    };
    for (const auto& [given, expected] : cases)
    {
        EXPECT_EQ (presets::sanitisedName (given), expected) << given;
        // Linux file systems commonly allow 255 bytes for a name, and ".json" takes 5 of them. At
        // four bytes a character that leaves room for 62, so raising kMaxNameLength beyond this
        // makes the last case fail.
        EXPECT_LE (strlen (presets::sanitisedName (given).toRawUTF8()) + 5, 255u);
    }
}

TEST (PresetFolderLocation, FollowsXdgDataHomeWhenItIsAnAbsolutePath)
{
    const ScopedDataHome home;
    EXPECT_EQ (presets::userFolder(), home.presets());

    ::setenv ("XDG_DATA_HOME", "relative/data", 1);
    // A relative path is not resolved against the working directory; the default below the user's
    // home is used instead.
    EXPECT_EQ (presets::userFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/velatone/presets"));
    ::setenv ("XDG_DATA_HOME", "", 1);
    EXPECT_EQ (presets::userFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/velatone/presets"));
}

//==============================================================================
class PresetFolderTest : public ::testing::Test
{
protected:
    // Lists whatever is in the preset folder, hidden entries included, so that temporary files
    // left by a save would show. The first search leaves hidden names out and the second takes
    // only those starting with a dot, so nothing is listed twice.
    juce::StringArray filesThere() const
    {
        juce::StringArray names;
        for (const auto& f : home.presets().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        for (const auto& f : home.presets().findChildFiles (juce::File::findFilesAndDirectories, false, ".*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        // Sorted with case, capitals first, unlike the order Folder::names gives.
        names.sort (false);
        return names;
    }

    // The gain marks a preset: the tests give different gains to different saves and later tell by
    // the gain which content a name holds.
    static Sound soundWithGain (float gain)
    {
        auto sound = Sound::defaults();
        sound.values[(size_t) params::indexOf (params::outputGain)] = gain;
        return sound;
    }

    // Gives -1 when the preset cannot be loaded, a gain no test here saves, so a missing file
    // shows as a failed comparison.
    float gainOf (const juce::String& name) const
    {
        const auto reading = folder.load (name);
        return reading.sound ? reading.sound->valueOf (params::outputGain).value_or (-1.0f) : -1.0f;
    }

    // Declared before `folder`, since members are constructed in this order and the folder must
    // find the scoped data home in place.
    ScopedDataHome home;
    presets::Folder folder;
};

TEST_F (PresetFolderTest, SavesListsRenamesAndDeletes)
{
    EXPECT_TRUE (folder.names().isEmpty()); // no folder yet

    for (const auto& [name, gain] : { std::pair { "zulu", 0.1f }, { "Alpha", 0.2f }, { "beta 10", 0.3f }, { "beta 9", 0.4f } })
        ASSERT_TRUE (folder.save (name, soundWithGain (gain), false).ok()) << name;
    // Case is ignored and numbers are compared as numbers; plain character order would put "beta
    // 10" before "beta 9".
    EXPECT_EQ (folder.names().joinIntoString ("|"), "Alpha|beta 9|beta 10|zulu");
    EXPECT_EQ (gainOf ("beta 9"), 0.4f);

    // A name that is taken is refused unless overwriting is asked for.
    const auto taken = folder.save ("Alpha", soundWithGain (0.9f), false);
    EXPECT_EQ (taken.result, presets::Folder::Outcome::Result::exists);
    EXPECT_TRUE (taken.message.contains ("exists already"));
    // A refused save must leave the file as it was, not only report the clash.
    EXPECT_EQ (gainOf ("Alpha"), 0.2f);
    EXPECT_TRUE (folder.save ("Alpha", soundWithGain (0.9f), true).ok());
    EXPECT_EQ (gainOf ("Alpha"), 0.9f);

    EXPECT_EQ (folder.rename ("zulu", "Alpha", false).result, presets::Folder::Outcome::Result::exists);
    EXPECT_EQ (gainOf ("zulu"), 0.1f);
    const auto renamed = folder.rename ("zulu", "Yankee/Zulu", false);
    ASSERT_TRUE (renamed.ok()) << renamed.message;
    // The outcome gives the name really used, which may differ from the one asked for: the slash
    // has become a dash. Later calls have to use this name.
    EXPECT_EQ (renamed.name, "Yankee-Zulu");
    EXPECT_EQ (gainOf ("Yankee-Zulu"), 0.1f);
    EXPECT_TRUE (folder.rename ("Yankee-Zulu", "Alpha", true).ok());
    // zulu's gain of 0.1 has followed both renames and replaced the 0.9 that Alpha held.
    EXPECT_EQ (gainOf ("Alpha"), 0.1f);
    EXPECT_FALSE (folder.rename ("nobody", "x", false).ok());

    EXPECT_TRUE (folder.remove ("beta 9").ok());
    EXPECT_FALSE (folder.remove ("beta 9").ok());
    // A name of dots alone has nothing left after sanitising, so there is no file to write.
    EXPECT_FALSE (folder.save ("...", soundWithGain (0.5f), false).ok());

    // Whole files only, and nothing left behind by the saves.
    EXPECT_EQ (filesThere().joinIntoString ("|"), "Alpha.json|beta 10.json");
    EXPECT_EQ (folder.names().joinIntoString ("|"), "Alpha|beta 10");
}

TEST_F (PresetFolderTest, OnlyPresetFilesAreListedAndWhatStandsInAPresetsPlaceIsReportedOnLoad)
{
    // This save also makes the preset folder, which the entries created below need.
    ASSERT_TRUE (folder.save ("Good", soundWithGain (0.5f), false).ok());
    const auto there = home.presets();
    there.getChildFile ("notes.txt").replaceWithText ("not a preset");
    there.getChildFile (".hidden.json").replaceWithText ("{");
    there.getChildFile ("Damaged.json").replaceWithText ("{ \"format\": \"velatone-preset\", \"param");
    there.getChildFile ("Folder.json").createDirectory();
    // Opening a pipe for reading normally waits for a writer, and none comes here; a load that
    // opened it like a plain file would hang the test.
    ASSERT_EQ (::mkfifo (there.getChildFile ("Pipe.json").getFullPathName().toRawUTF8(), 0600), 0);
    {
        // Writes 16 bytes a turn until the limit is passed: at 64 KiB that is 4097 turns and 65552
        // bytes, just 16 too many. The enclosing block closes the stream, so the file is complete
        // before it is loaded.
        juce::FileOutputStream huge (there.getChildFile ("Huge.json"));
        for (size_t written = 0; written <= presets::kMaxFileBytes; written += 16)
            huge.writeText ("                ", false, false, nullptr);
    }
    // The link is Gone.json and its target, nowhere.json, does not exist.
    ASSERT_TRUE (there.getChildFile ("nowhere.json").createSymbolicLink (there.getChildFile ("Gone.json"), true));

    // Folders, hidden files and other extensions are left out, but a listed name is no promise
    // that it loads: of these five, only Good holds a preset.
    EXPECT_EQ (folder.names().joinIntoString ("|"), "Damaged|Gone|Good|Huge|Pipe");

    const struct
    {
        const char* name;
        const char* problem;
    } cases[] = {
        { "Damaged", "it is not JSON" },
        { "Folder", "it is a folder" },
        { "Pipe", "it is no regular file" },
        { "Huge", "larger than the 64 KiB" },
        { "Gone", "there is no such file" },
        { "Missing", "there is no such file" },
    };
    // Gone and Missing give the same message: a link without a target counts as no file, although
    // it is listed.
    for (const auto& [name, problem] : cases)
    {
        const auto reading = folder.load (name);
        EXPECT_FALSE (reading.sound) << name;
        EXPECT_TRUE (reading.problem.contains (problem)) << name << ": " << reading.problem;
    }

    // A folder where the preset would go refuses the save and stays as it was.
    const auto blocked = folder.save ("Folder", soundWithGain (0.5f), true);
    EXPECT_EQ (blocked.result, presets::Folder::Outcome::Result::failed);
    EXPECT_TRUE (blocked.message.contains ("a folder has its name")) << blocked.message;
    EXPECT_TRUE (there.getChildFile ("Folder.json").isDirectory());
    // filesThere sees hidden names too, so a temporary file from the failed save would be found.
    EXPECT_FALSE (filesThere().joinIntoString ("|").contains (".save-")) << filesThere().joinIntoString ("|");
}

TEST_F (PresetFolderTest, ASaveThatCannotMakeItsFolderSaysWhy)
{
    // A file where the preset folder should be.
    home.folder.getChildFile ("velatone").replaceWithText ("in the way");
    // The preset folder lies inside "velatone", which is now a file, so no folder can be made
    // below it and the save ends before it writes a preset.
    const auto outcome = folder.save ("Any", soundWithGain (0.5f), false);
    EXPECT_EQ (outcome.result, presets::Folder::Outcome::Result::failed);
    EXPECT_TRUE (outcome.message.contains ("Cannot make the preset folder")) << outcome.message;
}
} // namespace velatone::test
