#pragma once

#include <juce_core/juce_core.h>

// The order of the preset menu: names without a folder first, then those with one, each group
// in the order given (stable). The menu and the timer's re-listing compare in this order.
juce::StringArray presetMenuOrder (const juce::StringArray& names);
