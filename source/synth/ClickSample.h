#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A short piece of audio with what the synthesiser needs to play it: the click layer of a kick,
// or the imported source file kept for re-analysis. Filled by the code that makes it, then
// published as an immutable shared payload and only read.
struct ClickSample
{
    // One or two channels; a stereo click plays its channel difference as a side signal.
    juce::AudioBuffer<float> audio;

    // Optional: channel 0 holds a weight 0..1 per click sample by which the oscillator is muted.
    // Only a mask with exactly as many samples as audio counts; any other size means no mask.
    juce::AudioBuffer<float> mask;

    // Hz, the rate audio was recorded at; playback resamples by sampleRate / synth rate.
    double sampleRate = 44100.0;

    // Shown in the click menu and stored with the sound.
    juce::String name;

    // True when mask is usable (one channel or more, same length as audio). Safe on the audio thread.
    bool hasMask() const noexcept
    {
        return mask.getNumChannels() > 0 && mask.getNumSamples() > 0
               && mask.getNumSamples() == audio.getNumSamples();
    }
};

// A new payload: empty audio and mask, 44100 Hz, no name. Message thread (allocates).
std::shared_ptr<ClickSample> makeClickSample();

// A new payload holding copies of the source's audio, mask, rate and name; editing operations
// work on such a copy and publish it as a new payload. Message thread (allocates).
std::shared_ptr<ClickSample> copyClickSample (const ClickSample& source);

// The default click of every new sound: 40 ms (1764 samples, mono, 44100 Hz) of a falling
// 2500 -> 700 Hz sine chirp plus a seeded noise burst, named "Built-in click". Deterministic.
// Message thread (allocates).
std::shared_ptr<ClickSample> makeBuiltInClick();
