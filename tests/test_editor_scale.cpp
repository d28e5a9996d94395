#include "support/editor_test.h"
#include "support/saved_state.h"

namespace velatone::test
{
namespace
{
    /** The base layout's bounds of the key "5", the second key of the second row. */
    const juce::Rectangle<int> kKey5 { 90, 148, 60, 54 };

    class EditorScaleTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            EditorInspector::captureMenus (*editor, menus);
        }

        /** The scale menu's items as "text" or "text (ticked)", one per item. */
        juce::StringArray menuItems (const juce::PopupMenu& menu)
        {
            juce::StringArray items;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.add (it.getItem().text + (it.getItem().isTicked ? " (ticked)" : ""));
            return items;
        }

        /** Chooses the item of the scale menu, opened by a right-click on the background, that reads "Scale N %". */
        void chooseScale (int percent)
        {
            menus.clear();
            editor->mouseUp (releaseOn (*editor, kRightClick));
            ASSERT_EQ (menus.size(), 1u);
            const auto text = "Scale " + juce::String (percent) + " %";
            for (juce::PopupMenu::MenuItemIterator it (menus[0].menu); it.next();)
            {
                if (it.getItem().text == text)
                {
                    menus[0].choose (it.getItem().itemID);
                    return;
                }
            }
            FAIL() << "no item " << text;
        }

        /** Restores the processor's own state with its scale property set to `value`, or removed when void. */
        void restoreWithScale (const juce::var& value)
        {
            auto tree = decode (saveState (*processor));
            if (value.isVoid())
                tree.removeProperty ("editorScale", nullptr);
            else
                tree.setProperty ("editorScale", value, nullptr);
            restore (*processor, compress (tree));
        }

        std::vector<EditorInspector::ShownMenu> menus;
    };
} // namespace

//==============================================================================
// Every control scales with the window, and so do the menus and tooltips, which take
// their scale from the component they belong to.
TEST_F (EditorScaleTest, EachScaleSizesTheWindowAndScalesEverythingInIt)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1200, 680));

    for (const auto percent : { 125, 150, 175, 200, 100 })
    {
        SCOPED_TRACE (percent);
        chooseScale (percent);
        const auto factor = (float) percent / 100.0f;

        EXPECT_EQ (editor->getWidth(), juce::roundToInt (1200 * factor));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (680 * factor));
        auto& content = EditorInspector::content (*editor);
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1200, 680));
        EXPECT_TRUE (content.getTransform() == juce::AffineTransform::scale (factor));
        EXPECT_EQ (processor->getEditorScale().percent(), percent);

        auto& key = EditorInspector::key (*editor, 5);
        EXPECT_EQ (editor->getLocalArea (&key, key.getLocalBounds().toFloat()), kKey5.toFloat() * factor);
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (&key), factor);
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (&control ("noiseKnob")), factor);

        // A click on the brand mark, which the header hears, opens the same menu, the scale shown ticked.
        menus.clear();
        control<HeaderBar> ("header").mouseUp (releaseOn (control ("titleLabel"), kLeftClick));
        ASSERT_EQ (menus.size(), 1u);
        const auto items = menuItems (menus[0].menu);
        ASSERT_EQ (items.size(), 5);
        for (int i = 0; i < items.size(); ++i)
        {
            const auto shown = editorScale::kPercents[(size_t) i];
            EXPECT_EQ (items[i], "Scale " + juce::String (shown) + " %" + (shown == percent ? " (ticked)" : ""));
        }
    }
}

TEST_F (EditorScaleTest, AClickAtTwiceTheSizeLandsOnTheKeyUnderIt)
{
    chooseScale (200);
    editor->setVisible (true); // only what shows can be hit
    auto& key = EditorInspector::key (*editor, 5);

    // The gap just left of the key, at twice its layout position, is no key.
    EXPECT_NE (editor->getComponentAt (juce::Point<int> (kKey5.getX() * 2 - 4, kKey5.getCentreY() * 2)), &key);

    const auto atCentre = kKey5.getCentre() * 2;
    auto* hit = editor->getComponentAt (atCentre);
    ASSERT_EQ (hit, &key);
    const auto local = hit->getLocalPoint (editor.get(), atCentre.toFloat());
    EXPECT_EQ (local, juce::Point<float> (30.0f, 27.0f));

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), local, kLeftClick,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                   juce::MouseInputSource::defaultTiltY, hit, hit, now, local, now, 1, false };
    hit->mouseDown (press);
    renderBlock();
    EXPECT_TRUE (processor->isKeyActive (5));
    for (int other = 0; other < Processor::kNumKeys; ++other)
        EXPECT_EQ (processor->isKeyActive (other), other == 5) << other;
    hit->mouseUp (press);
}

//==============================================================================
TEST_F (EditorScaleTest, TheScaleIsSavedWithTheStateAndANewEditorOpensAtIt)
{
    chooseScale (150);
    const auto saved = saveState (*processor);
    EXPECT_EQ (decode (saved).getProperty ("editorScale").toString(), "150");

    Processor other;
    restore (other, saved);
    EXPECT_EQ (other.getEditorScale().percent(), 150);
    const Editor reopened (other);
    EXPECT_EQ (reopened.getBounds(), juce::Rectangle<int> (0, 0, 1800, 1020));

    // A state loaded into the open window brings its scale at the next tick.
    restoreWithScale (175);
    editor->timerCallback();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 2100, 1190));
}

TEST_F (EditorScaleTest, AStateWithoutAScaleOrWithAWrongOneOpensAtOneHundred)
{
    const juce::var wrongScales[] { juce::var(), "", "abc", 300, 0, -5, 99, 150.5, 1.0e300, "200 ", "1e2", true };
    for (const auto& wrong : wrongScales)
    {
        SCOPED_TRACE (wrong.toString());
        chooseScale (200);
        restoreWithScale (wrong);
        EXPECT_EQ (processor->getEditorScale().percent(), 100);
        editor->timerCallback();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1200, 680));
    }

    // The bare parameter form of the oldest states has no place for it.
    chooseScale (200);
    restore (*processor, compress (decode (saveState (*processor)).getChildWithName ("PARAMS")));
    EXPECT_EQ (processor->getEditorScale().percent(), 100);
}

//==============================================================================
// The standalone application keeps the scale in its settings as well. The
// session it restores by itself as it starts leaves the scale the settings name;
// a state loaded into the open window wins, and the settings follow it.
TEST (EditorScaleSettings, NameTheStartingScaleAndFollowEveryChange)
{
    const auto neverOpen = []
    { return false; };
    const auto open = []
    { return true; };

    juce::PropertySet settings;
    settings.setValue ("editorScale", 175);
    EditorScale scale (&settings);
    EXPECT_EQ (scale.percent(), 175);

    scale.restore (100, neverOpen);
    EXPECT_EQ (scale.percent(), 175);
    scale.restore (125, open);
    EXPECT_EQ (scale.percent(), 125);
    EXPECT_EQ (settings.getValue ("editorScale"), "125");
    scale.choose (150);
    EXPECT_EQ (settings.getValue ("editorScale"), "150");
    scale.choose (120); // no scale of the set
    EXPECT_EQ (scale.percent(), 100);

    // Settings without a valid scale: the restored session names it, and the settings keep it.
    for (const auto* garbled : { "", "huge", "-1", "175.0" })
    {
        SCOPED_TRACE (garbled);
        settings.setValue ("editorScale", garbled);
        EditorScale fresh (&settings);
        EXPECT_EQ (fresh.percent(), 100);
        fresh.restore (150, neverOpen);
        EXPECT_EQ (fresh.percent(), 150);
        EXPECT_EQ (settings.getValue ("editorScale"), "150");
    }

    // A plug-in has no settings: its state alone names the scale.
    EditorScale plugIn (nullptr);
    plugIn.restore (200, neverOpen);
    EXPECT_EQ (plugIn.percent(), 200);
}
} // namespace velatone::test
