#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TamblorProcessor;

// A press on the slider (a click counts) first takes one undo snapshot of the sound, before the
// value moves, then runs the view switch. The one place that wires a control's press: exactly one
// snapshot per gesture. Message thread.
void setPressHook (juce::Slider& slider, TamblorProcessor& processor, std::function<void()> viewSwitch = {});
