#include "editor/panels/panel.h"
#include "editor/layout.h"
#include "editor/style.h"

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

void Panel::hold (Controls& controlsToHold)
{
    controls = &controlsToHold;
    for (auto& c : controlsToHold)
    {
        if (c.row->panel != rows)
            continue;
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

int Panel::placeControl (const char* paramId, int x, int y, int width, int height, int captionWidth)
{
    placeCaption (paramId, x, y, captionWidth > 0 ? captionWidth : width);
    return placeWidget (paramId, { x, y + layout::kCaptionToControl, width, height });
}

void Panel::placeCaption (const char* paramId, int x, int y, int width)
{
    if (auto* c = find (paramId); c != nullptr && c->caption != nullptr)
        c->caption->setBounds (x, y, width, layout::kCaptionHeight);
}

int Panel::placeWidget (const char* paramId, juce::Rectangle<int> bounds)
{
    if (auto* c = find (paramId))
        c->widget->setBounds (bounds);
    return bounds.getBottom();
}

Control* Panel::find (const char* paramId)
{
    if (controls == nullptr) // laid out before it holds its controls
        return nullptr;
    auto* c = controls->find (paramId);
    jassert (c != nullptr); // a layout that names a control no row makes
    return c;
}

void Panel::addWithId (juce::Component& c, const juce::String& id)
{
    c.setComponentID (id);
    addAndMakeVisible (c);
}

} // namespace velatone
