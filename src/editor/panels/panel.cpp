#include "editor/panels/panel.h"
#include "editor/layout.h"
#include "editor/style.h"

#include <algorithm>
#include <tuple>

namespace velatone
{
Panel::Panel (const juce::String& id)
{
    setComponentID (id);
    setInterceptsMouseClicks (false, true);
}

Panel::Panel (const juce::String& id, PanelId rowsToHold)
    : Panel (id)
{
    rows = rowsToHold;
}

void Panel::hold (Controls& controls)
{
    held.clear();
    for (auto& c : controls)
    {
        if (c.row->panel() != rows)
            continue;
        held.push_back (&c);
        addAndMakeVisible (*c.widget);
        if (c.caption != nullptr)
            addAndMakeVisible (*c.caption);
    }
    resized();
}

void Panel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (palette::kPanelFill));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (layout::kPanelFaceInset), layout::kPanelCornerRadius);
}

void Panel::setTitle (const juce::String& titleId, const juce::String& text, const juce::String& tooltip, int width)
{
    styleLabel (title, text, tooltip, fontHeight::kTitle);
    titleWidth = width;
    addWithId (title, titleId);
}

void Panel::resized()
{
    const auto area = getLocalBounds().reduced (layout::kPanelInset);
    title.setBounds (area.getX(), area.getY(), titleWidth, layout::kTitleHeight);
    layOut (area);
}

std::vector<Control*> Panel::controlsIn (Group group) const
{
    std::vector<Control*> inGroup;
    for (auto* c : held)
        if (c->row->slot.group == group)
            inGroup.push_back (c);
    // Pointers into the one vector of controls keep the table's order among equals.
    std::sort (inGroup.begin(), inGroup.end(), [] (const Control* a, const Control* b)
               { return std::tie (a->row->slot.line, a->row->slot.column, a) < std::tie (b->row->slot.line, b->row->slot.column, b); });
    return inGroup;
}

int Panel::placeControl (Control& c, int x, int y, int width, int height, int captionWidth)
{
    placeCaption (c, x, y, captionWidth > 0 ? captionWidth : width);
    return placeWidget (c, { x, y + layout::kCaptionToControl, width, height });
}

void Panel::placeCaption (Control& c, int x, int y, int width)
{
    if (c.caption != nullptr)
        c.caption->setBounds (x, y, width, layout::kCaptionHeight);
}

int Panel::placeWidget (Control& c, juce::Rectangle<int> bounds)
{
    c.widget->setBounds (bounds);
    return bounds.getBottom();
}

int Panel::fieldHeight (const Control& c) noexcept
{
    const auto kind = c.row->kind;
    return kind == ControlKind::dropdown || kind == ControlKind::programList ? layout::kComboHeight : layout::kSliderHeight;
}

void Panel::addWithId (juce::Component& c, const juce::String& id)
{
    c.setComponentID (id);
    addAndMakeVisible (c);
}

} // namespace velatone
