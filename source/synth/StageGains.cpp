#include "synth/StageGains.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

float dbToGain (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}

// Raised-cosine blend from a to b across (centre - half, centre + half); the lerp form keeps
// equal gains exactly equal.
float crossfade (float t, float centre, float half, float a, float b) noexcept
{
    const float w = 0.5f - 0.5f * std::cos ((t - (centre - half)) * pi / (2.0f * half));
    return a + w * (b - a);
}

float fadeHalfWidth (float shorterStage) noexcept
{
    return std::clamp (0.25f * shorterStage, 0.02f, 0.12f);
}
} // namespace

float stageGainAt (float t, const StageBoundaries& b, const StageGains& g) noexcept
{
    const float m2 = fadeHalfWidth (std::min (b.bodyEnd - b.punchEnd, b.punchEnd - b.attackEnd));
    const float m3 = fadeHalfWidth (std::min (1.0f - b.bodyEnd, b.bodyEnd - b.punchEnd));

    // The later fades replace the earlier ones where they overlap.
    if (b.bodyEnd - m3 < t && t < b.bodyEnd + m3)
        return crossfade (t, b.bodyEnd, m3, dbToGain (g.body), dbToGain (g.tail));
    if (b.punchEnd - m2 < t && t < b.punchEnd + m2)
        return crossfade (t, b.punchEnd, m2, dbToGain (g.punch), dbToGain (g.body));
    if (b.attackEnd - 0.005f < t && t < b.attackEnd + 0.005f)
        return crossfade (t, b.attackEnd, 0.005f, dbToGain (g.attack), dbToGain (g.punch));

    if (t < b.attackEnd)
        return dbToGain (g.attack);
    if (t < b.punchEnd)
        return dbToGain (g.punch);
    if (t < b.bodyEnd)
        return dbToGain (g.body);
    return dbToGain (g.tail);
}
