#include "editor/preset_dialog.h"
#include "editor/layout.h"
#include "editor/style.h"

namespace velatone
{
namespace
{
    constexpr int kConfirmed = 1;
    constexpr int kCancelled = 0;
    constexpr float kBorderThickness = 1.0f;
} // namespace

PresetDialog::PresetDialog (const juce::String& title, const juce::String& message, bool withField, const juce::String& confirm)
    : hasField (withField)
{
    setComponentID ("presetDialog");
    styleLabel (titleLabel, title, {}, fontHeight::kTitle);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kText));
    styleLabel (messageLabel, message, {}, fontHeight::kCaption, juce::Justification::topLeft);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (palette::kText));
    for (auto* label : { &titleLabel, &messageLabel })
        addAndMakeVisible (label);

    field.setComponentID ("presetDialogField");
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette::kScopeBackground));
    field.setColour (juce::TextEditor::textColourId, juce::Colour (palette::kText));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (palette::kAccent));
    field.setSelectAllWhenFocused (true);
    field.onReturnKey = [this]
    { answer (true); };
    field.onEscapeKey = [this]
    { answer (false); };
    addChildComponent (field);
    field.setVisible (hasField);

    styleButton (confirmButton, {});
    confirmButton.setButtonText (confirm);
    confirmButton.onClick = [this]
    { answer (true); };
    styleButton (cancelButton, {});
    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this]
    { answer (false); };
    for (auto* button : { &confirmButton, &cancelButton })
        addAndMakeVisible (button);

    setWantsKeyboardFocus (true);
}

PresetDialog& PresetDialog::open (juce::Component& owner, const juce::String& title, const juce::String& message,
                                  std::optional<juce::String> text, const juce::String& confirm, Answer answered)
{
    using namespace layout::presetDialog;
    auto* dialog = new PresetDialog (title, message, text.has_value(), confirm);
    if (text)
        dialog->field.setText (*text, false);

    owner.addAndMakeVisible (dialog);
    dialog->setBounds (owner.getLocalBounds().withSizeKeepingCentre (kWidth, text ? kHeightWithField : kHeightWithoutField));
    // The dialog is answered before it goes, so its field can still be read here.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, then = std::move (answered)] (int result)
                                                                        { then (result == kConfirmed ? std::optional (dialog->hasField ? dialog->field.getText() : juce::String()) : std::nullopt); }),
                             true);
    // The menu it was chosen from hands the focus back as it closes, after this:
    // the field takes it once the menu has gone.
    if (text)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetDialog> (dialog)]
                                         {
                                             if (safe != nullptr)
                                                 safe->field.grabKeyboardFocus(); });
    return *dialog;
}

void PresetDialog::answer (bool confirmed)
{
    exitModalState (confirmed ? kConfirmed : kCancelled);
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        answer (key == juce::KeyPress::returnKey);
        return true;
    }
    return false;
}

void PresetDialog::focusGained (FocusChangeType)
{
    if (hasField)
        field.grabKeyboardFocus();
}

void PresetDialog::paint (juce::Graphics& g)
{
    const auto face = getLocalBounds().toFloat().reduced (kBorderThickness);
    g.setColour (juce::Colour (palette::kPanel));
    g.fillRoundedRectangle (face, layout::presetDialog::kCornerRadius);
    g.setColour (juce::Colour (palette::kAccent));
    g.drawRoundedRectangle (face, layout::presetDialog::kCornerRadius, kBorderThickness);
}

void PresetDialog::resized()
{
    using namespace layout::presetDialog;
    auto area = getLocalBounds().reduced (kInset);
    titleLabel.setBounds (area.removeFromTop (kTitleHeight));
    messageLabel.setBounds (area.removeFromTop (kMessageHeight));
    if (hasField)
        field.setBounds (area.removeFromTop (kFieldHeight));

    auto buttons = area.removeFromBottom (kButtonHeight);
    cancelButton.setBounds (buttons.removeFromRight (kButtonWidth));
    buttons.removeFromRight (kGap);
    confirmButton.setBounds (buttons.removeFromRight (kButtonWidth));
}
} // namespace velatone
