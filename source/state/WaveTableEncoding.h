#pragma once

#include "synth/OscShape.h"

#include <juce_core/juce_core.h>

#include <memory>

// The oscillator's wave tables in the state (oscShape): 32-bit little-endian floats n (cycles),
// s (floats per cycle, always 1281 when written), n cycle starts in seconds, then n tables of s
// floats, in the framework's own base-64 form. Empty for a shape without cycles or without
// exactly OscShape::tableLength floats per cycle (then the property is not written).
juce::String encodeOscShape (const OscShape& shape);

// Reads oscShape: strides 1281 (current), 1024 and 1025 (older layouts, converted and marked
// legacy). Null when the text does not decode, n < 1, the stride is another one, the block is
// not exactly n * (s + 1) + 2 floats, any float is not finite, or a table value is beyond ±4 (analysed tables peak at 1). The shape is returned as
// stored: the caller trims bad cycles and builds the tail.
std::shared_ptr<OscShape> decodeOscShape (const juce::String& text);
