#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Takes the window that holds a component out of the platform's drop targets and puts it back.
// On X11 the framework keeps a window's drag source and drop target in one state, so a drag-out
// released over the window it started from leaves that window deaf to drags in and out; while
// our own drag-out runs, the window is therefore no target. Elsewhere this does nothing.
void setWindowTakesExternalDrops (juce::Component& inWindow, bool takesDrops);
