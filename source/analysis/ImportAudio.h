#pragma once

#include "analysis/AnalysisResult.h"
#include "synth/ClickSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Buffers of the import paths. Message thread (they allocate).

// One channel: the mean of all channels (a one-channel buffer is copied; none gives none).
juce::AudioBuffer<float> mixToMono (const juce::AudioBuffer<float>& in);

// What each channel of a stereo source adds to its mono mix, from the analysed onset on and in
// the analysis' units (divided by the input's peak), so that it lines up with the oscillator,
// which starts at the onset at a normalised level. Two channels, source length minus onset.
juce::AudioBuffer<float> makeStereoDifference (const ClickSample& source, const juce::AudioBuffer<float>& mono,
    const AnalysisResult& result);

// A stereo source turns the one-channel residual of a successful analysis into two channels:
// the residual plus each channel's difference to the mono mix, aligned as above. Anything else
// leaves result as it is.
void makeStereoResidual (AnalysisResult& result, const ClickSample& source, const juce::AudioBuffer<float>& mono);
