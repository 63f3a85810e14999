#pragma once

#include "synth/ClickSample.h"

#include <juce_core/juce_core.h>

// The click's drawn mask in the state (clickMask): one byte per click sample, round-half-even of
// clamp (mask, 0, 1) * 255, in the framework's own base-64 form. Empty when the click has no mask
// of exactly its length (then the property is not written).
juce::String encodeClickMask (const ClickSample& click);

// A mask level as the state stores and restores it (the nearest of the 256 steps), so that a
// mask made of such levels plays the same before a save and after a restore.
float toStoredMaskLevel (float level);

// Reads clickMask for a click of numSamples samples into a one-channel mask of byte / 255.
// False (mask untouched) when the text does not decode to exactly numSamples bytes.
bool decodeClickMask (const juce::String& text, int numSamples, juce::AudioBuffer<float>& mask);
