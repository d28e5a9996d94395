/*
 * Drives the preset menu in the editor's header, from the click on its button to what a save,
 * load, rename or delete leaves in the preset folder and on the header. Both fixtures capture the
 * menu instead of showing it; a choice looks an item up by its text and passes its ID back to the
 * captured menu. The first fixture also replaces the two dialog hooks with ones that store the
 * callback, so a test decides when, and whether, an answer arrives. The second keeps the real
 * dialogs and clicks their buttons. Captured requests pile up in order until a test clears them,
 * so an index counts from the last clearing.
 */
#include "support/data_home.h"
#include "support/editor_test.h"

namespace velatone::test
{
namespace
{
    /** The header's preset menu with the user's presets in a folder of the test's
        own, and its dialogs answered by the test. */
    class EditorPresetTest : public EditorTest
    {
    protected:
        // One call of the name dialog, kept with its callback. An answer of nullopt stands for a
        // cancelled dialog, unlike a string, which is a name to be checked.
        struct NameRequest
        {
            juce::String title, initial;
            std::function<void (std::optional<juce::String>)> answer;
        };
        struct Question
        {
            juce::String text;
            std::function<void (bool)> answer;
        };

        void SetUp() override
        {
            // The saving order and the mixed case are deliberate: the menu must list alpha, Beta,
            // Zulu, whereas a plain character sort would put "alpha" last. Each preset has its own
            // gain, so a gain read back later tells whose contents a file holds.
            for (const auto& [name, gain] : { std::pair { "Zulu", 0.1f }, { "alpha", 0.2f }, { "Beta", 0.3f } })
                ASSERT_TRUE (folder.save (name, soundWith ({ { params::outputGain, gain } }), false).ok());

            EditorTest::SetUp();
            EditorInspector::captureMenus (*editor, menus);
            auto& presetMenu = EditorInspector::presetMenu (*editor);
            // Returns at once without an answer, as a dialog that is still open does. The callback
            // is moved into the list and runs only when the test calls it.
            presetMenu.askForName = [this] (const juce::String& title, const juce::String& initial, const juce::String&,
                                            std::function<void (std::optional<juce::String>)> answer)
            { nameRequests.push_back ({ title, initial, std::move (answer) }); };
            presetMenu.askToConfirm = [this] (const juce::String& text, const juce::String&, std::function<void (bool)> answer)
            { questions.push_back ({ text, std::move (answer) }); };
        }

        // Starts from the defaults and overwrites just the given parameters, so a sound made with
        // outputGain alone has the default for everything else.
        static presets::Sound soundWith (std::initializer_list<std::pair<const char*, float>> values)
        {
            auto sound = presets::Sound::defaults();
            for (const auto& [id, value] : values)
                sound.values[(size_t) params::indexOf (id)] = value;
            return sound;
        }

        /** Clicks the header's preset button and returns the menu it opened. */
        const juce::PopupMenu& openMenu()
        {
            // Emptied first, so that a size of one proves that this click opened exactly one menu.
            // The returned reference points into this list and is dead after the next opening. A
            // missing menu throws, because GoogleTest's ASSERT macros cannot be used in a function
            // that returns a value.
            menus.clear();
            control<juce::TextButton> ("presetButton").onClick();
            if (menus.size() != 1)
                throw std::runtime_error ("the preset button opened no menu");
            return menus[0].menu;
        }

        /** One line per item of `menu`: "# header", "---", "text", "text (ticked)", "text >" for a submenu. */
        static juce::StringArray itemsOf (const juce::PopupMenu& menu)
        {
            juce::StringArray items;
            // The iterator stays on the top level by default, so the items of "Rename" and
            // "Delete" do not appear here; they are read through subMenu().
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSeparator)
                    items.add ("---");
                else if (item.isSectionHeader)
                    items.add ("# " + item.text);
                else
                    items.add (item.text + (item.subMenu != nullptr ? " >" : "") + (item.isTicked ? " (ticked)" : ""));
            }
            return items;
        }

        // Null both when no item has this text and when the item has no submenu. The pointer
        // belongs to `menu` and lives no longer than it.
        static const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& text)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text)
                    return it.getItem().subMenu.get();
            return nullptr;
        }

        /** Opens the menu and chooses the item `text`, in the submenu `within` when one is named. */
        void choose (const juce::String& text, const juce::String& within = {})
        {
            const auto& top = openMenu();
            const auto* menu = within.isEmpty() ? &top : subMenu (top, within);
            ASSERT_NE (menu, nullptr) << within;
            // Items that open a submenu are passed over, since they are no choice in themselves.
            // The ID goes to the top menu even for an item of a submenu. A failure here ends this
            // helper, not the test that called it.
            for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
                if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                    return menus[0].choose (it.getItem().itemID);
            FAIL() << "no item " << text;
        }

        juce::String message() { return control<juce::Label> ("presetMessageLabel").getText(); }
        juce::Colour messageColour() { return control<juce::Label> ("presetMessageLabel").findColour (juce::Label::textColourId); }
        juce::String buttonText() { return control<juce::TextButton> ("presetButton").getButtonText(); }
        // Reads the preset back from the folder, not from the editor. `name` must be a preset that
        // loads; a sound without a gain gives -1, which equals none of the gains these tests save.
        float savedGain (const juce::String& name) { return folder.load (name).sound->valueOf (params::outputGain).value_or (-1.0f); }

        // Declared before `folder`, so the test's own data home exists before the folder is made
        // and outlasts it.
        ScopedDataHome home;
        presets::Folder folder;
        std::vector<EditorInspector::ShownMenu> menus;
        std::vector<NameRequest> nameRequests;
        std::vector<Question> questions;
    };
} // namespace

//==============================================================================
TEST_F (EditorPresetTest, TheMenuListsTheFactoryProgramsThenTheUsersPresetsThenWhatToDoWithThem)
{
    EXPECT_EQ (buttonText(), "Clean");
    const auto& menu = openMenu();
    EXPECT_EQ (itemsOf (menu).joinIntoString ("|"),
               "# Factory programs|Clean (ticked)|Phone Line|Lo-Fi|Wide|# Your presets|alpha|Beta|Zulu|---|Save current sound...|Rename >|Delete >");
    EXPECT_EQ (itemsOf (*subMenu (menu, "Rename")).joinIntoString ("|"), "alpha|Beta|Zulu");
    EXPECT_EQ (itemsOf (*subMenu (menu, "Delete")).joinIntoString ("|"), "alpha|Beta|Zulu");

    // The folder is read each time the menu opens.
    for (const auto* name : { "alpha", "Beta", "Zulu" })
        ASSERT_TRUE (folder.remove (name).ok());
    // With no presets left, the heading stays with a placeholder under it, and "Rename" and
    // "Delete" keep their places.
    EXPECT_EQ (itemsOf (openMenu()).joinIntoString ("|"),
               "# Factory programs|Clean (ticked)|Phone Line|Lo-Fi|Wide|# Your presets|(none saved yet)|---|Save current sound...|Rename >|Delete >");
}

TEST_F (EditorPresetTest, ChoosingAPresetSetsItsValuesAndTheHeaderSaysSo)
{
    // Three values differ from the defaults. The width is not among them, so the 100 expected
    // below comes from the defaults that soundWith() filled in.
    ASSERT_TRUE (folder.save ("Line Check", soundWith ({ { params::outputGain, 0.3f }, { params::lineCodec, 4.0f }, { params::toneMode, 2.0f } }), false).ok());
    choose ("Line Check");
    // Rendering before the checks shows that the loaded values last once the processor runs, not
    // merely that the click set them.
    for (int i = 0; i < 3; ++i)
        renderBlock();
    dispatchMessages();

    EXPECT_FLOAT_EQ (plainValue (params::outputGain), 0.3f);
    EXPECT_EQ (plainValue (params::stereoWidthPct), 100.0f);
    EXPECT_EQ (plainValue (params::lineCodec), 4.0f);
    EXPECT_EQ (plainValue (params::toneMode), 2.0f);
    // Loading a preset leaves the current program at 0, although the button now shows the preset's
    // name.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (message(), "Loaded \"Line Check\"");
    EXPECT_EQ (buttonText(), "Line Check");
    EXPECT_TRUE (itemsOf (openMenu()).contains ("Line Check (ticked)"));

    // A change after loading marks the name, until a preset or a program is chosen again.
    setFromHost (params::outputGain, 0.6f);
    // The button's text follows outside changes at the editor's timer tick, which the test calls
    // by hand instead of waiting for it.
    editor->timerCallback();
    EXPECT_EQ (buttonText(), "Line Check *");

    // A program chosen elsewhere names the sound too.
    processor->setCurrentProgram (1);
    editor->timerCallback();
    EXPECT_EQ (buttonText(), "Phone Line");

    choose ("Lo-Fi");
    editor->timerCallback();
    EXPECT_FLOAT_EQ (plainValue (params::outputGain), 0.9f);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (buttonText(), "Lo-Fi");
    EXPECT_EQ (message(), "Loaded the factory program \"Lo-Fi\"");
    EXPECT_TRUE (itemsOf (openMenu()).contains ("Lo-Fi (ticked)"));
}

TEST_F (EditorPresetTest, SavingAsksForANameAndAsksAgainBeforeReplacingAPreset)
{
    setFromHost (params::outputGain, 0.42f);
    choose ("Save current sound...");
    ASSERT_EQ (nameRequests.size(), 1u);
    EXPECT_EQ (nameRequests[0].initial, "");
    // The slash cannot stay in the name: it becomes a dash, and the message and the button show
    // the name that was really used.
    nameRequests[0].answer (juce::String ("Night/Line"));

    EXPECT_EQ (savedGain ("Night-Line"), 0.42f);
    EXPECT_EQ (message(), "Saved as \"Night-Line\"");
    EXPECT_EQ (buttonText(), "Night-Line");

    // The same name again: nothing is replaced until the user agrees.
    setFromHost (params::outputGain, 0.55f);
    // First refused, then agreed. In both rounds the file still holds 0.42 while the question is
    // open: the refusal wrote nothing, and the second round has not been answered yet. Only after
    // the loop is it 0.55.
    for (const auto agree : { false, true })
    {
        SCOPED_TRACE (agree);
        nameRequests.clear();
        questions.clear();
        choose ("Save current sound...");
        ASSERT_EQ (nameRequests.size(), 1u);
        EXPECT_EQ (nameRequests[0].initial, "Night-Line");
        nameRequests[0].answer (nameRequests[0].initial);
        ASSERT_EQ (questions.size(), 1u);
        EXPECT_EQ (questions[0].text, "A preset named \"Night-Line\" exists already. Replace it?");
        EXPECT_EQ (savedGain ("Night-Line"), 0.42f);
        questions[0].answer (agree);
    }
    EXPECT_EQ (savedGain ("Night-Line"), 0.55f);
    EXPECT_EQ (message(), "Saved \"Night-Line\"");

    // Cancelled, and a name with nothing left in it.
    nameRequests.clear();
    choose ("Save current sound...");
    // The list is not cleared between these two choices, so the cancelled request is number 0 and
    // the next one number 1.
    nameRequests[0].answer (std::nullopt);
    choose ("Save current sound...");
    nameRequests[1].answer (juce::String ("..."));
    EXPECT_EQ (message(), "A preset needs a name.");
    EXPECT_EQ (messageColour(), juce::Colour (palette::kStatusError));
    // Neither attempt added a file.
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha|Beta|Night-Line|Zulu");
}

TEST_F (EditorPresetTest, RenamingAndDeletingGoThroughTheirSubmenus)
{
    choose ("Beta", "Rename");
    ASSERT_EQ (nameRequests.size(), 1u);
    EXPECT_EQ (nameRequests[0].initial, "Beta");
    nameRequests[0].answer (juce::String ("Gamma"));
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha|Gamma|Zulu");
    EXPECT_EQ (message(), "Renamed \"Beta\" to \"Gamma\"");
    EXPECT_EQ (savedGain ("Gamma"), 0.3f);

    // Onto a name that is taken: only once the user agrees.
    choose ("Gamma", "Rename");
    nameRequests[1].answer (juce::String ("alpha"));
    ASSERT_EQ (questions.size(), 1u);
    // Agreeing replaces the old "alpha". Its gain was 0.2, so the 0.3 read below shows that the
    // contents of "Gamma", once "Beta", moved there under the new name.
    questions[0].answer (true);
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha|Zulu");
    EXPECT_EQ (savedGain ("alpha"), 0.3f);

    choose ("Zulu", "Delete");
    // The first question was about replacing "alpha"; deleting asks its own, and a refusal keeps
    // the file.
    ASSERT_EQ (questions.size(), 2u);
    EXPECT_TRUE (questions[1].text.startsWith ("Delete the preset \"Zulu\"?"));
    questions[1].answer (false);
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha|Zulu");
    choose ("Zulu", "Delete");
    questions[2].answer (true);
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha");
    EXPECT_EQ (message(), "Deleted \"Zulu\"");
}

TEST_F (EditorPresetTest, ADamagedPresetChangesNothingAndANewerOneSaysWhatItSkipped)
{
    // Cut off before its closing braces. The gain of 0.5 in it is readable text, yet must not
    // reach the processor.
    home.presets().getChildFile ("Broken.json").replaceWithText ("{ \"format\": \"velatone-preset\", \"parameters\": { \"outputGain\": 0.5");
    home.presets().getChildFile ("Future.json").replaceWithText (R"({ "format": "velatone-preset", "version": 3,
        "parameters": { "outputGain": 0.5, "ringerVoltage": 90, "lineCodec": "Opus" } })");

    // Set away from its default of 0, so that the two loads can be told apart: the damaged preset
    // leaves the 2, while the newer one puts the default in place of a codec name it cannot use.
    setFromHost (params::lineCodec, 2.0f);
    choose ("Broken");
    EXPECT_TRUE (message().startsWith ("Cannot load \"Broken\": it is not JSON")) << message();
    EXPECT_EQ (messageColour(), juce::Colour (palette::kStatusError));
    EXPECT_EQ (plainValue (params::outputGain), params::defaults::outputGain);
    EXPECT_EQ (plainValue (params::lineCodec), 2.0f);
    EXPECT_EQ (buttonText(), "Clean");

    choose ("Future");
    EXPECT_EQ (message(), "Loaded \"Future\", not all of it");
    EXPECT_EQ (messageColour(), juce::Colour (palette::kStatusWarning));
    // The label only says that something was skipped; what was skipped, and why, is in its
    // tooltip.
    const auto details = control<juce::Label> ("presetMessageLabel").getTooltip();
    EXPECT_TRUE (details.contains ("newer Velatone")) << details;
    EXPECT_TRUE (details.contains ("unknown parameter \"ringerVoltage\"")) << details;
    EXPECT_TRUE (details.contains ("lineCodec: \"Opus\" is not one of")) << details;
    EXPECT_FLOAT_EQ (plainValue (params::outputGain), 0.5f);
    EXPECT_EQ (plainValue (params::lineCodec), 0.0f); // its default
}

TEST_F (EditorPresetTest, AnAnswerThatArrivesAfterTheEditorClosedDoesNothing)
{
    choose ("Save current sound...");
    choose ("alpha", "Delete");
    ASSERT_EQ (nameRequests.size(), 1u);
    ASSERT_EQ (questions.size(), 1u);

    // The stored callbacks outlive the editor and its menu. Called now, they must neither touch
    // the destroyed objects nor save "Late" or delete "alpha".
    editor.reset();
    nameRequests[0].answer (juce::String ("Late"));
    questions[0].answer (true);
    EXPECT_EQ (folder.names().joinIntoString ("|"), "alpha|Beta|Zulu");
}
} // namespace velatone::test

namespace velatone::test
{
namespace
{
    /** The menu with its own dialogs, answered by clicks on their buttons. */
    class EditorDialogTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            // Only the menus are captured here. The hooks for the dialogs stay as the editor set
            // them, so real PresetDialog components open.
            EditorInspector::captureMenus (*editor, menus);
        }

        // Fetches the dialog that is modal at this moment. Call it again after each press, since
        // an answer closes one dialog and may open another, and a reference kept from before would
        // be stale.
        PresetDialog& openDialog()
        {
            auto* dialog = dynamic_cast<PresetDialog*> (juce::Component::getCurrentlyModalComponent());
            if (dialog == nullptr)
                throw std::runtime_error ("no dialog is open");
            return *dialog;
        }

        void choose (const juce::String& text)
        {
            menus.clear();
            control<juce::TextButton> ("presetButton").onClick();
            for (juce::PopupMenu::MenuItemIterator it (menus.at (0).menu); it.next();)
                if (it.getItem().text == text)
                    return menus[0].choose (it.getItem().itemID);
            FAIL() << "no item " << text;
        }

        /** Clicks the dialog's button and lets the answer arrive. */
        void press (juce::Button& button)
        {
            // triggerClick() only posts the click, so nothing has happened until the messages are
            // dispatched.
            button.triggerClick();
            dispatchMessages();
        }

        ScopedDataHome home;
        std::vector<EditorInspector::ShownMenu> menus;
    };
} // namespace

TEST_F (EditorDialogTest, SavingAsksForTheNameInADialogOnTheEditorAndAsksBeforeReplacing)
{
    setFromHost (params::outputGain, 0.42f);
    choose ("Save current sound...");
    auto& dialog = openDialog();
    EXPECT_EQ (dialog.getParentComponent(), &EditorInspector::content (*editor));
    // Centred in the 1200 by 680 layout: (1200 - 380) / 2 = 410 and (680 - 168) / 2 = 256.
    EXPECT_EQ (boundsInEditor (dialog), juce::Rectangle<int> (410, 256, 380, 168));
    EXPECT_EQ (dialog.confirmButton.getButtonText(), "Save");
    dialog.field.setText ("Night/Line");
    press (dialog.confirmButton);

    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    const presets::Folder folder;
    EXPECT_EQ (folder.names().joinIntoString ("|"), "Night-Line");
    EXPECT_EQ (control<juce::Label> ("presetMessageLabel").getText(), "Saved as \"Night-Line\"");

    // The same name again: the question, then the answer.
    setFromHost (params::outputGain, 0.55f);
    choose ("Save current sound...");
    EXPECT_EQ (openDialog().field.getText(), "Night-Line");
    press (openDialog().confirmButton);
    EXPECT_FALSE (openDialog().field.isVisible()); // a question
    EXPECT_EQ (openDialog().confirmButton.getButtonText(), "Replace");
    press (openDialog().cancelButton);
    EXPECT_FLOAT_EQ (*folder.load ("Night-Line").sound->valueOf (params::outputGain), 0.42f);
    choose ("Save current sound...");
    // The first press accepts the proposed name, the second answers the question that follows with
    // "Replace".
    press (openDialog().confirmButton);
    press (openDialog().confirmButton);
    EXPECT_FLOAT_EQ (*folder.load ("Night-Line").sound->valueOf (params::outputGain), 0.55f);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

// Closing the editor while its dialog is open must end the dialog, or its
// modal state would go on blocking every window's clicks.
TEST_F (EditorDialogTest, ClosingTheEditorEndsTheDialogItLeftOpen)
{
    choose ("Save current sound...");
    // Without an open dialog the checks after the closing would pass without testing anything.
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    editor.reset();
    // Lets messages still pending from the closing run before the modal components are counted.
    dispatchMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_TRUE (presets::Folder().names().isEmpty());
}
} // namespace velatone::test
