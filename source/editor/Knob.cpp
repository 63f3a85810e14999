/*
 * Builds a rotary control from a slider and two labels, all added to the parent passed in, and
 * ties the slider to a parameter through an attachment. Slider changes run updateValueLabel, which
 * formats the value through the parameter, so the shown text follows its own formatting. Without a
 * parameter there is no attachment and the value line stays empty. layoutKnobRow divides a strip
 * into cells and setGroupBounds splits each cell.
 */
#include "editor/Knob.h"

#include "look/Theme.h"

namespace widgets
{
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
    juce::Component& parent)
    : parameter (state.getParameter (parameterId))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.onValueChange = [this]
    { updateValueLabel(); };

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (Theme::uiFont (12.0f));
    valueLabel.setColour (juce::Label::textColourId, Theme::text());

    nameLabel.setText (caption, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (Theme::capsFont());
    nameLabel.setColour (juce::Label::textColourId, Theme::textDim());

    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (valueLabel);
    parent.addAndMakeVisible (nameLabel);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);

    // Fills the label even when attaching the slider caused no value change.
    updateValueLabel();
}

Knob::~Knob()
{
    // Has to run while the attachment still exists: an open drag has told the host that a gesture
    // began, and this closes it.
    if (attachment != nullptr)
        slider.endGestureCutShort (parameter);
}

void Knob::updateValueLabel()
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto v = (float) slider.getValue();
    // Snapping first makes the text show a value the parameter can really take.
    auto text = parameter->getText (range.convertTo0to1 (range.snapToLegalValue (v)), 0);
    const auto unit = parameter->getLabel();
    if (unit.isNotEmpty())
        text << " " << unit;

    valueLabel.setText (text, juce::dontSendNotification);
}

void Knob::setGroupBounds (juce::Rectangle<int> area)
{
    // Each cut shrinks the area for the next. A 60 x 80 cell gives 14 to the caption, 16 to the
    // value line and a 50 x 50 slider; one 20 high leaves 6 for the value line and nothing for the
    // slider.
    nameLabel.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 14)));
    valueLabel.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 16)));

    const auto side = juce::jmin (area.getHeight(), area.getWidth());
    slider.setBounds (area.withSizeKeepingCentre (side, side));
}

void Knob::setActive (bool isActive)
{
    if (active == isActive)
        return;

    active = isActive;
    nameLabel.setColour (juce::Label::textColourId, active ? Theme::accent() : Theme::textDim());
}

void Knob::setTooltip (const juce::String& tip)
{
    slider.setTooltip (tip);
    valueLabel.setTooltip (tip);
    nameLabel.setTooltip (tip);
}

void Knob::setVisible (bool shouldBeVisible)
{
    slider.setVisible (shouldBeVisible);
    valueLabel.setVisible (shouldBeVisible);
    nameLabel.setVisible (shouldBeVisible);
}

void layoutKnobRow (juce::Rectangle<int> area, const std::vector<Knob*>& row)
{
    // An empty row must leave here, as the cell width below divides by its size.
    if (row.empty())
        return;

    const auto cellWidth = area.getWidth() / (int) row.size();
    for (auto* knob : row)
        knob->setGroupBounds (area.removeFromLeft (juce::jmin (area.getWidth(), cellWidth)));
}
} // namespace widgets
