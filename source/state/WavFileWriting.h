#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Writes audio as a 24-bit WAV file (the canonical channel layout for its channel count, no
// metadata) through replaceFileSafely: target is replaced only after every sample was written.
// False when no writer can be made or a write fails. Message thread.
bool writeWav24 (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate);
