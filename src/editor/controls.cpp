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

    /** Gives `c` its widget and binds `handle`, the widget's working part, to the row's parameter. */
    template <typename Attachment, typename Widget, typename Handle>
    void bind (Control& c, std::unique_ptr<Widget> widget, Handle& handle, juce::AudioProcessorValueTreeState& state)
    {
        handle.setTooltip (c.row->tooltip);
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
                for (const auto* item : row.items)
                    if (item != nullptr)
                        box.addItem (juce::String::fromUTF8 (item), box.getNumItems() + 1);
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
        styleLabel (*label, row.caption, row.captionTooltip != nullptr ? row.captionTooltip : row.tooltip, height,
                    justification);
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
