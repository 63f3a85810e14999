#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's one dark palette and its fonts. Every font names "Segoe UI"; the look-and-feel
// maps that family to the embedded typefaces, so text draws whatever fonts the machine has.
namespace Theme
{
juce::Colour panel();    // raised surfaces: buttons, menus, tooltips, call-out boxes
juce::Colour well();     // sunken fields: tracks, combo-box and text backgrounds
juce::Colour text();     // light text, thumbs
juce::Colour textDim();  // secondary text, arrows
juce::Colour accent();   // active states, fills
juce::Colour onAccent(); // text on accent-coloured fills

// The family every font of the program asks for.
extern const char* const fontFamily;

juce::Font uiFont (float height, int styleFlags = juce::Font::plain);
juce::Font capsFont();  // captions in capitals, toggle texts, status text
juce::Font bodyFont();  // uiFont at 12, plain
juce::Font titleFont(); // window title
} // namespace Theme
