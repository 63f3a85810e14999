#pragma once

#include <juce_core/juce_core.h>

// Where the audio of an MP3 file lies in what the framework's MP3 reader decodes. Encoders put
// silence before the first sample (their delay) and after the last (padding to whole frames),
// and the reader adds its own decoder delay; LAME-style encoders record both in the info frame.
struct Mp3AudioSpan
{
    juce::int64 start = 0;   // decoded samples to skip
    juce::int64 length = -1; // samples of the original audio, -1 when unknown
};

// Reads the info frame's encoder delay and padding. A file without that frame (or not an MP3
// file) gives start 0 and an unknown length. Message thread (reads the file's first bytes).
Mp3AudioSpan findMp3AudioSpan (const juce::File& file);
