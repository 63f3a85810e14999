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

    // The timing alone: true while the hover this query belongs to is young enough for a tip.
    // A query about another control, or after a gap longer than the window's polling (it asks
    // every 123 ms while the mouse rests), starts a new hover.
    bool hoverAllowsTip (const juce::Component& c, juce::uint32 nowMs);

    static constexpr juce::uint32 newHoverGapMs = 300, tipLifetimeMs = 5500;

    const juce::Component* lastComponent = nullptr; // not owned; only compared
    juce::uint32 hoverStartMs = 0, lastQueryMs = 0;
};
} // namespace widgets
