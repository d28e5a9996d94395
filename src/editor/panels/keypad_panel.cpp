#include "editor/panels/keypad_panel.h"
#include "editor/layout.h"
#include "editor/style.h"
#include "processor.h"

namespace velatone
{
KeypadPanel::KeypadPanel (Processor& p)
    : Panel ("keypadPanel")
    , processor (p)
    , tempoDisplay (
          p.getValueTreeState(), params::arpTempoBpm, [] (float v)
          { return formats::decimalComma (v) + " bpm"; },
          "Current arpeggiator tempo in beats per minute")
    , chosenSystem (params::bind<signalling::System, params::signalling> (p.getValueTreeState()))
{
    buildKeypad (keys, *this, processor);
    showChosenSystem();
    addWithId (tempoDisplay, "tempoDisplay");

    styleButton (phoneLineButton, "Switch to phone line preset");
    phoneLineButton.onClick = [this]
    {
        if (onPhoneLine)
            onPhoneLine();
    };
    addWithId (phoneLineButton, "phoneLineButton");
}

// The key grid is wider than the inner area and hangs over it equally on both sides.
void KeypadPanel::layOut (juce::Rectangle<int> area)
{
    using namespace layout::keypad;
    constexpr int keyStepX = kKeyWidth + kKeyGap;
    constexpr int keyStepY = kKeyHeight + kKeyGap;
    constexpr int gridWidth = kKeyColumns * kKeyWidth + (kKeyColumns - 1) * kKeyGap;
    constexpr int keyRows = dtmf::kNumKeys / kKeyColumns;

    const auto gridX = area.getX() + (area.getWidth() - gridWidth) / 2;
    for (int i = 0; i < dtmf::kNumKeys; ++i)
        keys[(size_t) i]->setBounds (gridX + keyStepX * (i % kKeyColumns), area.getY() + keyStepY * (i / kKeyColumns),
                                     kKeyWidth, kKeyHeight);

    const auto tempoY = area.getY() + keyRows * keyStepY;
    tempoDisplay.setBounds (area.getX(), tempoY, area.getWidth(), kTempoHeight);
    phoneLineButton.setBounds (area.getX(), tempoY + kTempoHeight + kButtonGap, area.getWidth(), kButtonHeight);
}

void KeypadPanel::showChosenSystem()
{
    const auto system = chosenSystem.get();
    if (shownSystem == system)
        return;
    shownSystem = system;
    for (auto& key : keys)
    {
        key->showSignalOf (system);
        key->repaint();
    }
}

void KeypadPanel::refresh()
{
    tempoDisplay.refresh();
    showChosenSystem();

    for (int i = 0; i < dtmf::kNumKeys; ++i)
    {
        const auto active = processor.isKeyActive (i);
        if (active != shownKeyActive[(size_t) i])
        {
            shownKeyActive[(size_t) i] = active;
            keys[(size_t) i]->repaint();
        }
    }
}

} // namespace velatone
