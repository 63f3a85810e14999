#pragma once

#include "editor/BendWidget.h"
#include "editor/Keyboard.h"
#include "editor/PillSwitch.h"
#include "editor/PressHook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamblorProcessor;

namespace widgets
{
// The strip that opens above the footer while keytracking is on: the bend wheel, the keyboard,
// LEGATO, ALWAYS and GLIDE. Hidden or destroyed, it lets go of a held key and of the wheel.
// Message thread.
class KeyBar : public juce::Component,
               private juce::Timer
{
public:
    explicit KeyBar (TamblorProcessor& processorToUse);
    ~KeyBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // The sounding and home keys shown on the keyboard brought up to date (also every 33 ms).
    void refreshKeys();

    TamblorProcessor* processor;
    BendWidget bendWidget;
    Keyboard keyboard;
    GestureSlider glideSlider; // a double-click reset is part of the gesture it ends
    juce::Label glideLabel;
    juce::Label glideValueLabel;
    PillSwitch legatoSwitch {"LEGATO"}, alwaysSwitch {"ALWAYS"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> glideAttachment;
    // LEGATO and ALWAYS take an undo step before they change their parameter, so their
    // attachments are plain parameter attachments driven from the switches' clicks.
    std::unique_ptr<juce::ParameterAttachment> legatoAttachment, portaAttachment;

private:
    void timerCallback() override;
};
} // namespace widgets
