#pragma once

// How one kick recording is analysed; a plain value passed by const reference.
struct AnalyserSettings
{
    float splitHz = 600.0f;             // crossover, Hz: low-pass cut-off when not precise, high-pass of residual mode 1
    int residualMode = 0;               // 0 = segment minus resynthesis, 1 = segment high-passed at the split, 2 = none
    float maxLengthSeconds = 3.0f;      // longest stretch analysed after the onset
    bool precise = false;               // per-cycle locked pitch, refinement and wave tables
    float minCrossingSpacingMs = 0.5f;  // precise only: closer upward zero crossings are ignored
};
