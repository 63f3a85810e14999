/*
 * Lays out and paints a rounded panel with a reminder above a row of controls. It starts hidden,
 * and resized divides the space from the current bounds and the second button's visibility.
 */
#include "editor/DrawNotice.h"

#include "look/Theme.h"

namespace widgets
{
DrawNotice::DrawNotice()
{
    message.setText ("You're still in DRAW.\nClick DRAW again when you're done drawing.", juce::dontSendNotification);
    message.setFont (Theme::uiFont (13.0f));
    message.setColour (juce::Label::textColourId, Theme::text());
    message.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (message);
    addAndMakeVisible (toggle);
    addAndMakeVisible (primaryButton);
    // Added without being shown, so the layout gives it no room until it is made visible; resized
    // must run again after that changes.
    addChildComponent (secondButton);
    setVisible (false);
}

DrawNotice::~DrawNotice() = default;

void DrawNotice::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (Theme::panel());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (juce::Colour (0xcc4cc4a6));
    // The half-pixel inset keeps the one-pixel outline inside the bounds.
    g.drawRoundedRectangle ({0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f)}, 8.0f, 1.0f);
}

void DrawNotice::resized()
{
    const auto iw = juce::jmax (getWidth() - 32, 0);
    const auto ih = juce::jmax (getHeight() - 24, 0);
    message.setBounds (16, 12, iw, juce::jmin (ih, 44));

    // The row gets what the message leaves, at most 26: a height of 100 gives ih 76, rh 26 and ry
    // 62.
    const auto rh = juce::jmin (ih - juce::jmin (ih, 44), 26);
    const auto ry = 12 + ih - rh;
    const auto pw = juce::jmin (iw, 64);
    primaryButton.setBounds (16 + iw - pw, ry, pw, rh);

    // Width is handed out from the right, so the toggle shrinks first.
    auto remaining = iw - pw;
    if (secondButton.isVisible())
    {
        const auto gap = juce::jmin (6, remaining);
        remaining -= gap;
        const auto sw = juce::jmin (remaining, 72);
        remaining -= sw;
        secondButton.setBounds (16 + remaining, ry, sw, rh);
    }
    toggle.setBounds (16, ry, juce::jmax (remaining - 8, 0), rh);
}
} // namespace widgets
