#pragma once

#include "editor/PressHook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace widgets
{
// A knob group: rotary slider, value line and caption, bound to one parameter. Not a component:
// its parts are children of the parent given at construction. Message thread.
class Knob
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
        juce::Component& parent);
    ~Knob();

    // The parameter's own text of the slider's snapped value, with its unit; nothing when unbound.
    void updateValueLabel();
    // One cell: caption at the bottom, value line above it, the largest centred square above that.
    void setGroupBounds (juce::Rectangle<int> area);
    // Accent caption while the knob's own curve is in use.
    void setActive (bool isActive);
    // The same tip on the slider, the value line and the caption.
    void setTooltip (const juce::String& tip);
    void setVisible (bool shouldBeVisible);

    GestureSlider slider; // the framework's double-click reset is part of the gesture it ends
    juce::Label valueLabel;
    juce::Label nameLabel;
    bool active = false;
    juce::RangedAudioParameter* parameter = nullptr;                                  // null when the state does not hold the ID
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment; // declared last: destroyed first

private:
    JUCE_DECLARE_NON_COPYABLE (Knob)
};

// Lays a row of knob groups out in equal cells (integer division; any remainder stays empty).
void layoutKnobRow (juce::Rectangle<int> area, const std::vector<Knob*>& row);
} // namespace widgets
