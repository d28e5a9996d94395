#include "editor/panels/synthesis_panel.h"
#include "editor/layout.h"
#include "processor.h"

#include <iterator>

namespace velatone
{
namespace
{
    juce::String offsetText (float v) { return formats::signedDecimal (v, 2) + " %"; }

    /** A knob of the panel and the display of its value. */
    struct KnobWithDisplay
    {
        const char* paramId;
        ValueDisplay* display;
    };
} // namespace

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
    , twistDisplay (
          p.getValueTreeState(), params::twistDb, [] (float v)
          { return formats::signedDecimal (v, 1) + " dB"; },
          "Current twist: how many dB louder the column tone is than the row tone")
    , rowOffsetDisplay (p.getValueTreeState(), params::rowOffsetPct, offsetText,
                        "Current frequency offset of the row tone in percent")
    , columnOffsetDisplay (p.getValueTreeState(), params::columnOffsetPct, offsetText,
                           "Current frequency offset of the column tone in percent")
    , scope (p)
{
    setTitle ("synthesisHeader", "SYNTHESIS", "Tone generation and envelope controls", layout::synthesis::kTitleWidth);
    addWithId (gainDisplay, "gainDisplay");
    addWithId (attackDisplay, "attackDisplay");
    addWithId (releaseDisplay, "releaseDisplay");
    addWithId (twistDisplay, "twistDisplay");
    addWithId (rowOffsetDisplay, "rowOffsetDisplay");
    addWithId (columnOffsetDisplay, "columnOffsetDisplay");
    for (auto* display : { &twistDisplay, &rowOffsetDisplay, &columnOffsetDisplay })
        display->textHeight = fontHeight::kCompactDisplay;
    addWithId (durationDisplay, "durationDisplay");
    scope.tooltipText = "Real-time waveform visualization";
    addWithId (scope, "scope");
}

void SynthesisPanel::layOut (juce::Rectangle<int> area)
{
    using namespace layout;
    using namespace layout::synthesis;
    const auto top = area.getY() + kFirstCaptionY;

    // The envelope knobs with their values, the tone knobs with theirs under them
    // in the same columns, then the base note, centred in what the program column leaves.
    const auto blockX = area.getX() + (area.getWidth() - kProgramWidth - kBandGap - kBlockWidth) / 2;
    const KnobWithDisplay envelope[] {
        { params::outputGain, &gainDisplay },
        { params::attackMs, &attackDisplay },
        { params::releaseMs, &releaseDisplay },
    };
    auto y = top;
    for (size_t i = 0; i < std::size (envelope); ++i)
    {
        const auto x = blockX + kKnobStep * (int) i;
        const auto knobBottom = placeControl (envelope[i].paramId, x, top, kKnobSize, kKnobSize);
        envelope[i].display->setBounds (x, knobBottom + kDisplayGap, kKnobSize, kDisplayHeight);
        y = envelope[i].display->getBottom();
    }

    const KnobWithDisplay tone[] {
        { params::twistDb, &twistDisplay },
        { params::rowOffsetPct, &rowOffsetDisplay },
        { params::columnOffsetPct, &columnOffsetDisplay },
    };
    const auto toneTop = y + kRowGap;
    for (size_t i = 0; i < std::size (tone); ++i)
    {
        const auto centreX = blockX + kKnobStep * (int) i + kKnobSize / 2;
        placeCaption (tone[i].paramId, centreX - kToneCaptionWidth / 2, toneTop, kToneCaptionWidth);
        const auto knobBottom = placeWidget (tone[i].paramId, { centreX - kToneKnobSize / 2, toneTop + kCaptionToControl,
                                                                kToneKnobSize, kToneKnobSize });
        tone[i].display->setBounds (centreX - kToneDisplayWidth / 2, knobBottom + kToneDisplayGap, kToneDisplayWidth,
                                    kToneDisplayHeight);
        y = tone[i].display->getBottom();
    }
    const auto blockBottom = placeControl (params::baseMidiNote, blockX, y + kRowGap, kBlockWidth, kSliderHeight);

    // The program column: the tone mode goes with the duration that its one-shot
    // mode plays, the duration shows its value between its caption and its slider,
    // and the scope takes the rest down to the bottom of the base note.
    const auto programX = area.getRight() - kProgramWidth;
    y = placeControl (params::programSelect, programX, top, kProgramWidth, kComboHeight) + kRowGap;
    y = placeControl (params::toneMode, programX, y, kProgramWidth, kComboHeight) + kRowGap;
    placeCaption (params::toneDurationMs, programX, y, kProgramWidth);
    durationDisplay.setBounds (programX, y + kCaptionToControl, kProgramWidth, kDisplayHeight);
    y = placeWidget (params::toneDurationMs,
                     { programX, durationDisplay.getBottom() + kDisplayGap, kProgramWidth, kSliderHeight })
        + kRowGap;
    scope.setBounds (programX, y, kProgramWidth, blockBottom - y);
}

void SynthesisPanel::refresh()
{
    for (auto* display : { &gainDisplay, &attackDisplay, &releaseDisplay, &twistDisplay, &rowOffsetDisplay,
                           &columnOffsetDisplay, &durationDisplay })
        display->refresh();
    scope.refreshTrace();
}

} // namespace velatone
