/*
 * Sets up a sound's default curves, reads stage boundaries and the root note off the pitch curve,
 * and re-times the curves for a new note length. The boundaries come from three chained threshold
 * searches over normalised time. Re-timing edits the curves in place and leaves phaseLocks and
 * keyFromTime as they were.
 */
#include "synth/EnvelopeSet.h"

#include "synth/ParameterSnapshot.h"
#include "synth/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>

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
    b.attackEnd = findPitchCrossing (pitch, 0.0f, hzAttack);
    // The max keeps the boundaries in order. A threshold at or above the previous one is met at
    // the search's first step, giving a stage of zero length.
    b.punchEnd = std::max (findPitchCrossing (pitch, b.attackEnd, hzPunch), b.attackEnd);
    b.bodyEnd = std::max (findPitchCrossing (pitch, b.punchEnd, hzBody), b.punchEnd);
    return b;
}

float EnvelopeSet::getRootNote (const ParameterSnapshot& p) const noexcept
{
    const float end = pitch.points.empty() ? 50.0f : pitch.points.back().v;
    // An offset of 12 turns 50 Hz into 100 Hz, note 43.35. The floor of 1 Hz keeps the logarithm
    // finite.
    const float f = end * std::exp2 (p.pitchOffset / 12.0f);
    return 12.0f * std::log2 (std::max (f, 1.0f) / 440.0f) + 69.0f;
}

float findPitchCrossing (const Envelope& pitch, float from, float hz) noexcept
{
    EnvelopeCursor cursor (pitch);
    for (int i = 0; i <= 400; ++i)
    {
        // From 0 the steps are 0.0025 apart and the result is not interpolated: a fall at 0.0101
        // returns 0.0125.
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

    // Read before the loop moves any point, because valueAt needs the old times.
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
            p.t = scaled < 1.0e-6f ? 1.0e-6f : std::min (1.0f - (float) (n - j) * 1.0e-6f, scaled);
        }
    }

    e.sortPoints();
}
} // namespace

void rescaleEnvelopeTimes (EnvelopeSet& set, float oldLengthMs, float newLengthMs)
{
    // From 600 to 300 ms the factor is 2 and newEnd 0.5: a point at 0.25 moves to 0.5, still 150
    // ms.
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
