#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace widgets
{
// The first-run bubble that says help is on; any press on it dismisses it.
class HelpHint : public juce::Component
{
public:
    HelpHint();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onDismiss;
    float pointerX = 0.0f; // x of the bubble's pointer, own coordinates
};
} // namespace widgets
