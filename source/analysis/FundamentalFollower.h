#pragma once

#include "analysis/CycleDetection.h"

#include <vector>

// Follows the fundamental of what is left of a kick after the cycle scan stopped (at the upward
// crossing fromCrossing, in samples of work) to the end of the n samples: the strongest partial
// between 20 Hz and 1 kHz sets a low-pass guide (high-passed at 20 Hz); the first cycle starts
// at fromCrossing, and every upward crossing of the guide at least 0.6 of the shortest of the
// last three periods after the last starts a new cycle. Frequencies are limited to 4000 Hz and
// the following ends at a swing slower than 20 Hz; peaks are the largest |work| of each cycle. Stops early, before the first of
// three cycles in a row that jump by more than 25 % up, down and up again, or down, up and down
// (noise, not a tone).
// Message thread.
std::vector<CycleRecord> followFundamental (const float* work, int n, float sampleRate, float fromCrossing);
