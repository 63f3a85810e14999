/*
 * Hands out the interface's opaque colours and its fonts, built anew on each call; the font
 * helpers all name one shared family, so they change together.
 */
#include "look/Theme.h"

namespace Theme
{
const char* const fontFamily = "Segoe UI";

juce::Colour panel()
{
    return juce::Colour (0xff2e3136);
}
juce::Colour well()
{
    return juce::Colour (0xff1b1d20);
}
juce::Colour text()
{
    return juce::Colour (0xffe8eaed);
}
juce::Colour textDim()
{
    return juce::Colour (0xff9aa0a6);
}
juce::Colour accent()
{
    return juce::Colour (0xff4cc4a6);
}
juce::Colour onAccent()
{
    return juce::Colour (0xff10231c);
}

juce::Font uiFont (float height, int styleFlags)
{
    return juce::Font (fontFamily, height, styleFlags);
}

juce::Font capsFont()
{
    return uiFont (10.5f, juce::Font::bold).withExtraKerningFactor (0.12f);
}

juce::Font bodyFont()
{
    return uiFont (12.0f, juce::Font::plain);
}

// Asks for the light weight by style name, because JUCE's style flags have none.
juce::Font titleFont()
{
    return juce::Font (fontFamily, "Light", 15.0f).withExtraKerningFactor (0.4f);
}
} // namespace Theme
