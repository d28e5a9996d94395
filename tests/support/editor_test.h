#pragma once

#include "editor.h"
#include "editor/preset_dialog.h"
#include "support/test_helpers.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velatone
{
/** Reaches into the editor the way a user's clicks and the host's timer would. */
class EditorInspector
{
public:
    /** One menu the editor asked to show, with the answer it is waiting for. */
    struct ShownMenu
    {
        juce::PopupMenu menu;
        std::function<void (int)> choose;
    };

    /** Keeps every menu the editor opens in `menus` instead of putting it on screen. */
    static void captureMenus (Editor& editor, std::vector<ShownMenu>& menus)
    {
        const auto capture = [&menus] (juce::PopupMenu menu, std::function<void (int)> onResult)
        { menus.push_back ({ std::move (menu), std::move (onResult) }); };
        editor.learnMenus.launchMenu = capture;
        editor.launchScaleMenu = capture;
        editor.presetMenu.launchMenu = capture;
    }

    /** The header's preset menu, whose dialogs a test answers in place of a user. */
    static PresetMenu& presetMenu (Editor& editor) { return editor.presetMenu; }

    /** The component that holds everything the editor shows, at the layout's size. */
    static juce::Component& content (Editor& editor) { return editor.content; }

    static DtmfKeyButton& key (Editor& editor, int index) { return editor.keypadPanel.key (index); }
    static void refreshMidiMappingTooltips (Editor& editor) { editor.learnMenus.refreshTooltips(); }
};

namespace test
{
    inline const juce::ModifierKeys kRightClick { juce::ModifierKeys::rightButtonModifier };
    inline const juce::ModifierKeys kLeftClick { juce::ModifierKeys::leftButtonModifier };

    /** The first component below `parent`, at any depth, with this ID. */
    inline juce::Component* findWithId (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = findWithId (*child, id))
                return found;
        }
        return nullptr;
    }

    /** A prepared processor with its editor open. */
    class EditorTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            prepare();
            editor = std::make_unique<Editor> (*processor);
        }

        void TearDown() override
        {
            editor.reset();
            ProcessorTest::TearDown();
        }

        /** The editor's component with this ID, on whichever panel; fails the test when there is none. */
        template <typename ComponentType = juce::Component>
        ComponentType& control (const juce::String& name)
        {
            auto* c = dynamic_cast<ComponentType*> (findWithId (*editor, name));
            if (c == nullptr)
                throw std::runtime_error ("no control " + name.toStdString());
            return *c;
        }

        /** Where `c` sits in the editor's own coordinates. */
        juce::Rectangle<int> boundsInEditor (const juce::Component& c) const
        {
            return editor->getLocalArea (&c, c.getLocalBounds());
        }

        /** Sets a parameter as the host would, in plain units. */
        void setFromHost (const char* id, float plain)
        {
            auto& p = param (id);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        }

        /** A mouse release on `target`, as the desktop delivers it to the editor's listener. */
        static juce::MouseEvent releaseOn (juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> position { 2.0f, 2.0f };
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false };
        }

        std::unique_ptr<Editor> editor;
    };
} // namespace test
} // namespace velatone
