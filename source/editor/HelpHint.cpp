/*
 * Fills a speech bubble whose pointer tip touches the top edge at pointerX, and passes each mouse
 * press to onDismiss. The bubble does not hide itself, so the callback must do that.
 */
#include "editor/HelpHint.h"

#include "look/Theme.h"

namespace widgets
{
HelpHint::HelpHint()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HelpHint::mouseDown (const juce::MouseEvent&)
{
    if (onDismiss)
        onDismiss();
}

void HelpHint::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    juce::Path bubble;
    bubble.addRoundedRectangle (0.0f, 7.0f, w, juce::jmax (h - 7.0f, 0.0f), 6.0f);
    bubble.addTriangle (pointerX - 7.0f, 7.5f, pointerX + 7.0f, 7.5f, pointerX, 0.0f);
    g.setColour (Theme::accent());
    g.fillPath (bubble);

    g.setColour (Theme::onAccent());
    // Each draw cuts its strip off this rectangle and leaves the rest to the next. At a height of
    // 80 it is 57 high: 15 for the title, 30 for the explanation, 12 for GOT IT. The limits keep a
    // small bubble from producing negative sizes.
    juce::Rectangle<int> text (12, 15, juce::jmax (getWidth() - 24, 0), juce::jmax (getHeight() - 23, 0));

    g.setFont (Theme::uiFont (11.0f, juce::Font::bold));
    g.drawText ("HELP IS ON", text.removeFromTop (juce::jmin (15, text.getHeight())), juce::Justification::centredLeft, false);

    g.setFont (Theme::uiFont (11.0f));
    g.drawFittedText ("Hold the mouse still on any control for a short explanation. The ? switches it off.",
        text.removeFromTop (juce::jmin (30, text.getHeight())), juce::Justification::topLeft, 2);

    g.setFont (Theme::uiFont (9.5f, juce::Font::bold));
    g.drawText ("GOT IT", text, juce::Justification::bottomRight, false);
}
} // namespace widgets
