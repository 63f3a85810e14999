#pragma once

#include "synth/Envelope.h"

#include <vector>

// For every i >= 1 with wanted[i] set: counts[i] = pitch.countCycles (t(i-1), t(i), lengthSeconds,
// 0, sampleRate), bit for bit, all found in one forward sweep with one cursor instead of one
// search from the start of the curve per pair. Other entries are left alone. Both vectors hold
// one entry per point.
void countCyclesBetweenPoints (const Envelope& pitch, float lengthSeconds, double sampleRate,
    const std::vector<char>& wanted, std::vector<double>& counts);

struct PitchRefinementOutcome
{
    int passes = 0;           // passes run, 1..200
    double deviation = 1.0e9; // largest |cycles - 1| between locked neighbours of the values kept
};

// Nudges the values of the locked points from the third on (the first two, unlocked points and
// a locked point right after an unlocked one keep theirs) until the oscillator makes one cycle,
// within 0.03, between every other locked point and the one before: at most 200 passes, keeping the best values seen. With printRawCounts the
// counts before any change are written to standard error first. Message thread.
PitchRefinementOutcome refineLockedPitch (Envelope& pitch, float lengthSeconds, double sampleRate,
    bool printRawCounts);
