#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder until the click payload exists.
struct ClickSample
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    juce::String name;
};
