#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's undo (anticlockwise) and redo (clockwise) arrow buttons.
class ArrowButton : public juce::Button
{
public:
    explicit ArrowButton (bool isRedo);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const bool redo;
};
