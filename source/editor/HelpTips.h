#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
// The tooltip window while help is on: a control's tip shows for a while per hover, not forever.
class HelpTips : public juce::TooltipWindow
{
public:
    explicit HelpTips (juce::Component* parent);

    juce::String getTipFor (juce::Component& c) override;

    juce::Component* lastComponent = nullptr; // not owned; only compared
    juce::uint32 hoverStartMs = 0, lastQueryMs = 0;
};
} // namespace widgets
