#include "editor/controls.h"
#include "editor/style.h"
#include "editor/widgets.h"
#include "processor.h"

#include <iterator>

namespace velatone
{
namespace
{
    constexpr int kValueBoxHeight = 20;
    constexpr int kValueBoxWidth = 50;
    constexpr int kWideValueBoxWidth = 60;

    const char* idSuffix (ControlKind kind)
    {
        switch (kind)
        {
            case ControlKind::knob: return "Knob";
            case ControlKind::slider:
            case ControlKind::wideSlider: return "Slider";
            case ControlKind::toggle: return "Toggle";
            case ControlKind::dropdown: return "Dropdown";
            case ControlKind::programList: return "Box";
            case ControlKind::recordButton: return "Button";
        }
        return "";
    }

    void styleSlider (juce::Slider& slider, int valueBoxWidth)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, valueBoxWidth, kValueBoxHeight);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (palette::kPanel));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }

    void fillProgramList (juce::ComboBox& box, Processor& processor)
    {
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            box.addItem (processor.getProgramName (i), i + 1);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::kPanel));
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::kDropdownOutline));
    }

    /** The text a dropdown shows for its parameter's choice `label`. */
    juce::String itemText (const ControlRow& row, const juce::String& label)
    {
        for (const auto& text : row.itemTexts)
            if (text.choice != nullptr && label == juce::String::fromUTF8 (text.choice))
                return juce::String::fromUTF8 (text.shown);
        return label;
    }

    /** One item for each of the parameter's choices, in the order the attachment maps them. */
    void fillWithChoices (juce::ComboBox& box, const ControlRow& row, juce::AudioProcessorValueTreeState& state)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (row.paramId));
        jassert (choice != nullptr); // a dropdown row for a parameter that is no choice
        if (choice == nullptr)
            return;
        for (const auto& label : choice->choices)
            box.addItem (itemText (row, label), box.getNumItems() + 1);
    }

    /** Gives `c` its widget and binds `handle`, the widget's working part, to the row's parameter. */
    template <typename Attachment, typename Widget, typename Handle>
    void bind (Control& c, std::unique_ptr<Widget> widget, Handle& handle, juce::AudioProcessorValueTreeState& state)
    {
        handle.setTooltip (tooltipOf (*c.row));
        c.handle = &handle;
        c.tooltipHolder = &handle;
        c.widget = std::move (widget);
        c.attachment = std::make_unique<Attachment> (state, c.row->paramId, handle);
    }

    void makeWidget (Control& c, Processor& processor)
    {
        const auto& row = *c.row;
        auto& state = processor.getValueTreeState();
        switch (row.kind)
        {
            case ControlKind::knob:
            {
                auto knob = std::make_unique<RotaryKnob>();
                auto& slider = knob->slider;
                bind<Control::SliderAttachment> (c, std::move (knob), slider, state);
                break;
            }
            case ControlKind::slider:
            case ControlKind::wideSlider:
            {
                auto slider = std::make_unique<juce::Slider>();
                styleSlider (*slider, row.kind == ControlKind::wideSlider ? kWideValueBoxWidth : kValueBoxWidth);
                auto& handle = *slider;
                bind<Control::SliderAttachment> (c, std::move (slider), handle, state);
                break;
            }
            case ControlKind::toggle:
            {
                auto toggle = std::make_unique<StyledToggle>();
                if (row.captionStyle == CaptionStyle::onWidget)
                    toggle->caption = row.caption;
                auto& button = toggle->button;
                bind<Control::ButtonAttachment> (c, std::move (toggle), button, state);
                break;
            }
            case ControlKind::dropdown:
            {
                auto dropdown = std::make_unique<StyledDropdown>();
                auto& box = dropdown->comboBox;
                fillWithChoices (box, row, state);
                bind<Control::ComboBoxAttachment> (c, std::move (dropdown), box, state);
                break;
            }
            case ControlKind::programList:
            {
                auto box = std::make_unique<juce::ComboBox>();
                fillProgramList (*box, processor);
                auto& handle = *box;
                bind<Control::ComboBoxAttachment> (c, std::move (box), handle, state);
                break;
            }
            case ControlKind::recordButton:
            {
                auto button = std::make_unique<juce::TextButton> (row.caption);
                styleButton (*button, {});
                button->setClickingTogglesState (true);
                auto& handle = *button;
                bind<Control::ButtonAttachment> (c, std::move (button), handle, state);
                break;
            }
        }
    }

    /** The label above the widget, for the caption styles that have one. */
    std::unique_ptr<juce::Label> makeCaption (const ControlRow& row)
    {
        auto height = fontHeight::kCaption;
        auto justification = juce::Justification::centredLeft;
        switch (row.captionStyle)
        {
            case CaptionStyle::none:
            case CaptionStyle::onWidget: return nullptr;
            case CaptionStyle::largeCentred:
                height = fontHeight::kTitle;
                justification = juce::Justification::centred;
                break;
            case CaptionStyle::centred: justification = juce::Justification::centred; break;
            case CaptionStyle::left: break;
        }

        auto label = std::make_unique<juce::Label>();
        styleLabel (*label, row.caption, row.captionTooltip != nullptr ? juce::String (row.captionTooltip) : tooltipOf (row),
                    height, justification);
        label->setComponentID (captionIdOf (row));
        return label;
    }
} // namespace

//==============================================================================
juce::String widgetIdOf (const ControlRow& row)
{
    return juce::String (row.name) + idSuffix (row.kind);
}

juce::String captionIdOf (const ControlRow& row)
{
    return juce::String (row.name) + "Label";
}

juce::String tooltipOf (const ControlRow& row)
{
    if (row.kind != ControlKind::programList)
        return row.tooltip;
    juce::StringArray names;
    for (const auto& program : kFactoryPrograms)
        names.add (program.name);
    return juce::String (row.tooltip) + " (" + names.joinIntoString (" / ") + ")";
}

//==============================================================================
Controls::Controls (Processor& processor, juce::MouseListener& learnListener)
{
    controls.reserve (std::size (kControlRows));
    for (const auto& row : kControlRows)
    {
        auto& c = controls.emplace_back();
        c.row = &row;
        makeWidget (c, processor);
        c.widget->setComponentID (widgetIdOf (row));
        c.caption = makeCaption (row);
        // Nested too, so that a click on a widget's inner slider or button is heard.
        if (row.learnable)
            c.widget->addMouseListener (&learnListener, true);
    }
}

Controls::~Controls() = default;

Control* Controls::find (juce::StringRef paramId) noexcept
{
    for (auto& c : controls)
        if (paramId == juce::StringRef (c.row->paramId))
            return &c;
    return nullptr;
}

const Control* Controls::learnableContaining (const juce::Component* component) const noexcept
{
    if (component == nullptr)
        return nullptr;
    for (const auto& c : controls)
        if (c.row->learnable && (c.widget.get() == component || c.widget->isParentOf (component)))
            return &c;
    return nullptr;
}

} // namespace velatone
