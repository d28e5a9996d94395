#pragma once

#include "editor/panels/panel.h"

namespace velatone
{
/** The effects panel: a row of switches over a grid of the line's knobs, where a
    dropdown may take a knob's cell.
*/
class EffectsPanel final : public Panel
{
public:
    EffectsPanel();

private:
    void layOut (juce::Rectangle<int> area) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsPanel)
};

} // namespace velatone
