/*
 * Turns the stage gains linear and sizes the two wider fades once at construction, so that a read
 * only compares times and blends; the formulas repeat those of StageGains.cpp and must change with
 * them to keep the values identical.
 */
#include "synth/StageGainReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

float stageGain (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}

float fadeHalfWidth (float shorterStage) noexcept
{
    // A stage of 0.2 gives 0.05; one of 0.04 gives 0.01, raised to 0.02.
    return std::clamp (0.25f * shorterStage, 0.02f, 0.12f);
}

float crossfade (float t, float centre, float half, float a, float b) noexcept
{
    const float w = 0.5f - 0.5f * std::cos ((t - (centre - half)) * pi / (2.0f * half));
    return a + w * (b - a);
}
} // namespace

// m2 and m3 read b, which is declared before them and so initialised first.
StageGainReader::StageGainReader (const StageBoundaries& boundaries, const StageGains& gains) noexcept
    : b (boundaries),
      attack (stageGain (gains.attack)),
      punch (stageGain (gains.punch)),
      body (stageGain (gains.body)),
      tail (stageGain (gains.tail)),
      m2 (fadeHalfWidth (std::min (b.bodyEnd - b.punchEnd, b.punchEnd - b.attackEnd))),
      m3 (fadeHalfWidth (std::min (1.0f - b.bodyEnd, b.bodyEnd - b.punchEnd)))
{
}

float StageGainReader::at (float t) const noexcept
{
    // The later crossfades replace the earlier ones where they overlap.
    if (b.bodyEnd - m3 < t && t < b.bodyEnd + m3)
        return crossfade (t, b.bodyEnd, m3, body, tail);
    if (b.punchEnd - m2 < t && t < b.punchEnd + m2)
        return crossfade (t, b.punchEnd, m2, punch, body);
    // Fixed half-width: this fade spans 0.01 of the note however short the stages are.
    if (b.attackEnd - 0.005f < t && t < b.attackEnd + 0.005f)
        return crossfade (t, b.attackEnd, 0.005f, attack, punch);

    if (t < b.attackEnd)
        return attack;
    if (t < b.punchEnd)
        return punch;
    if (t < b.bodyEnd)
        return body;
    return tail;
}
