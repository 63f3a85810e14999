#pragma once

#include "synth/Envelope.h"

#include <vector>

// The phase (cycles, 0..1) the oscillator has at each of the first numSamples samples when it
// plays the pitch curve, phase locks included, over a note of lengthSeconds at sampleRate,
// starting from startPhase: entry i is the phase before sample i's step. Each step adds
// f / sampleRate with f the curve's value (held at t = 1 after the end) plus the lock's extra
// rate, limited to 1 Hz .. 0.45 sampleRate. Kept in double, as the oscillator keeps it.
std::vector<double> trackOscillatorPhase (const Envelope& pitch, float lengthSeconds, double sampleRate,
    int numSamples, float startPhase);
