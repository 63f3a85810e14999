#pragma once

#include <juce_core/juce_core.h>

// The audio files the window takes in: one list for drops, the IMPORT dialog and the click
// dialog, the formats the import reads.

// The extensions, lower case without their dot.
const juce::StringArray& audioFileExtensions();

// True when the name ends in one of the extensions, in any letter case.
bool isSupportedAudioFile (const juce::String& path);

// The file-dialog patterns ("*.wav;*.WAV;*.Wav;..."): every letter case of every extension,
// because the platform dialogs match patterns case-sensitively.
juce::String audioFilePatterns();

// True for a full local path; relative paths (X11 turns "file://host/x" into "host/x") and
// "~" paths are not, so they never become a file relative to the working folder.
bool isAbsoluteLocalPath (const juce::String& path);

// The local file a dropped text names: its first line, trimmed, one pair of quotes removed, a
// "file://" URL decoded. Empty unless the result is a full local path.
juce::String fileFromDroppedText (const juce::String& text);

