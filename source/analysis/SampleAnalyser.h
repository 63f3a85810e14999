#pragma once

#include "analysis/AnalyserSettings.h"
#include "analysis/AnalysisResult.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Analyses channel 0 of a recorded kick into pitch and amplitude curves, optionally per-cycle
// wave tables, and a residual. out is reset first; on failure out.error holds one of "Sample too
// short", "Sample is silent", "No transient found", "No pitch found (try a higher split
// frequency)" or "Too few cycles found" and out.ok stays false. Non-finite samples are read as
// silence. Message thread: pure computation, no shared state. With the environment variable
// BORVANE_DEBUGPITCH set, a precise analysis writes its raw cycle counts to standard error.
AnalysisResult& analyseSample (AnalysisResult& out, const juce::AudioBuffer<float>& audio, double sampleRate,
    const AnalyserSettings& settings);
