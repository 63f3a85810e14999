/*
 * Binds a glide knob and two switches to the processor's parameters and packs them at the right
 * end of the strip. After construction the attachments carry values both ways between controls and
 * parameters; the only work left here is the glide readout, painting and layout.
 */
#include "editor/KeyBar.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

namespace widgets
{
KeyBar::KeyBar (TamblorProcessor& processorToUse)
    : processor (&processorToUse)
{
    glideSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    glideSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    glideSlider.onValueChange = [this]
    { glideValueLabel.setText (juce::String ((int) glideSlider.getValue()) + " ms", juce::dontSendNotification); };

    glideLabel.setText ("GLIDE", juce::dontSendNotification);
    glideLabel.setFont (Theme::uiFont (9.0f));
    glideLabel.setColour (juce::Label::textColourId, Theme::textDim());
    glideLabel.setJustificationType (juce::Justification::centred);
    glideValueLabel.setFont (Theme::uiFont (9.5f));
    glideValueLabel.setColour (juce::Label::textColourId, Theme::text());
    glideValueLabel.setJustificationType (juce::Justification::centred);

    for (auto* c : std::initializer_list<juce::Component*> {&glideSlider, &glideLabel, &glideValueLabel, &legatoSwitch, &alwaysSwitch})
        addAndMakeVisible (c);

    auto& state = processor->parameters;
    using Apvts = juce::AudioProcessorValueTreeState;
    // An attachment needs an existing parameter. When an ID is not in the state, its control stays
    // on screen but unbound.
    if (state.getParameter ("glide") != nullptr)
        glideAttachment = std::make_unique<Apvts::SliderAttachment> (state, "glide", glideSlider);
    if (state.getParameter ("legato") != nullptr)
        legatoAttachment = std::make_unique<Apvts::ButtonAttachment> (state, "legato", legatoSwitch);
    if (state.getParameter ("porta") != nullptr)
        portaAttachment = std::make_unique<Apvts::ButtonAttachment> (state, "porta", alwaysSwitch);
    // This must follow the attachment, which gives the slider the parameter's range and value. The
    // direct call fills the readout even when attaching changed no value and so sent no
    // notification.
    glideSlider.onValueChange();

    glideSlider.setTooltip ("GLIDE: the time (ms) the pitch slides to a new key (LEGATO: while a note is still held; ALWAYS: every new note).");
    legatoSwitch.setTooltip ("LEGATO: a new key while a note is still held slides the pitch instead of restarting the kick.");
    alwaysSwitch.setTooltip ("ALWAYS: glide on every note (portamento), not only on overlapping notes. Every new note starts on the previous key and slides to it in GLIDE ms (808 style).");
    startTimer (33);
}

// Once the body has run, members are destroyed in reverse order of declaration, so the attachments
// let go of the slider and switches while those still exist.
KeyBar::~KeyBar()
{
    stopTimer();
}

void KeyBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222428));
    g.setColour (juce::Colour (0xff17181b));
    g.fillRect (0, 0, getWidth(), 1);
}

void KeyBar::resized()
{
    // Slices come off the right end: 90 for ALWAYS, 90 for LEGATO, 60 for the knob, leaving 20 of
    // the 260 empty. In a strip 60 high the inner height is 48, so the caption takes 11, the
    // readout 12 and the knob the remaining 25.
    auto area = getLocalBounds().reduced (14, 6);
    auto right = area.removeFromRight (juce::jmin (area.getWidth(), 260));
    // The switch keeps its full 90 by 24 around the centre of the slice even when the slice has
    // been cut narrower, so in a very narrow strip the controls overlap instead of shrinking.
    alwaysSwitch.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 90)).withSizeKeepingCentre (90, 24));
    legatoSwitch.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 90)).withSizeKeepingCentre (90, 24));
    auto knob = right.removeFromRight (juce::jmin (right.getWidth(), 60));
    glideLabel.setBounds (knob.removeFromBottom (juce::jmin (knob.getHeight(), 11)));
    glideValueLabel.setBounds (knob.removeFromBottom (juce::jmin (knob.getHeight(), 12)));
    glideSlider.setBounds (knob);
}
} // namespace widgets
