#pragma once

#include "synth/StageGains.h"

// stageGainAt for one block: the same law and the same values bit for bit, with the four dB
// gains turned linear once instead of on every read. Real-time safe.
class StageGainReader
{
public:
    StageGainReader() noexcept = default; // unity everywhere
    StageGainReader (const StageBoundaries& boundaries, const StageGains& gains) noexcept;

    float at (float t) const noexcept;

private:
    StageBoundaries b;
    float attack = 1.0f, punch = 1.0f, body = 1.0f, tail = 1.0f; // linear
    float m2 = 0.02f, m3 = 0.02f;                                // half-widths of the second and third crossfade
};
