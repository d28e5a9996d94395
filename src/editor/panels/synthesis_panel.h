#pragma once

#include "editor/panels/panel.h"
#include "editor/readout.h"
#include "editor/widgets.h"

namespace velatone
{
/** The synthesis panel: gain, attack and release with their values, under them
    the tone's twist and its two frequency offsets with theirs, then the base note;
    beside them the program, the tone mode, the tone duration and the scope.
*/
class SynthesisPanel final : public Panel
{
public:
    explicit SynthesisPanel (Processor& processor);

    /** Shows the values that moved. */
    void refresh();

private:
    void layOut (juce::Rectangle<int> area) override;

    ParameterDisplay gainDisplay, attackDisplay, releaseDisplay, durationDisplay;
    ParameterDisplay twistDisplay, rowOffsetDisplay, columnOffsetDisplay;
    WaveformDisplay scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthesisPanel)
};

} // namespace velatone
