#include "editor/panels/synthesis_panel.h"
#include "editor/layout.h"
#include "processor.h"

namespace velatone
{
namespace
{
    juce::String offsetText (float v) { return formats::signedDecimal (v, 2) + " %"; }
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
    , chosenSystem (params::bind<signalling::System, params::signalling> (p.getValueTreeState()))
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
    const auto envelopeBottom = top + kCaptionToControl + kKnobSize + kDisplayGap + kDisplayHeight;
    for (auto* c : controlsIn (Group::envelope))
    {
        const auto x = blockX + kKnobStep * c->row->slot.column;
        const auto knobBottom = placeControl (*c, x, top, kKnobSize, kKnobSize);
        placeDisplayOf (*c, { x, knobBottom + kDisplayGap, kKnobSize, kDisplayHeight });
    }

    const auto toneTop = envelopeBottom + kRowGap;
    const auto toneBottom = toneTop + kCaptionToControl + kToneKnobSize + kToneDisplayGap + kToneDisplayHeight;
    for (auto* c : controlsIn (Group::tone))
    {
        const auto centreX = blockX + kKnobStep * c->row->slot.column + kKnobSize / 2;
        placeCaption (*c, centreX - kToneCaptionWidth / 2, toneTop, kToneCaptionWidth);
        const auto knobBottom = placeWidget (*c, { centreX - kToneKnobSize / 2, toneTop + kCaptionToControl,
                                                   kToneKnobSize, kToneKnobSize });
        placeDisplayOf (*c, { centreX - kToneDisplayWidth / 2, knobBottom + kToneDisplayGap, kToneDisplayWidth,
                              kToneDisplayHeight });
    }

    const auto baseNoteTop = toneBottom + kRowGap;
    const auto blockBottom = baseNoteTop + kCaptionToControl + kSliderHeight;
    for (auto* c : controlsIn (Group::baseNote))
        placeControl (*c, blockX, baseNoteTop, kBlockWidth, kSliderHeight);

    // The program column, one line of captioned fields under the other, the
    // fields of a line sharing its width; a field with a value display shows it
    // between its caption and its widget. The scope takes the rest down to the
    // bottom of the base note.
    const auto programX = area.getRight() - kProgramWidth;
    const auto column = controlsIn (Group::programColumn);
    auto y = top;
    for (size_t first = 0; first < column.size();)
    {
        const auto line = column[first]->row->slot.line;
        auto last = first;
        while (last < column.size() && column[last]->row->slot.line == line)
            ++last;
        const auto fields = (int) (last - first);
        const auto width = (kProgramWidth - (fields - 1) * kFieldGap) / fields;

        auto lineBottom = y;
        for (auto i = first; i < last; ++i)
        {
            auto& c = *column[i];
            const auto x = programX + (int) (i - first) * (width + kFieldGap);
            placeCaption (c, x, y, width);
            auto widgetTop = y + kCaptionToControl;
            if (auto* display = displayOf (c))
            {
                display->setBounds (x, widgetTop, width, kDisplayHeight);
                widgetTop = display->getBottom() + kDisplayGap;
            }
            lineBottom = std::max (lineBottom, placeWidget (c, { x, widgetTop, width, fieldHeight (c) }));
        }
        y = lineBottom + kRowGap;
        first = last;
    }
    scope.setBounds (programX, y, kProgramWidth, blockBottom - y);
}

ParameterDisplay* SynthesisPanel::displayOf (const Control& c)
{
    for (auto* display : displays())
        if (juce::StringRef (display->parameterId()) == juce::StringRef (c.row->paramId))
            return display;
    return nullptr;
}

void SynthesisPanel::placeDisplayOf (const Control& c, juce::Rectangle<int> bounds)
{
    if (auto* display = displayOf (c))
        display->setBounds (bounds);
}

std::array<ParameterDisplay*, 7> SynthesisPanel::displays() noexcept
{
    return { &gainDisplay, &attackDisplay, &releaseDisplay, &twistDisplay, &rowOffsetDisplay, &columnOffsetDisplay,
             &durationDisplay };
}

void SynthesisPanel::refresh()
{
    for (auto* display : displays())
        display->refresh();
    scope.refreshTrace();

    const auto dialsPulses = chosenSystem.get() == signalling::System::pulse;
    for (auto* c : controlsIn (Group::programColumn))
        if (juce::StringRef (c->row->paramId) == juce::StringRef (params::pulseRate) && c->widget->isEnabled() != dialsPulses)
            c->widget->setEnabled (dialsPulses);
}

} // namespace velatone
