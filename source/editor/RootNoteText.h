#pragma once

#include <juce_core/juce_core.h>

// The ROOT field's text for a fractional MIDI note: the nearest note with sharps (middle C, 60,
// is "C3"), then two blanks and the cents when they round to 1 or more ("A1  +23 ct"). Halves
// round away from zero, as "0 CT" tunes. Empty outside 0..127 or for a non-finite note.
juce::String rootNoteText (double midiNote);
