#pragma once

#include "synth/ClickSample.h"

#include <juce_core/juce_core.h>

#include <memory>

// Audio inside the state (clickData, sourceData): the click's audio as 24-bit FLAC in memory
// ("5 (Default)" quality), in standard base64. Audio louder than full scale is divided by its
// peak first, and that peak is returned in scale (1.0 otherwise); the state stores it beside the
// text. Empty when no FLAC writer can be made for the buffer. Message thread.
juce::String encodeEmbeddedAudio (const ClickSample& click, float& scale);

// Puts every sample where encoding and decoding it would: on the 24-bit grid (after the same
// scaling). Audio installed in this form comes back from the state bit for bit.
void quantiseAsEmbedded (juce::AudioBuffer<float>& audio);

// The reverse: a new payload with the stream's rate, at most two channels, multiplied by scale
// when it is above 1, named name. Null when the text is not base64, is not a FLAC stream with
// samples, or is beyond what any click or source sample can be. Message thread.
std::shared_ptr<ClickSample> decodeEmbeddedAudio (const juce::String& text, float scale, const juce::String& name);
