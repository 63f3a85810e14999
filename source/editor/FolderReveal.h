#pragma once

#include <juce_core/juce_core.h>

// Opens a folder in the system's file browser. On Linux "xdg-open" is started with the path as
// its one argument (no shell, so no character of the name is interpreted); without xdg-open
// nothing opens. False when the folder does not exist or no opener could be started.
bool revealFolder (const juce::File& folder);
