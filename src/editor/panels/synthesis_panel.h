#pragma once

#include "editor/panels/panel.h"
#include "editor/readout.h"
#include "editor/widgets.h"
#include "parameter_views.h"

#include <array>

namespace velatone
{
/** The synthesis panel: a row of envelope knobs with their values, under them a
    row of smaller tone knobs with theirs, then the base note; beside them a column
    of fields over the scope. The values are the panel's own, each put with the
    control of the parameter it shows.
*/
class SynthesisPanel final : public Panel
{
public:
    explicit SynthesisPanel (Processor& processor);

    /** Shows the values that moved, and enables the pulse rate only while
        the keys dial pulses. */
    void refresh();

private:
    void layOut (juce::Rectangle<int> area) override;

    /** The display of `c`'s parameter; null when the panel shows none for it. */
    ParameterDisplay* displayOf (const Control& c);
    void placeDisplayOf (const Control& c, juce::Rectangle<int> bounds);
    std::array<ParameterDisplay*, 7> displays() noexcept;

    ParameterDisplay gainDisplay, attackDisplay, releaseDisplay, durationDisplay;
    ParameterDisplay twistDisplay, rowOffsetDisplay, columnOffsetDisplay;
    WaveformDisplay scope;
    params::View<signalling::System> chosenSystem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthesisPanel)
};

} // namespace velatone
