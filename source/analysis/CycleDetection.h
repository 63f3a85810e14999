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

// Joins cycles that split one cycle of the kick (a strong partial crossing zero between two of
// the fundamental's crossings): two or three consecutive cycles, each under 0.75 of the period
// before them, whose periods add up to within 25 % of it (or of the period after them, when that
// one is not short too) become one, unless they peak at more than 3 times the cycle before (a new
// hit) or the joined span is not one cycle of a fundamental (one sine over it carries less than
// half its energy, or no more than over one of its parts). A split cycle's table holds only part
// of a period, which at another pitch repeats or skips and so plays a pitch the recording never
// had, and its pitch point shows a pitch the kick does not have.
void joinSplitCycles (std::vector<CycleRecord>& cycles, const float* work, int n, float sampleRate);
