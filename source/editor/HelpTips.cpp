#include "editor/HelpTips.h"

namespace widgets
{
HelpTips::HelpTips (juce::Component* parent)
    : juce::TooltipWindow (parent, 1500)
{
    setName ("tooltip");
}

juce::String HelpTips::getTipFor (juce::Component& c)
{
    const auto now = juce::Time::getMillisecondCounter();

    // A new hover starts on another control or after the mouse left the controls for a while.
    if (&c != lastComponent || now - lastQueryMs > 120)
    {
        lastComponent = &c;
        hoverStartMs = now;
    }
    lastQueryMs = now;

    const bool foreground = juce::Process::isForegroundProcess() || ! juce::JUCEApplicationBase::isStandaloneApp();
    if (now - hoverStartMs <= 5500 && foreground && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! c.isCurrentlyBlockedByAnotherModalComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();

    return {};
}
} // namespace widgets
