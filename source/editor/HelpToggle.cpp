/*
 * Draws a ring with a question mark whose colour follows the toggle state that each click flips.
 */
#include "editor/HelpToggle.h"

#include "look/Theme.h"

namespace widgets
{
HelpToggle::HelpToggle()
    : juce::Button ("HELP")
{
    setClickingTogglesState (true);
}

void HelpToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // The cast picks the 0 to 255 overload of withAlpha, not the float one: 153 is 60% opacity,
    // 230 about 90%. The hover change shows only while switched off.
    const auto colour = getToggleState() ? Theme::accent() : Theme::textDim().withAlpha ((juce::uint8) (highlighted ? 230 : 153));
    g.setColour (colour);

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.drawEllipse ({1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f)}, 1.3f);
    g.setFont (Theme::uiFont (11.0f, juce::Font::bold));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}
} // namespace widgets
