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

    placeControl (params::phoneFilterOn, area.getX(), top, kToggleWidth, kToggleHeight, kPhoneFilterCaptionWidth);
    const auto switchesBottom = placeControl (params::dialToneOn, kDialToneX, top, kToggleWidth, kToggleHeight,
                                              kDialToneCaptionWidth);

    struct Cell
    {
        const char* paramId;
        int column;
        int row;
        int captionWidth;
    };
    const Cell cells[] {
        { params::phoneFilterMix, 0, 0, kKnobSize },
        { params::noiseAmount, 1, 0, kKnobSize },
        { params::saturationAmount, 2, 0, kSaturationCaptionWidth },
        { params::bitDepthSteps, 0, 1, kKnobSize },
        { params::stereoWidthPct, 2, 1, kWidthCaptionWidth },
    };
    const auto gridX = area.getX() + (getWidth() - kKnobGridWidth) / 2;
    const auto gridY = switchesBottom + kKnobRowGap;
    constexpr int rowStep = kCaptionToControl + kKnobSize + kKnobRowGap;
    for (const auto& cell : cells)
        placeControl (cell.paramId, gridX + kKnobStep * cell.column, gridY + rowStep * cell.row, kKnobSize, kKnobSize,
                      cell.captionWidth);

    // The codec sits where a knob of the middle column would, centred on it.
    const auto codecX = gridX + kKnobStep + (kKnobSize - kCodecWidth) / 2;
    placeControl (params::lineCodec, codecX, gridY + rowStep, kCodecWidth, kCodecHeight);
}

} // namespace velatone
