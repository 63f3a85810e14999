#pragma once

#include "synth/OscShape.h"

#include <juce_core/juce_core.h>

#include <memory>

// The oscillator's wave tables in the state (oscShape): 32-bit little-endian floats n (cycles),
// s (floats per cycle, always 1281 when written), n cycle starts in seconds, then n tables of s
// floats, in the framework's own base-64 form. Empty for a shape without cycles or without
// exactly OscShape::tableLength floats per cycle (then the property is not written).
// A shape that plays whole is written in a compact form instead: -1.0f, the cycle count as a
// 32-bit integer, the starts, and every table as whole steps of 2^e (e per table), predicted from
// the steps before and Rice-coded. A table the form cannot hold exactly (one not rounded by
// quantiseForStorage) keeps the shape in floats.
juce::String encodeOscShape (const OscShape& shape);

// Rounds every table to steps of a power of two that the compact form holds exactly, so that a shape
// plays the same before it is saved and after it is restored: 2^-17 to 2^-16 of the table's peak, or
// up to 1/32 of the RMS of its second difference (the sample-to-sample wiggle of a noisy table),
// where that is coarser: the rounding noise stays some 40 dB below that wiggle.
void quantiseForStorage (OscShape& shape);

// Reads oscShape: the compact form (at most 8192 cycles, step exponents -40..-10, predictor orders
// 0..2, code parameters 0..23, steps within 21 bits, the code stream filling the block to its
// zero-padded last byte), strides 1281 (current), 1024 and 1025 (older layouts, converted and marked
// legacy). Null when the text does not decode, n < 1, the stride is another one, the block is
// not exactly n * (s + 1) + 2 floats, any float is not finite, or a table value is beyond ±4 (analysed tables peak at 1). The shape is returned as
// stored: the caller trims bad cycles and builds the tail.
std::shared_ptr<OscShape> decodeOscShape (const juce::String& text);
