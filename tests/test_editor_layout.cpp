#include "support/editor_test.h"

#include <utility>

namespace velatone::test
{
namespace
{
    /** The component ID of the panel that holds the controls of `panel`. */
    juce::String panelComponentId (PanelId panel)
    {
        switch (panel)
        {
            case PanelId::synthesis: return "synthesisPanel";
            case PanelId::effects: return "effectsPanel";
            case PanelId::arpeggiator: return "arpeggiatorPanel";
        }
        return {};
    }

    /** What keeps `c` from counting as placed on the panel of `panel`, or empty when nothing does. */
    juce::String placementFault (const juce::Component& c, PanelId panel)
    {
        const auto* parent = c.getParentComponent();
        if (parent == nullptr || parent->getComponentID() != panelComponentId (panel))
            return "not on its panel";
        if (! c.isVisible())
            return "hidden";
        if (c.getBounds().isEmpty() || c.getPosition().isOrigin())
            return "left at " + c.getBounds().toString();
        if (! parent->getLocalBounds().contains (c.getBounds()))
            return "sticks out of its panel at " + c.getBounds().toString();
        return {};
    }
} // namespace

//==============================================================================
// A row that no panel's layout places would sit at (0, 0) unseen: every widget and
// caption of the table must be on its own panel, inside it and clear of the other
// widgets, at every scale the window offers.
TEST_F (EditorTest, EveryControlOfTheTableIsPlacedOnItsPanelAtEveryScale)
{
    for (const auto percent : editorScale::kPercents)
    {
        SCOPED_TRACE ("at " + std::to_string (percent) + " %");
        processor->getEditorScale().choose (percent);
        editor->timerCallback();

        std::vector<std::pair<const char*, juce::Rectangle<int>>> placed;
        for (const auto& row : kControlRows)
        {
            SCOPED_TRACE (row.paramId);
            auto& widget = control (widgetIdOf (row));
            EXPECT_EQ (placementFault (widget, row.panel()), "");
            const auto bounds = boundsInEditor (widget);
            EXPECT_TRUE (editor->getLocalBounds().contains (bounds)) << bounds.toString();
            for (const auto& [other, otherBounds] : placed)
                EXPECT_FALSE (bounds.intersects (otherBounds)) << "over " << other;
            placed.emplace_back (row.paramId, bounds);

            if (auto* caption = findWithId (*editor, captionIdOf (row)))
            {
                EXPECT_EQ (placementFault (*caption, row.panel()), "") << "its caption";
            }
        }
    }
}

// The dropdowns list their parameters' own choices, in the order the attachment maps
// them; only where a label reads as an identifier does the editor word it for the user.
TEST_F (EditorTest, DropdownsListTheirParametersChoices)
{
    for (const auto& row : kControlRows)
    {
        if (row.kind != ControlKind::dropdown)
            continue;
        SCOPED_TRACE (row.paramId);
        const auto& box = control<StyledDropdown> (widgetIdOf (row)).comboBox;
        const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (param (row.paramId)).choices;
        ASSERT_EQ (box.getNumItems(), choices.size());

        int reworded = 0;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ (box.getItemId (i), i + 1);
            if (box.getItemText (i) != choices[i])
                ++reworded;
        }
        int wordings = 0;
        for (const auto& text : row.itemTexts)
        {
            if (text.choice == nullptr)
                continue;
            ++wordings;
            EXPECT_TRUE (choices.contains (juce::String::fromUTF8 (text.choice))) << text.choice << " is no choice of the parameter";
        }
        EXPECT_EQ (reworded, wordings);
    }

    juce::StringArray codecs;
    const auto& codecBox = control<StyledDropdown> ("codecDropdown").comboBox;
    for (int i = 0; i < codecBox.getNumItems(); ++i)
        codecs.add (codecBox.getItemText (i));
    EXPECT_EQ (codecs.joinIntoString (" "), juce::String::fromUTF8 ("Off \xce\xbc-law A-law G.726 GSM"));
}
} // namespace velatone::test
