/*
 * Sets up a vertical slider and its caption as children of the given parent and binds the slider
 * to a parameter when the state holds one. After that the attachment carries values both ways, and
 * this class handles layout, tooltips and closing an interrupted gesture.
 */
#include "editor/RegionFader.h"

#include "look/Theme.h"

namespace widgets
{
RegionFader::RegionFader (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
    const juce::String& caption, juce::Component& parent)
    : parameter (state.getParameter (parameterId))
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setPopupDisplayEnabled (true, false, &parent, 2000);
    slider.setDoubleClickReturnValue (true, 0.0); // 0 dB; Alt-click does the same
    slider.setSliderSnapsToMousePosition (false);
    // With snapping off a press leaves the value alone and a drag moves it relatively; 260 px
    // cover the full range whatever the fader's height.
    slider.setMouseDragSensitivity (260);
    slider.setVelocityBasedMode (false);

    nameLabel.setText (caption, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (Theme::uiFont (8.5f, juce::Font::bold).withExtraKerningFactor (0.1f));
    nameLabel.setColour (juce::Label::textColourId, Theme::textDim());

    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (nameLabel);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
}

RegionFader::~RegionFader()
{
    // Closes a drag still open while the attachment that began its gesture exists.
    if (attachment != nullptr)
        slider.endGestureCutShort (parameter);
}

void RegionFader::setGroupBounds (juce::Rectangle<int> area)
{
    // A 100 px area leaves 88 for the slider; one under 12 px goes entirely to the caption.
    nameLabel.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 12)));
    slider.setBounds (area);
}

void RegionFader::setTooltip (const juce::String& tip)
{
    slider.setTooltip (tip);
    nameLabel.setTooltip (tip);
}
} // namespace widgets
