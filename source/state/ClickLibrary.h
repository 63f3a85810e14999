#pragma once

#include "synth/ClickSample.h"

#include <juce_core/juce_core.h>

#include <memory>

// The click library's free helpers; the operations that install clicks are TamblorProcessor
// members (source/state/ClickLibrary.cpp). Message thread.

// The user's click library: the "Clicks" folder beside the user presets, created when missing.
juce::File getClicksFolder();

// The file extensions of user clicks (matched in any letter case).
const juce::StringArray& clickFileExtensions();

// The factory click names, "Click 1" .. "Click 11", in clickNameLess order.
juce::StringArray getFactoryClickNames();

// The factory click of that name ("Click 1" ..) from the embedded resources, its channels mixed
// to one; null when there is none or it cannot be read.
std::shared_ptr<ClickSample> readFactoryClick (const juce::String& name);

// Orders names by the number their digits make (0 without digits), then as plain text, so that
// "Click 2" comes before "Click 10".
bool clickNameLess (const juce::String& a, const juce::String& b);
