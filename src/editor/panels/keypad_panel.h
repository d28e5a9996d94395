#pragma once

#include "editor/keypad.h"
#include "editor/panels/panel.h"
#include "editor/readout.h"
#include "parameter_views.h"

#include <array>
#include <functional>
#include <optional>

namespace velatone
{
/** The keypad panel: the sixteen keys, the arpeggiator's tempo and the phone-line button. */
class KeypadPanel final : public Panel
{
public:
    explicit KeypadPanel (Processor& processor);

    /** Relights the keys whose sounding changed, relabels them for a new
        signalling system and shows the tempo if it moved. */
    void refresh();

    DtmfKeyButton& key (int index) { return *keys[(size_t) index]; }

    /** What a click on the phone-line button does. */
    std::function<void()> onPhoneLine;

private:
    void layOut (juce::Rectangle<int> area) override;

    Processor& processor;
    Keypad keys;
    ParameterDisplay tempoDisplay;
    juce::TextButton phoneLineButton { "Phone Line       +" };

    std::array<bool, dtmf::kNumKeys> shownKeyActive {};
    std::optional<signalling::System> shownSystem;
    params::View<signalling::System> chosenSystem;

    /** Relabels the keys when the Signalling parameter has moved since they were labelled. */
    void showChosenSystem();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeypadPanel)
};

} // namespace velatone
