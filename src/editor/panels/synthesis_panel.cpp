#include "editor/panels/synthesis_panel.h"
#include "editor/layout.h"
#include "processor.h"

#include <iterator>
#include <utility>

namespace velatone
{
SynthesisPanel::SynthesisPanel (Processor& p)
    : Panel ("synthesisPanel", PanelId::synthesis)
    , gainDisplay (p.getValueTreeState(), params::outputGain, formats::decimalComma, "Current output gain level")
    , attackDisplay (p.getValueTreeState(), params::attackMs, formats::decimalComma, "Current attack time in milliseconds")
    , releaseDisplay (
          p.getValueTreeState(), params::releaseMs, [] (float v)
          { return formats::general (v) + "ms"; },
          "Current release time in milliseconds")
    , durationDisplay (
          p.getValueTreeState(), params::toneDurationMs, [] (float v)
          { return formats::general (v) + " ms"; },
          "Current tone duration in milliseconds")
    , scope (p)
{
    setTitle ("synthesisHeader", "SYNTHESIS", "Tone generation and envelope controls", layout::synthesis::kTitleWidth);
    addWithId (gainDisplay, "gainDisplay");
    addWithId (attackDisplay, "attackDisplay");
    addWithId (releaseDisplay, "releaseDisplay");
    addWithId (durationDisplay, "durationDisplay");
    scope.tooltipText = "Real-time waveform visualization";
    addWithId (scope, "scope");
}

void SynthesisPanel::layOut (juce::Rectangle<int> area)
{
    using namespace layout;
    using namespace layout::synthesis;
    const auto top = area.getY() + kFirstCaptionY;

    // The knobs with their values, then the tone mode and base note, centred in
    // what the program column leaves.
    const auto blockX = area.getX() + (area.getWidth() - kProgramWidth - kBandGap - kBlockWidth) / 2;
    const std::pair<const char*, ValueDisplay*> knobs[] {
        { params::outputGain, &gainDisplay },
        { params::attackMs, &attackDisplay },
        { params::releaseMs, &releaseDisplay },
    };
    auto y = top;
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto x = blockX + kKnobStep * (int) i;
        const auto knobBottom = placeControl (knobs[i].first, x, top, kKnobSize, kKnobSize);
        knobs[i].second->setBounds (x, knobBottom + kDisplayGap, kKnobSize, kDisplayHeight);
        y = knobs[i].second->getBottom();
    }
    y = placeControl (params::toneMode, blockX, y + kGroupGap, kBlockWidth, kComboHeight);
    placeControl (params::baseMidiNote, blockX, y + kGroupGap, kBlockWidth, kSliderHeight);

    // The program column: the duration shows its value between its caption and its slider.
    const auto programX = area.getRight() - kProgramWidth;
    y = placeControl (params::programSelect, programX, top, kProgramWidth, kComboHeight) + kGroupGap;
    placeCaption (params::toneDurationMs, programX, y, kProgramWidth);
    durationDisplay.setBounds (programX, y + kCaptionToControl, kProgramWidth, kDisplayHeight);
    y = placeWidget (params::toneDurationMs,
                     { programX, durationDisplay.getBottom() + kDisplayGap, kProgramWidth, kSliderHeight });
    scope.setBounds (programX, y + kGroupGap, kProgramWidth, kScopeHeight);
}

void SynthesisPanel::refresh()
{
    for (auto* display : { &gainDisplay, &attackDisplay, &releaseDisplay, &durationDisplay })
        display->refresh();
    scope.refreshTrace();
}

} // namespace velatone
