/*
 * Derives what playback needs from a sound's curves and keeps those curves in step with the note
 * length. The pitch curve yields stage ends and a root note, the wave-table peaks weighted by the
 * amp curve yield later hits, and a length change re-times each curve. Curve times are fractions
 * of the note, so the hit search divides seconds by the length before reading.
 */
#include "synth/EnvelopeSet.h"

#include "synth/ParameterSnapshot.h"
#include "synth/EnvelopeCursor.h"
#include "synth/HitRule.h"
#include "synth/OscShape.h"

#include <algorithm>
#include <cmath>

// The per-knob curves stay empty and inactive, so CurveKnobReader returns the plain knob value for
// them.
EnvelopeSet::EnvelopeSet()
    : pitch (makeDefaultPitchEnvelope()),
      amp (makeDefaultAmpEnvelope()),
      clickAmp (makeDefaultClickAmpEnvelope()),
      dist (makeFlatEnvelope (1.0f)),
      harm (makeFlatEnvelope (0.0f))
{
}

StageBoundaries EnvelopeSet::getStageBoundaries() const noexcept
{
    StageBoundaries b;
    // A threshold the pitch never falls to gives 1, which leaves the later stages empty at 1 too.
    b.attackEnd = findPitchCrossing (pitch, 0.0f, hzAttack);
    b.punchEnd = std::max (findPitchCrossing (pitch, b.attackEnd, hzPunch), b.attackEnd);
    b.bodyEnd = std::max (findPitchCrossing (pitch, b.punchEnd, hzBody), b.punchEnd);
    return b;
}

void EnvelopeSet::findHitStarts (const OscShape* shape, float lengthSeconds)
{
    hitStarts.clear();
    // keepCycles shortens the starts but not the peaks, so differing sizes mean that the peaks no
    // longer match; hitStarts then stays empty.
    if (shape == nullptr || ! shape->playsWhole || shape->isEmpty() || ! (lengthSeconds > 0.0f)
        || shape->cyclePeaks.size() != shape->cycleStarts.size())
        return;

    const auto& starts = shape->cycleStarts;
    const size_t count = starts.size();
    std::vector<float> level (count);
    EnvelopeCursor cursor (amp);
    float loudest = 0.0f;
    for (size_t k = 0; k < count; ++k)
    {
        level[k] = shape->cyclePeaks[k] * std::max (0.0f, cursor.value (starts[k] / lengthSeconds));
        loudest = std::max (loudest, level[k]);
    }

    using namespace hit_rule;
    // For a cycle at 0.200 s the quiet stretch runs from 0.165 up to 0.195 s.
    constexpr double quietFrom = quietSeconds + riseSeconds, quietTo = riseSeconds;
    double lastHit = -1.0e9;
    for (size_t i = 1; i < count; ++i)
    {
        const double at = starts[i];
        if (! (level[i] >= loudShare * loudest) || at - lastHit < apartSeconds)
            continue;

        float quiet = 0.0f;
        bool before = false;
        size_t first = i;
        for (size_t k = i; k-- > 0 && (double) starts[k] >= at - quietFrom;)
            if ((double) starts[k] < at - quietTo)
            {
                quiet = std::max (quiet, level[k]);
                before = true;
            }
        // Without a cycle in the quiet stretch there is nothing to compare with. The strict test
        // also rejects silence, where both sides are 0. A quiet level of 0.05 needs more than 0.4
        // here, and the hit then starts at the earliest cycle above 0.1 in the last 5 ms.
        if (! before || ! (level[i] > riseGain * quiet))
            continue;
        for (size_t k = i; k-- > 1 && (double) starts[k] >= at - quietTo;)
            if (level[k] > startGain * quiet)
                first = k;
        lastHit = starts[first];
        hitStarts.push_back (lastHit);
    }
}

float EnvelopeSet::getRootNote (const ParameterSnapshot& p) const noexcept
{
    const float end = pitch.points.empty() ? 50.0f : pitch.points.back().v;
    const float f = end * std::exp2 (p.pitchOffset / 12.0f);
    // 50 Hz without offset gives about 31.35; the floor of 1 Hz keeps the logarithm finite.
    return 12.0f * std::log2 (std::max (f, 1.0f) / 440.0f) + 69.0f;
}

float findPitchCrossing (const Envelope& pitch, float from, float hz) noexcept
{
    EnvelopeCursor cursor (pitch);
    for (int i = 0; i <= 400; ++i)
    {
        const float t = from + (1.0f - from) * (float) i / 400.0f;
        if (cursor.value (t) <= hz)
            return t;
    }
    return 1.0f;
}

namespace
{
void rescaleCurve (Envelope& e, bool isPitch, bool keepsEndValue, float factor, float newEnd)
{
    const size_t n = e.points.size();
    if (n < 2)
        return;

    // Read before the loop moves the points, as newEnd is a time on the old curve.
    const float endValue = keepsEndValue ? e.points.back().v : e.valueAt (newEnd);

    for (size_t j = 0; j < n; ++j)
    {
        auto& p = e.points[j];
        if (j == 0)
        {
            p.t = 0.0f;
        }
        else if (isPitch)
        {
            // Not clamped to 1: beyond the note's end the curve holds its value.
            p.t = std::max (p.t * factor, 1.0e-6f);
        }
        else if (j == n - 1)
        {
            p.t = 1.0f;
            p.v = endValue;
        }
        else
        {
            // Points pushed past the new end pile up just before it, 1e-6 apart, in order.
            const float scaled = p.t * factor;
            // With five points, the fourth stops at 1 - 2e-6, still ahead of the last at 1.
            p.t = scaled < 1.0e-6f ? 1.0e-6f : std::min (1.0f - (float) (n - j) * 1.0e-6f, scaled);
        }
    }

    e.sortPoints();
}
} // namespace

void rescaleEnvelopeTimes (EnvelopeSet& set, float oldLengthMs, float newLengthMs)
{
    // From 1000 to 500 ms the factor is 2 and newEnd 0.5: a point at 0.3 moves to 0.6. Lengthening
    // caps newEnd at 1.
    const float factor = oldLengthMs / std::max (newLengthMs, 1.0f);
    const float newEnd = std::min (1.0f / factor, 1.0f); // the old time that becomes the new end

    rescaleCurve (set.pitch, true, false, factor, newEnd);
    rescaleCurve (set.amp, false, true, factor, newEnd);
    rescaleCurve (set.clickAmp, false, true, factor, newEnd);
    rescaleCurve (set.dist, false, false, factor, newEnd);
    rescaleCurve (set.harm, false, false, factor, newEnd);
    for (auto& curve : set.curves)
        rescaleCurve (curve, false, false, factor, newEnd);
}
