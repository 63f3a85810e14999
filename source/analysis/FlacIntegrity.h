#pragma once

#include <juce_core/juce_core.h>

// Whether a FLAC file holds the frames its header announces: enough bytes for them, and a last
// frame, whole by its checksum, that reaches the last sample. The framework's FLAC reader turns
// frames it cannot decode into silence, so a file cut short would otherwise read as a silent or
// cut-off kick. `numSamples` is the length the reader reports. True for files that are not FLAC
// streams (nothing to check). Message thread.
bool flacHoldsItsFrames (const juce::File& file, juce::int64 numSamples);
