#pragma once

// A stretch of the note in which the oscillator runs at a constant extra frequency so that it
// reaches a locked pitch point with the wanted phase. Times are normalised note times.
struct PhaseLockSegment
{
    float start = 0.0f; // the previous locked point, or 0
    float end = 0.0f;   // the locked point
    float rate = 0.0f;  // extra frequency inside [start, end), cycles per second
};
