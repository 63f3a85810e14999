#pragma once

#include <juce_core/juce_core.h>

// The note name in exported file names: sharps, middle C (MIDI 60) is "C3"; empty outside 0..127.
juce::String exportNoteName (int midiNote);

// "Borvane_" + the note name of rootNote + "_" + number + ".wav".
juce::String exportFileName (int rootNote, juce::int64 millisecondsSince1970);
