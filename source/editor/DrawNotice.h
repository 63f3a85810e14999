#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
// A small notice card over the curve editor: the DRAW reminder and the INIT confirmation.
class DrawNotice : public juce::Component
{
public:
    DrawNotice();
    ~DrawNotice() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label message;
    juce::ToggleButton toggle {"Don't show this again"};
    juce::TextButton primaryButton {"OK"};
    juce::TextButton secondButton {"CANCEL"};
};
} // namespace widgets
