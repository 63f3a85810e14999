#pragma once

#include "analysis/CycleDetection.h"

#include <vector>

// Follows the fundamental of what is left of a kick after the cycle scan stopped (at the upward
// crossing fromCrossing, in samples of work) to the end of the n samples along a guide: work
// low-passed at 2.5 times the strongest partial between 20 Hz and 1 kHz (600 Hz at least) and
// high-passed at 20 Hz. The first cycle starts at fromCrossing; every upward crossing of the
// guide at least 0.6 of the shortest of the last three periods after the last starts a new
// cycle. Frequencies are limited to 4000 Hz; peaks are the largest |work| of each cycle. The
// following ends at a swing slower than 20 Hz, and before the last eight cycles when six of
// their steps jump by more than 25 % (noise, not a tone). Message thread.
std::vector<CycleRecord> followFundamental (const float* work, int n, float sampleRate, float fromCrossing);
