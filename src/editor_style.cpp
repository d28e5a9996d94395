#include "editor.h"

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

} // namespace velatone
