#pragma once

// Normalised note times at which the level stages end (attack, punch, body; the tail runs to
// the end of the note). Non-decreasing.
struct StageBoundaries
{
    float attackEnd = 0.0f;
    float punchEnd = 0.0f;
    float bodyEnd = 0.0f;
};

// The four stage gains in dB (parameters attackGain, punchGain, bodyGain, tailGain).
struct StageGains
{
    float attack = 0.0f;
    float punch = 0.0f;
    float body = 0.0f;
    float tail = 0.0f;
};

// Linear gain at normalised note time t: the gain of the stage t lies in, raised-cosine
// crossfades around the three boundaries. Audio thread: no allocation, no locks.
float stageGainAt (float t, const StageBoundaries& b, const StageGains& g) noexcept;
