#pragma once

#include <vector>

// One cycle of the analysed signal between two upward zero crossings.
struct CycleRecord
{
    float startCrossing = 0.0f; // fractional sample positions in the segment
    float endCrossing = 0.0f;
    float startTime = 0.0f;     // seconds from the segment start
    float middleTime = 0.0f;    // seconds
    float frequency = 0.0f;     // Hz, 1 / period
    float peak = 0.0f;          // largest |work| from the start to the end crossing
};

// Upward zero crossings (work[i-1] <= 0 < work[i]) at their linearly interpolated positions,
// in samples. A crossing nearer than minSpacingSamples to the last accepted one is ignored.
std::vector<float> findUpwardCrossings (const float* work, int n, double minSpacingSamples);

struct CycleScan
{
    std::vector<CycleRecord> cycles;
    float lastEnd = 0.0f; // seconds: end crossing of the last kept cycle
};

// Turns consecutive crossings into cycles: stops at the first cycle too quiet to matter and at a
// weak cycle whose pitch jumps (not precise, only once the body began: a loud cycle and one more
// were accepted; before that a quiet cycle is passed over), skips (or, precise, limits to) pitches outside 20..4000 Hz, then
// drops trailing cycles that jump by more than 25 % from the one before. maxWork = largest |work|.
CycleScan detectCycles (const std::vector<float>& crossings, const float* work, int n, float maxWork,
    float sampleRate, bool precise);
