/*
 * Sets the editor's colours and fonts and opens its menus. The look-and-feel carries only
 * popup-menu colours; labels and buttons are styled by functions that write to the control itself,
 * so those settings hold under whatever look draws it. Menus open asynchronously: the launcher
 * returns at once and the choice arrives later through the callback.
 */
#include "editor/style.h"

namespace velatone
{
namespace
{
    constexpr juce::uint32 kMenuBackground = 0xff2a3a48;
    constexpr juce::uint32 kMenuText = 0xfff0f4f8;
    constexpr juce::uint32 kMenuHeaderText = 0xff7ec8d8;
    constexpr juce::uint32 kMenuHighlightBackground = 0xff5ea8b8;
    constexpr juce::uint32 kMenuHighlightText = 0xff1a2830;
} // namespace

Style::Style()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (kMenuBackground));
    setColour (juce::PopupMenu::textColourId, juce::Colour (kMenuText));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (kMenuHeaderText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (kMenuHighlightBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (kMenuHighlightText));
}

// The launcher keeps a reference to `scaled`, so that component must outlive every call of it.
MenuLauncher menusAtMouseOver (juce::Component& scaled)
{
    // The target only lends the menu its scale; the mouse position, set after it, places it.
    return [&scaled] (juce::PopupMenu menu, std::function<void (int)> onResult)
    { menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (scaled).withMousePosition(), std::move (onResult)); };
}

void styleLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip, float height,
                 juce::Justification justification)
{
    // The text is set without telling the label's listeners, so styling does not pass for an edit.
    label.setText (text, juce::dontSendNotification);
    label.setTooltip (tooltip);
    label.setFont (juce::Font (juce::FontOptions (height, juce::Font::bold)));
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, juce::Colour (palette::kLabelText));
}

void styleButton (juce::TextButton& button, const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::kButton));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setTooltip (tooltip);
}

} // namespace velatone
