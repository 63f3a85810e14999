#pragma once

#include <juce_core/juce_core.h>

// The developer batch that makes older presets self-contained: every "*.tbpreset" below folder
// whose click is still a path to a file gets that click embedded, is checked by rendering and is
// written back in place. Returns the report, one line per preset file. Message thread.
juce::String reembedPresets (const juce::File& folder);
