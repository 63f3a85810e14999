#pragma once

#include "editor/PressHook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace widgets
{
// A vertical stage-gain fader with its caption, bound to one parameter. Not a component: its
// parts are children of the parent given at construction. Message thread.
class RegionFader
{
public:
    RegionFader (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
        const juce::String& caption, juce::Component& parent);
    ~RegionFader();

    // Caption the bottom 12 px, slider the rest.
    void setGroupBounds (juce::Rectangle<int> area);
    void setTooltip (const juce::String& tip);

    GestureSlider slider; // its double-click reset is part of the gesture it ends
    juce::Label nameLabel;
    juce::RangedAudioParameter* parameter = nullptr; // null when the state does not hold the ID
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment; // declared last: destroyed first

private:
    JUCE_DECLARE_NON_COPYABLE (RegionFader)
};
} // namespace widgets
