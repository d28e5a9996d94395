#include "editor/panels/effects_panel.h"
#include "editor/layout.h"

namespace velatone
{
EffectsPanel::EffectsPanel()
    : Panel ("effectsPanel", PanelId::effects)
{
    setTitle ("effectsHeader", "EFFECTS", "Audio effects and processing controls", layout::effects::kTitleWidth);
}

void EffectsPanel::layOut (juce::Rectangle<int> area)
{
    using namespace layout;
    using namespace layout::effects;
    const auto top = area.getY() + kFirstCaptionY;

    for (auto* c : controlsIn (Group::switches))
        if (const auto column = (size_t) c->row->slot.column; column < kSwitchX.size())
            placeControl (*c, kSwitchX[column], top, kToggleWidth, kToggleHeight, kSwitchCaptionWidths[column]);

    const auto gridX = area.getX() + (getWidth() - kKnobGridWidth) / 2;
    const auto gridY = top + kCaptionToControl + kToggleHeight + kKnobRowGap;
    constexpr int lineStep = kCaptionToControl + kKnobSize + kKnobRowGap;
    for (auto* c : controlsIn (Group::knobGrid))
    {
        const auto column = (size_t) c->row->slot.column;
        const auto line = (size_t) c->row->slot.line;
        if (line >= kGridCaptionWidths.size() || column >= kGridCaptionWidths[line].size())
            continue;
        const auto x = gridX + kKnobStep * (int) column;
        const auto y = gridY + lineStep * (int) line;
        if (c->row->kind == ControlKind::dropdown)
            placeControl (*c, x + (kKnobSize - kGridDropdownWidth) / 2, y, kGridDropdownWidth, kGridDropdownHeight);
        else
            placeControl (*c, x, y, kKnobSize, kKnobSize, kGridCaptionWidths[line][column]);
    }
}

} // namespace velatone
