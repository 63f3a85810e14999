#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamblorProcessor;

namespace widgets
{
// The strip that opens above the footer while keytracking is on: GLIDE, LEGATO and ALWAYS.
// The keyboard and the bend wheel are seams for the key bar's own work.
class KeyBar : public juce::Component,
               private juce::Timer
{
public:
    explicit KeyBar (TamblorProcessor& processorToUse);
    ~KeyBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TamblorProcessor* processor;
    juce::Slider glideSlider;
    juce::Label glideLabel;
    juce::Label glideValueLabel;
    juce::ToggleButton legatoSwitch {"LEGATO"}, alwaysSwitch {"ALWAYS"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> glideAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> legatoAttachment, portaAttachment;

private:
    void timerCallback() override {}
};
} // namespace widgets
