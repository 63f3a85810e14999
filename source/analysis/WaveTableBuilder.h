#pragma once

#include "synth/OscShape.h"

#include <utility>
#include <vector>

// One oscillator cycle of the resynthesis: the samples between two wraps of its phase track.
struct OscillatorRun
{
    int start = 0;      // first sample
    int end = 0;        // one past the last sample
    float peak = 0.0f;  // the cycle's table peak, or its largest |work| when it got no table, 0 when dropped
};

// Cuts work into the oscillator's cycles along its phase track (cycles, 0..1 per sample, first
// cycleEnd samples), resamples every cycle into a table (period plus guard, normalised to a peak
// of 1) and completes the last cycle up to phase 1. Fills shape (empty with fewer than two
// tables) and builds its tail; returns every run with its recorded peak. maxWork = largest
// |work|. A run that starts inside one of the sharedSpans (seconds, from and to: where the
// fundamental was followed rather than scanned), or that comes after 256 tables, keeps a table
// of its own only while such runs have kept fewer than 12, or when its table is unlike the last
// one kept (by more than 2 % RMS, a tolerance that doubles with every 24 more tables kept);
// otherwise the one before plays on. Of those runs at most 256 keep a table; the final run always does.
// Message thread.
std::vector<OscillatorRun> buildWaveTables (const std::vector<float>& track, const float* work, int cycleEnd,
    float sampleRate, float maxWork, OscShape& shape, const std::vector<std::pair<float, float>>& sharedSpans = {});
