#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls.h"

#include <optional>
#include <vector>

namespace velatone
{
/** One of the editor's rounded panels: it paints its face and holds its title and
    controls, which the panel that derives from it lays out. A click on the bare
    face goes through to the editor, as if the panel were not there.
*/
class Panel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
    /** Places the title, then has the derived panel place the rest. */
    void resized() final;

    /** Shows the widgets and captions of the table's rows for this panel and places
        them, each by its row's slot, from then on. The widgets may leave the panel
        before it goes, but the panel is not laid out again after `controls` has gone. */
    void hold (Controls& controls);

protected:
    /** `id` is the panel's component ID. */
    explicit Panel (const juce::String& id);
    /** A panel for the table's rows of `rows`. */
    Panel (const juce::String& id, PanelId rows);

    /** Places everything but the title in `area`, the panel less its margin: its own
        parts, and each of its controls by the slot its row gives it. A control whose
        slot the layout has no place for is left where it is, unplaced. */
    virtual void layOut (juce::Rectangle<int> area) = 0;

    /** Gives the panel a title label, known to lookups as `titleId`, `width` wide at
        the top left of the area inside the margin. */
    void setTitle (const juce::String& titleId, const juce::String& text, const juce::String& tooltip, int width);

    /** The controls this panel holds whose rows put them in `group`, by line and
        then by column; none before the panel holds its controls. */
    std::vector<Control*> controlsIn (Group group) const;

    /** Puts `c`'s widget `width` x `height` at (x, y + kCaptionToControl) under its
        caption, which goes at (x, y), `captionWidth` wide or, at 0, as wide as the
        widget. Returns the widget's bottom edge. */
    static int placeControl (Control& c, int x, int y, int width, int height, int captionWidth = 0);
    /** Puts `c`'s caption, if it has a label, at (x, y), `width` wide. */
    static void placeCaption (Control& c, int x, int y, int width);
    /** Puts `c`'s widget at `bounds`; returns its bottom edge. */
    static int placeWidget (Control& c, juce::Rectangle<int> bounds);

    /** The height of a one-line field: a combo box's for a list of choices, a slider's otherwise. */
    static int fieldHeight (const Control& c) noexcept;

    /** Adds `c` as a visible child, known to lookups as `id`. */
    void addWithId (juce::Component& c, const juce::String& id);

private:
    std::optional<PanelId> rows;
    std::vector<Control*> held;

    juce::Label title;
    int titleWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace velatone
