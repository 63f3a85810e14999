#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the ROOT field makes of typed text: a note name with an optional octave ("A1", "bb2",
// "g#0"; "C" alone is octave 0, middle C is "C3") or a frequency ("110", "110 Hz"), as a
// fractional MIDI note above 0. Nothing for anything else: "H3", "Cb2", "C major", "C-2",
// "C9", 8 Hz.
std::optional<float> parseRootEntry (const juce::String& typed);
