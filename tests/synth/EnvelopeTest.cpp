/*
 * Pins down how an Envelope is evaluated, edited and locked to an oscillator's phase. Reading a
 * curve goes from valueAt to a segment between two points, bent by the c of the point on its left;
 * pitch curves interpolate in ln Hz and amp curves directly. The editing tests insert, sort and
 * scale points and check the values left behind. The phase tests repeat the oscillator's
 * sample-by-sample cycle count and compare it with countCycles and the segments from
 * computePhaseLocks, so a change to the sampling rule must be made on both sides.
 */
#include "synth/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Envelope makeCurve (EnvelopeKind kind, std::initializer_list<EnvelopePoint> points)
{
    Envelope e;
    e.kind = kind;
    e.points = points;
    return e;
}

EnvelopePoint pt (float t, float v, float c = 0.0f)
{
    EnvelopePoint p;
    p.t = t;
    p.v = v;
    p.c = c;
    return p;
}
} // namespace

TEST (Envelope, ShapeCurveRunsFromZeroToOneAndBendsBySign)
{
    EXPECT_EQ (shapeCurve (0.3f, 0.0f), 0.3f);
    EXPECT_EQ (shapeCurve (0.3f, 0.5e-4f), 0.3f) << "bends under 1e-4 are straight";
    // Whatever the bend, the shape must start at 0 and end at 1; otherwise a segment would miss
    // its end points and the curve would jump there.
    for (float k : { -6.0f, -1.0f, 1.0f, 6.0f })
    {
        EXPECT_NEAR (shapeCurve (0.0f, k), 0.0f, 1.0e-6f);
        EXPECT_NEAR (shapeCurve (1.0f, k), 1.0f, 1.0e-6f);
    }
    EXPECT_LT (shapeCurve (0.5f, 3.0f), 0.5f) << "positive k rises late";
    EXPECT_GT (shapeCurve (0.5f, -3.0f), 0.5f) << "negative k rises early";
}

TEST (Envelope, ValueAtEndsAndEmptyCurves)
{
    // Without points there is nothing to hold, so an amp curve answers 0 and a pitch curve 50 Hz.
    EXPECT_EQ (Envelope().valueAt (0.3f), 0.0f);
    EXPECT_EQ (makeCurve (EnvelopeKind::pitch, {}).valueAt (0.3f), 50.0f);

    const auto amp = makeCurve (EnvelopeKind::amp, { pt (0.1f, 0.4f), pt (0.9f, 0.8f) });
    // Outside its points a curve holds the nearest end value instead of extrapolating.
    EXPECT_EQ (amp.valueAt (-1.0f), 0.4f);
    EXPECT_EQ (amp.valueAt (0.1f), 0.4f);
    EXPECT_EQ (amp.valueAt (0.9f), 0.8f);
    EXPECT_EQ (amp.valueAt (5.0f), 0.8f);
    EXPECT_NEAR (amp.valueAt (0.5f), 0.6f, 1.0e-6f);

    // A pitch curve returns its stored end values unchanged, even below 1 Hz.
    const auto low = makeCurve (EnvelopeKind::pitch, { pt (0.0f, 0.25f), pt (1.0f, 100.0f) });
    EXPECT_EQ (low.valueAt (0.0f), 0.25f);

    // A NaN time has no segment: the curve answers with a finite value, never NaN.
    EXPECT_TRUE (std::isfinite (amp.valueAt (std::nanf (""))));
}

TEST (Envelope, PitchInterpolatesOnLogHzAndTreatsSubHertzAsOne)
{
    const auto pitch = makeCurve (EnvelopeKind::pitch, { pt (0.0f, 1200.0f), pt (1.0f, 140.0f) });
    EXPECT_NEAR (pitch.valueAt (0.5f), std::sqrt (1200.0f * 140.0f), 0.01f); // about 410 Hz
    // For a pitch curve segmentValue answers in ln Hz, while valueAt converts back to Hz. Callers
    // must not mix the two.
    EXPECT_NEAR (pitch.segmentValue (0, 0.5f), std::log (std::sqrt (1200.0f * 140.0f)), 1.0e-5f);

    const auto fromZero = makeCurve (EnvelopeKind::pitch, { pt (0.0f, 0.0f), pt (1.0f, 100.0f) });
    EXPECT_NEAR (fromZero.valueAt (0.5f), 10.0f, 1.0e-4f) << "0 Hz counts as 1 Hz inside a segment";
}

TEST (Envelope, BendSignBowsTowardsHigherOrLowerValues)
{
    // One rising and one falling segment: a positive c lifts the middle in both. The same c
    // therefore needs a shape that rises early on the way up and late on the way down.
    for (const auto& [v0, v1] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        const float straight = 0.5f * (v0 + v1);
        EXPECT_GT (makeCurve (EnvelopeKind::amp, { pt (0, v0, 0.5f), pt (1, v1) }).valueAt (0.5f), straight);
        EXPECT_LT (makeCurve (EnvelopeKind::amp, { pt (0, v0, -0.5f), pt (1, v1) }).valueAt (0.5f), straight);
    }
}

TEST (Envelope, ZeroLengthSegmentUsesTinySpan)
{
    // The first two points share t = 0.5. At that time the segment still gives its left value 0; a
    // millionth later it has reached 1 and stays there, so a vertical step needs no division by
    // zero.
    const auto e = makeCurve (EnvelopeKind::amp, { pt (0.5f, 0.0f), pt (0.5f, 1.0f), pt (1.0f, 1.0f) });
    EXPECT_EQ (e.segmentValue (0, 0.5f), 0.0f);
    EXPECT_EQ (e.segmentValue (0, 0.5f + 1.0e-6f), 1.0f);
    EXPECT_EQ (e.segmentValue (0, 0.7f), 1.0f);
}

TEST (Envelope, CurveThroughHitsTheTargetAtTheMidpoint)
{
    auto e = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.2f), pt (0.4f, 0.8f) });
    // A flat segment has no height to bend, so no c can reach the target and the answer is 0.
    EXPECT_EQ (makeCurve (EnvelopeKind::amp, { pt (0, 0.5f), pt (1, 0.5f) }).curveThrough (0, 0.9f), 0.0f);

    for (float target : { 0.3f, 0.45f, 0.5f, 0.62f, 0.75f })
    {
        e.points[0].c = e.curveThrough (0, target);
        EXPECT_NEAR (e.valueAt (0.2f), target, 1.0e-4f) << target;
    }

    // Targets beyond the ends stop at 2 % and 98 % of the way, within -1..1.
    for (const auto& [target, fraction] : { std::pair { -5.0f, 0.02f }, std::pair { 5.0f, 0.98f } })
    {
        const float c = e.curveThrough (0, target);
        EXPECT_LE (std::abs (c), 1.0f);
        e.points[0].c = c;
        // Turns the value back into the fraction of the way from 0.2 to 0.8: 2 % is 0.212 and 98 %
        // is 0.788.
        const float reached = (e.valueAt (0.2f) - 0.2f) / 0.6f;
        // When c has run into its limit of -1 or 1, the curve may fall short of the fraction, so
        // it is checked just for smaller bends.
        if (std::abs (c) < 1.0f)
        {
            EXPECT_NEAR (reached, fraction, 1.0e-4f);
        }
    }

    // Falling pitch segment, target given in ln Hz.
    auto pitch = makeCurve (EnvelopeKind::pitch, { pt (0.0f, 1000.0f), pt (1.0f, 100.0f) });
    // Unbent, this segment passes sqrt (1000 * 100), about 316 Hz, at its midpoint; the bend has
    // to pull that down to 200 Hz.
    pitch.points[0].c = pitch.curveThrough (0, std::log (200.0f));
    EXPECT_NEAR (pitch.valueAt (0.5f), 200.0f, 0.05f);
}

TEST (Envelope, InsertPoint)
{
    struct Case
    {
        const char* name;
        Envelope curve;
        float t;
        int index;
        float value;
        size_t count;
    };
    // A new point takes the value the curve had there: 0.5 lies in the segment from 0 to 0.55, so
    // v = 0.85 - 0.13 * 0.5 / 0.55, about 0.732. On equal times the two ends differ: at the first
    // time the point goes in front, at the last time it goes behind.
    const Case cases[] {
        { "empty amp", Envelope(), 0.4f, 0, 0.0f, 1 },
        { "empty pitch", makeCurve (EnvelopeKind::pitch, {}), 0.4f, 0, 50.0f, 1 },
        { "inside the first segment", makeDefaultAmpEnvelope(), 0.5f, 1, 0.85f + (0.72f - 0.85f) * 0.5f / 0.55f, 4 },
        { "at the end", makeDefaultAmpEnvelope(), 1.0f, 3, 0.0f, 4 },
        { "past the end, clamped", makeDefaultAmpEnvelope(), 7.0f, 3, 0.0f, 4 },
        { "at the first time goes in front", makeDefaultAmpEnvelope(), 0.0f, 0, 0.85f, 4 },
        { "single point, later", makeCurve (EnvelopeKind::amp, { pt (0.5f, 0.3f) }), 0.7f, 1, 0.3f, 2 },
        { "single point, earlier", makeCurve (EnvelopeKind::amp, { pt (0.5f, 0.3f) }), 0.2f, 0, 0.3f, 2 },
    };

    for (const auto& c : cases)
    {
        auto e = c.curve;
        const int index = e.insertPoint (c.t);
        ASSERT_EQ (index, c.index) << c.name;
        ASSERT_EQ (e.points.size(), c.count) << c.name;
        EXPECT_NEAR (e.points[(size_t) index].v, c.value, 1.0e-6f) << c.name;
        // None of these cases splits a bent segment, so the new point carries no bend.
        EXPECT_EQ (e.points[(size_t) index].c, 0.0f) << c.name;
        EXPECT_FALSE (e.points[(size_t) index].lock) << c.name;
    }

    auto amp = makeDefaultAmpEnvelope();
    amp.insertPoint (0.5f);
    EXPECT_EQ (amp.points[0].c, 0.0f) << "a straight segment stays straight";
}

TEST (Envelope, InsertPointIntoABentSegmentKeepsTheShape)
{
    for (auto original : { makeDefaultPitchEnvelope(), makeDefaultClickAmpEnvelope() })
    {
        auto e = original;
        const float t = 0.025f;
        const int i = e.insertPoint (t);
        ASSERT_EQ (i, 1);
        // The tolerance is relative because the two curves differ in scale: hundreds of Hz against
        // a level within 0..1.
        EXPECT_NEAR (e.points[1].v, original.valueAt (t), 1.0e-3f * std::abs (original.valueAt (t)));

        // Each half passes through the old curve at its own midpoint and stays close elsewhere.
        const float scale = original.kind == EnvelopeKind::pitch ? 1200.0f : 1.0f;
        EXPECT_NEAR (e.valueAt (0.5f * t), original.valueAt (0.5f * t), 1.0e-3f * scale);
        EXPECT_NEAR (e.valueAt (0.5f * (t + 0.06f)), original.valueAt (0.5f * (t + 0.06f)), 1.0e-3f * scale);
        for (int s = 0; s <= 20; ++s)
        {
            // The samples run to 0.08, past the pitch curve's old second point at 0.06, so a
            // change to the neighbouring segment would show too.
            const float x = 0.08f * (float) s / 20.0f;
            EXPECT_NEAR (e.valueAt (x), original.valueAt (x), 0.03f * scale) << x;
        }
    }
}

TEST (Envelope, SortPoints)
{
    auto e = makeCurve (EnvelopeKind::amp, { pt (0.7f, 1), pt (0.1f, 2), pt (0.4f, 3) });
    e.sortPoints();
    EXPECT_EQ (e.points[0].v, 2.0f);
    EXPECT_EQ (e.points[1].v, 3.0f);
    EXPECT_EQ (e.points[2].v, 1.0f);

    // Points at one time keep their order, so bends and flags never move to a neighbour.
    Envelope same;
    // Multiples of 3 go to t = 0.5 and the rest to 0.2. v records the insertion order and c is v /
    // 64, exact in a float, so the loop below can tell both a swapped pair and a bend that left
    // its point.
    for (int i = 0; i < 64; ++i)
        same.points.push_back (pt ((i * 7) % 3 == 0 ? 0.5f : 0.2f, (float) i, (float) i / 64.0f));
    same.sortPoints();
    for (size_t i = 1; i < same.points.size(); ++i)
        if (same.points[i - 1].t == same.points[i].t)
        {
            EXPECT_LT (same.points[i - 1].v, same.points[i].v) << i;
            EXPECT_EQ (same.points[i].c, same.points[i].v / 64.0f) << i;
        }
}

TEST (Envelope, CountCycles)
{
    const auto flat50 = makeCurve (EnvelopeKind::pitch, { pt (0, 50), pt (1, 50) });
    // exp (ln 50) in f32 is 50 to within a few parts in 1e8.
    EXPECT_NEAR (flat50.countCycles (0.0f, 1.0f, 1.0f, 0.0f, 48000.0), 50.0, 1.0e-5);
    // Half of a 2 second length is 1 second, and the fourth argument adds 10 Hz to the curve's 50,
    // which makes 60 cycles.
    EXPECT_NEAR (flat50.countCycles (0.0f, 0.5f, 2.0f, 10.0f, 48000.0), 60.0, 1.0e-5);

    const auto sub = makeCurve (EnvelopeKind::pitch, { pt (0, 0.2f), pt (1, 0.2f) });
    EXPECT_NEAR (sub.countCycles (0.0f, 1.0f, 3.0f, 0.0f, 44100.0), 3.0, 1.0e-6) << "below 1 Hz counts as 1 Hz";

    // An empty or reversed range counts exactly 0 cycles, not a negative number.
    EXPECT_EQ (flat50.countCycles (0.5f, 0.5f, 1.0f, 0.0f, 48000.0), 0.0);
    EXPECT_EQ (flat50.countCycles (0.6f, 0.5f, 1.0f, 0.0f, 48000.0), 0.0);

    // The same walk as the oscillator: sample s sits at normalised time s / n.
    const auto pitch = makeDefaultPitchEnvelope();
    const double n = (double) 0.4f * 44100.0;
    double expected = 0.0;
    // Rounding both ends up includes the start and excludes the end, so adjoining ranges neither
    // share nor lose a sample. Here n is about 17640 and 0.01 * n is 176.4, so the walk starts at
    // sample 177.
    for (int s = (int) std::ceil ((double) 0.01f * n); s < (int) std::ceil ((double) 0.3f * n); ++s)
        expected += std::max ((double) pitch.valueAt ((float) (s / n)), 1.0) / 44100.0;
    EXPECT_DOUBLE_EQ (pitch.countCycles (0.01f, 0.3f, 0.4f, 0.0f, 44100.0), expected);
}

TEST (Envelope, PhaseLocksSteerToTheWantedPhase)
{
    auto e = makeDefaultPitchEnvelope();
    e.points[1].lock = true;
    e.points[1].lockPhase = 0.25f;
    e.points[2].lock = true;
    e.points[2].lockPhase = 0.75f;

    const float length = 0.5f;
    const double rate = 44100.0;
    std::vector<PhaseLockSegment> segments;
    std::vector<float> naturals;
    e.computePhaseLocks (length, rate, segments, &naturals);

    ASSERT_EQ (segments.size(), 2u);
    ASSERT_EQ (naturals.size(), 2u);
    // The first segment starts at 0 and each later one where the previous lock ended. Nothing is
    // built after the last lock.
    EXPECT_EQ (segments[0].start, 0.0f);
    EXPECT_EQ (segments[0].end, 0.06f);
    EXPECT_EQ (segments[1].start, 0.06f);
    EXPECT_EQ (segments[1].end, 0.22f);

    // Oscillator cycles with the lock rates added reach each lock at its wanted phase.
    double cycles = 0.0;
    const double n = length * rate;
    for (const auto& seg : segments)
    {
        for (auto s = (long long) std::ceil (seg.start * n); s < (long long) std::ceil (seg.end * n); ++s)
            cycles += std::max ((double) e.valueAt ((float) (s / n)), 1.0) / rate;
        // rate is an extra frequency in Hz held over the segment, so rate times seconds gives the
        // added cycles. The first segment lasts 0.06 * 0.5 = 0.03 s, where 10 Hz would add 0.3
        // cycles.
        cycles += (double) seg.rate * std::max ((double) (seg.end - seg.start) * length, 1.0e-4);
        const float wanted = seg.end == 0.06f ? 0.25f : 0.75f;
        EXPECT_NEAR (cycles - std::floor (cycles), wanted, 1.0e-4);
        // The correction takes the shorter way round, so it is at most half a cycle in either
        // direction.
        EXPECT_LE (std::abs (seg.rate) * (seg.end - seg.start) * length, 0.5f + 1.0e-6f);
    }

    // Without a natural-phase list only the segments are built; locks at or before an earlier one are skipped.
    e.points[0].lock = true; // at t = 0, not after prev
    // segments still holds the two entries of the first call; a size of 2 again shows that the
    // list is replaced, not appended to.
    e.computePhaseLocks (length, rate, segments);
    EXPECT_EQ (segments.size(), 2u);
}

TEST (Envelope, LockPointKeepsTheSound)
{
    auto e = makeDefaultPitchEnvelope();
    e.points.push_back (pt (0.5f, 45.0f));
    e.points[2].lock = true;
    e.points[2].lockPhase = 0.4f;

    std::vector<PhaseLockSegment> before;
    e.computePhaseLocks (0.6f, 48000.0, before);
    ASSERT_EQ (before.size(), 1u);

    e.lockPoint (1, 0.6f, 48000.0);
    EXPECT_TRUE (e.points[1].lock);

    std::vector<PhaseLockSegment> after;
    e.computePhaseLocks (0.6f, 48000.0, after);
    ASSERT_EQ (after.size(), 2u);
    EXPECT_NEAR (after[0].rate, 0.0f, 1.0e-3f) << "its own correction becomes 0";
    // The later lock keeps its correction in cycles, now spread over its shorter segment.
    const auto cyclesOf = [] (const PhaseLockSegment& s) { return s.rate * (s.end - s.start) * 0.6f; };
    // The segment shrinks from 0.22 * 0.6 = 0.132 s to 0.16 * 0.6 = 0.096 s, so the rate must grow
    // by 1.375 to add the same cycles.
    EXPECT_NEAR (cyclesOf (after[1]), cyclesOf (before[0]), 1.0e-4f);

    // Locking a point after every other lock leaves the earlier rates exactly as they were.
    e.points.push_back (pt (0.8f, 40.0f));
    e.lockPoint (4, 0.6f, 48000.0);
    std::vector<PhaseLockSegment> more;
    e.computePhaseLocks (0.6f, 48000.0, more);
    ASSERT_EQ (more.size(), 3u);
    EXPECT_EQ (more[0].rate, after[0].rate);
    EXPECT_EQ (more[1].rate, after[1].rate);
    EXPECT_NEAR (more[2].rate, 0.0f, 1.0e-3f);

    // A lock whose phase already matches gives rate 0.
    std::vector<float> naturals;
    e.computePhaseLocks (0.6f, 48000.0, after, &naturals);
    EXPECT_FLOAT_EQ (e.points[1].lockPhase, naturals[0]);

    const auto unchanged = e.points;
    // With five points the valid indices are 0 to 4; one below and one above must change nothing.
    e.lockPoint (-1, 0.6f, 48000.0);
    e.lockPoint (5, 0.6f, 48000.0);
    ASSERT_EQ (e.points.size(), unchanged.size());
    for (size_t i = 0; i < unchanged.size(); ++i)
        EXPECT_EQ (e.points[i].lockPhase, unchanged[i].lockPhase);
}

TEST (Envelope, ScalePeakTo)
{
    // A peak of 0 gives no factor to scale by, so the points are set to the target instead.
    auto zeros = makeCurve (EnvelopeKind::amp, { pt (0, 0), pt (1, 0) });
    zeros.scalePeakTo (0.5f);
    EXPECT_EQ (zeros.points[0].v, 0.5f);
    EXPECT_EQ (zeros.points[1].v, 0.5f);

    auto e = makeCurve (EnvelopeKind::amp, { pt (0, 0.8f), pt (0.5f, 0.4f), pt (1, -0.2f) });
    // The peak 0.8 gives a factor of 0.5, so 0.4 becomes 0.2 and -0.2 would become -0.1, which the
    // clamp raises to 0.
    e.scalePeakTo (0.4f);
    EXPECT_FLOAT_EQ (e.points[0].v, 0.4f);
    EXPECT_FLOAT_EQ (e.points[1].v, 0.2f);
    EXPECT_EQ (e.points[2].v, 0.0f) << "clamped to 0..1";

    e.scalePeakTo (3.0f);
    EXPECT_EQ (e.points[0].v, 1.0f);

    Envelope empty;
    empty.scalePeakTo (0.5f);
    EXPECT_TRUE (empty.points.empty());
}

TEST (Envelope, DefaultCurves)
{
    struct Case
    {
        Envelope curve;
        EnvelopeKind kind;
        std::vector<EnvelopePoint> points;
    };
    // These numbers are compared exactly, so changing a default curve means changing its row here
    // as well.
    const Case cases[] {
        { makeDefaultPitchEnvelope(), EnvelopeKind::pitch, { pt (0, 1200, -0.55f), pt (0.06f, 140, -0.35f), pt (0.22f, 50, 0) } },
        { makeDefaultAmpEnvelope(), EnvelopeKind::amp, { pt (0, 0.85f, 0), pt (0.55f, 0.72f, 0.55f), pt (1, 0, 0) } },
        { makeDefaultClickAmpEnvelope(), EnvelopeKind::amp, { pt (0, 1, 0.6f), pt (0.08f, 0, 0), pt (1, 0, 0) } },
        { makeFlatEnvelope (0.3f), EnvelopeKind::amp, { pt (0, 0.3f), pt (1, 0.3f) } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.curve.kind, c.kind);
        ASSERT_EQ (c.curve.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            const auto& p = c.curve.points[i];
            EXPECT_EQ (p.t, c.points[i].t);
            EXPECT_EQ (p.v, c.points[i].v);
            EXPECT_EQ (p.c, c.points[i].c);
            EXPECT_FALSE (p.lock || p.keyFrom);
            EXPECT_EQ (p.lockPhase, 0.0f);
        }
    }

    const Envelope plain;
    EXPECT_EQ (plain.kind, EnvelopeKind::amp);
    EXPECT_TRUE (plain.points.empty());
}
