#pragma once

#include <juce_core/juce_core.h>

// The click library's free helpers; the operations that install clicks are TamblorProcessor
// members (source/state/ClickLibrary.cpp). Message thread.

// The user's click library: the "Clicks" folder beside the user presets, created when missing.
juce::File getClicksFolder();

// The file extensions of user clicks (matched in any letter case).
const juce::StringArray& clickFileExtensions();

// The factory click names, "Click 1" .. "Click 11", in clickNameLess order.
juce::StringArray getFactoryClickNames();

// Orders names by the number their digits make (0 without digits), then as plain text, so that
// "Click 2" comes before "Click 10".
bool clickNameLess (const juce::String& a, const juce::String& b);
