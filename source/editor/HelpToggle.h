#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
// The round "?" switch of the header; clicking toggles it.
class HelpToggle : public juce::Button
{
public:
    HelpToggle();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace widgets
