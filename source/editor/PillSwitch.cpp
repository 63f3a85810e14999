#include "editor/PillSwitch.h"

#include "look/Theme.h"

namespace widgets
{
PillSwitch::PillSwitch (const juce::String& caption)
    : juce::ToggleButton (caption)
{
    // A switch that takes the keyboard focus would also get it from every click elsewhere in the
    // key bar (a key, the wheel, GLIDE, a closed bend range), and Return would then flip it.
    setWantsKeyboardFocus (false);
}

void PillSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto pillRoom = juce::jmin (w, 22.0f);
    const juce::Rectangle<float> pill ((pillRoom - 22.0f) / 2.0f, (h - 12.0f) / 2.0f, 22.0f, 12.0f);

    g.setColour (on ? juce::Colour (0xe64cc4a6) : Theme::well());
    g.fillRoundedRectangle (pill, 6.0f);
    g.setColour (on ? Theme::accent() : (highlighted ? Theme::textDim() : juce::Colour (0xff3a3e44)));
    g.drawRoundedRectangle (pill, 6.0f, 1.0f);

    const auto knobX = on ? pill.getRight() - 6.5f : pill.getX() + 6.5f;
    g.setColour (on ? Theme::onAccent() : juce::Colour (0xffb8bcc2));
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({knobX, pill.getCentreY()}));

    g.setFont (Theme::uiFont (9.5f, juce::Font::bold));
    g.setColour (on ? Theme::text() : Theme::textDim());
    const auto textX = (int) pillRoom + 6;
    g.drawText (getButtonText(), textX, 0, juce::jmax (getWidth() - textX, 0), getHeight(),
        juce::Justification::centredLeft, true);
}
} // namespace widgets
