#pragma once

#include "synth/Envelope.h"
#include "synth/OscShape.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What analyseSample makes of one recording. Everything but sampleRate is meaningful only when
// ok is set. The caller owns it; a default-constructed result is the state every analysis
// starts from.
struct AnalysisResult
{
    bool ok = false;
    juce::String error;                 // one of the analyser's five messages when not ok
    Envelope pitch;                     // kind pitch, Hz over normalised time (0..1 = lengthMs)
    Envelope amp;                       // kind amp, 0..1 relative to the sample's peak
    OscShape shape;                     // per-cycle wave tables; precise analysis only, may stay empty
    float lengthMs = 0.0f;              // analysed kick length: normalised time 1 of both curves
    float startPhase = 0.0f;            // oscillator phase (cycles) at time 0 that puts phase 0 on the first upward crossing
    juce::AudioBuffer<float> residual;  // one channel, segment length, in units of the normalised segment; empty in mode 2
    double sampleRate = 44100.0;        // the rate passed in, set on every call
    int onsetSample = 0;                // where the analysed segment (and the residual) starts in the input
    float inputPeak = 1.0f;             // the input's peak; the segment and the residual are divided by it
};
