#include "editor/HelpTips.h"

namespace widgets
{
HelpTips::HelpTips (juce::Component* parent)
    : juce::TooltipWindow (parent, 1500)
{
    setName ("tooltip");
}

bool HelpTips::hoverAllowsTip (const juce::Component& c, juce::uint32 nowMs)
{
    if (&c != lastComponent || nowMs - lastQueryMs > newHoverGapMs)
    {
        lastComponent = &c;
        hoverStartMs = nowMs;
    }
    lastQueryMs = nowMs;
    return nowMs - hoverStartMs <= tipLifetimeMs;
}

// The framework's own checks (our process in front, no button held, no modal box over the
// control) come from the base. On Linux the process counts as in front only once one of its
// windows has had the keyboard focus.
juce::String HelpTips::getTipFor (juce::Component& c)
{
    if (! hoverAllowsTip (c, juce::Time::getMillisecondCounter()))
        return {};
    return juce::TooltipWindow::getTipFor (c);
}
} // namespace widgets
