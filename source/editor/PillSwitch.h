#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
// A small on/off switch drawn as a pill with its caption to the right; clicking toggles it.
class PillSwitch : public juce::ToggleButton
{
public:
    explicit PillSwitch (const juce::String& caption);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace widgets
