/*
 * Tests how a set of envelopes starts out, how its pitch curve divides a note into attack, punch,
 * body and tail, what gain each stage gets, and how the curves change with the note's length. The
 * boundaries come from where the pitch falls to the set's three thresholds, and the gain function
 * takes them together with four decibel values. Rescaling edits a set in place, so its cases work
 * on copies and compare them with the untouched base.
 */
#include "synth/EnvelopeSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
EnvelopePoint pt (float t, float v)
{
    EnvelopePoint p;
    p.t = t;
    p.v = v;
    return p;
}

std::vector<float> timesOf (const Envelope& e)
{
    std::vector<float> times;
    for (const auto& p : e.points)
        times.push_back (p.t);
    return times;
}
} // namespace

// Later tests build on these defaults: the 1200 Hz start puts the end of the attack at 0, and the
// amp point at 0.55 moves to 0.275 when the note length doubles.
TEST (EnvelopeSet, DefaultConstruction)
{
    const EnvelopeSet set;
    EXPECT_EQ (set.pitch.kind, EnvelopeKind::pitch);
    EXPECT_EQ (set.pitch.points.size(), 3u);
    EXPECT_EQ (set.pitch.points[0].v, 1200.0f);
    EXPECT_EQ (set.amp.points[1].t, 0.55f);
    EXPECT_EQ (set.clickAmp.points[1].t, 0.08f);
    EXPECT_EQ (set.dist.points.size(), 2u);
    EXPECT_EQ (set.dist.valueAt (0.5f), 1.0f);
    EXPECT_EQ (set.harm.valueAt (0.5f), 0.0f);
    for (int i = 0; i < EnvelopeSet::numCurves; ++i)
    {
        EXPECT_EQ (set.curves[(size_t) i].kind, EnvelopeKind::amp);
        EXPECT_TRUE (set.curves[(size_t) i].points.empty());
        EXPECT_FALSE (set.curveActive[(size_t) i]);
    }
    EXPECT_TRUE (set.phaseLocks.empty());
    EXPECT_EQ (set.hzAttack, 4000.0f);
    EXPECT_EQ (set.hzPunch, 262.0f);
    EXPECT_EQ (set.hzBody, 65.0f);
    EXPECT_EQ (set.keyFromTime, -1.0f);
}

TEST (EnvelopeSet, StageBoundaries)
{
    EnvelopeSet set;
    const auto b = set.getStageBoundaries();
    EXPECT_EQ (b.attackEnd, 0.0f) << "the default pitch starts below 4000 Hz";
    // The first search covers the note in 400 steps, so the crossing of 262 Hz is reported at step
    // 9, 0.0225.
    EXPECT_FLOAT_EQ (b.punchEnd, 9.0f / 400.0f);
    EXPECT_NEAR (b.bodyEnd, 0.1422f, 1.0e-4f);
    // The body search starts at the punch end and divides the remaining 0.9775 into 400 steps of
    // its own, so its grid differs from the first one.
    EXPECT_FLOAT_EQ (b.bodyEnd, 0.0225f + 0.9775f * 49.0f / 400.0f);

    // Each boundary is the first grid time at or below its threshold.
    EXPECT_LE (set.pitch.valueAt (b.bodyEnd), 65.0f);
    EXPECT_GT (set.pitch.valueAt (0.0225f + 0.9775f * 48.0f / 400.0f), 65.0f);

    struct Case
    {
        const char* name;
        std::vector<EnvelopePoint> pitch;
        float attackEnd, punchEnd, bodyEnd;
    };
    // Pitch falls geometrically between points. In the first case 4000 Hz is ln 1.5 / ln 60 =
    // 0.099 of the way to 0.5, about 0.0495, which the grid rounds up to 0.05. A threshold that is
    // never reached gives 1.
    const Case cases[] {
        { "never falls to the body threshold", { pt (0, 6000), pt (0.5f, 100) }, 0.05f, 0.3825f, 1.0f },
        { "flat above every threshold", { pt (0, 5000), pt (1, 5000) }, 1.0f, 1.0f, 1.0f },
        { "starts below every threshold", { pt (0, 40), pt (1, 40) }, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        set.pitch.points = c.pitch;
        const auto r = set.getStageBoundaries();
        // The tolerance is just over one grid step, 1/400 = 0.0025.
        EXPECT_NEAR (r.attackEnd, c.attackEnd, 0.0026f) << c.name;
        EXPECT_NEAR (r.punchEnd, c.punchEnd, 0.0026f) << c.name;
        EXPECT_NEAR (r.bodyEnd, c.bodyEnd, 0.0026f) << c.name;
        EXPECT_LE (r.attackEnd, r.punchEnd);
        EXPECT_LE (r.punchEnd, r.bodyEnd);
    }

    EXPECT_EQ (findPitchCrossing (makeDefaultPitchEnvelope(), 0.3f, 65.0f), 0.3f) << "already below: from itself";
}

TEST (StageGains, ZeroDecibelsIsExactlyOneEverywhere)
{
    const StageGains zero;
    const auto b = EnvelopeSet().getStageBoundaries();
    // The times run from -0.1 to 1.1, past both ends of the note. Equality is exact, so mixing two
    // gains of 1 inside a fade must not leave a rounding error.
    for (int i = -100; i <= 1100; ++i)
        ASSERT_EQ (stageGainAt ((float) i / 1000.0f, b, zero), 1.0f) << i;
}

TEST (StageGains, StagesAndCrossfades)
{
    const StageBoundaries b { 0.1f, 0.3f, 0.5f }; // fades: ±0.005, ±0.05, ±0.05
    // In order: attack, punch, body, tail.
    const StageGains g { 6.0f, 0.0f, -6.0f, -20.0f };
    const auto lin = [] (float db) { return std::pow (10.0f, db / 20.0f); };

    struct Case
    {
        float t, expected;
    };
    const Case cases[] {
        { 0.0f, lin (6) },
        { 0.095f, lin (6) },  // exactly at the window's edge: the plain stage
        { 0.1f, 0.5f * (lin (6) + lin (0)) },
        { 0.105f, lin (0) },
        { 0.2f, lin (0) },
        { 0.25f, lin (0) },
        { 0.3f, 0.5f * (lin (0) + lin (-6)) },
        { 0.35f, lin (-6) },
        { 0.38f, lin (-6) },
        { 0.5f, 0.5f * (lin (-6) + lin (-20)) },
        { 0.62f, lin (-20) },
        { 1.0f, lin (-20) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (stageGainAt (c.t, b, g), c.expected, 1.0e-5f) << c.t;

    // A quarter of the way into the punch-to-body fade.
    const float w = 0.5f - 0.5f * std::cos (0.025f * juce::MathConstants<float>::pi / 0.1f);
    // The fade spans 0.25 to 0.35, so 0.275 is a quarter of the way in. The raised cosine gives w
    // = 0.5 - 0.5 cos(pi/4), about 0.146, where a straight fade would give 0.25.
    EXPECT_NEAR (stageGainAt (0.275f, b, g), (1 - w) * lin (0) + w * lin (-6), 1.0e-6f);

    // The default set at t = 0: only the attack fade applies, halfway.
    const auto d = EnvelopeSet().getStageBoundaries();
    // The attack ends at 0, so t = 0 is the middle of its fade. The punch fade only begins at
    // 0.0225 - 0.02 = 0.0025.
    EXPECT_NEAR (stageGainAt (0.0f, d, g), 0.5f * (lin (6) + lin (0)), 1.0e-6f);
    // Its punch fade is 0.02 wide each side, the body fade about 0.0299.
    EXPECT_NE (stageGainAt (d.punchEnd + 0.0199f, d, g), lin (-6));
    EXPECT_EQ (stageGainAt (d.punchEnd + 0.0201f, d, g), lin (-6));
    // The half-width here is a quarter of the distance from punch end to body end: (0.1422 -
    // 0.0225) / 4 = 0.0299.
    EXPECT_NE (stageGainAt (d.bodyEnd + 0.0298f, d, g), lin (-20));
    EXPECT_EQ (stageGainAt (d.bodyEnd + 0.0300f, d, g), lin (-20));

    // Without a body crossing the tail only shows in the left half of the last fade.
    const StageBoundaries noBody { 0.0f, 0.2f, 1.0f };
    // The last fade is centred on 1, so within the note the tail never gets more than half the
    // weight.
    EXPECT_EQ (stageGainAt (0.9f, noBody, g), lin (-6));
    EXPECT_LT (stageGainAt (0.99f, noBody, g), lin (-6));
    EXPECT_GT (stageGainAt (0.99f, noBody, g), lin (-20));
}

TEST (EnvelopeSet, RescaleTimes)
{
    EnvelopeSet base;
    base.pitch.points = { pt (0, 1000), pt (0.2f, 200), pt (0.8f, 60) };
    base.dist.points = { pt (0, 0.0f), pt (0.25f, 1.0f), pt (0.75f, 0.2f), pt (1, 0.0f) };
    base.curves[3].points = { pt (0, 0.5f) }; // a single point is left alone
    // clickAmp keeps its last value like amp; a per-knob curve ends at its value at the new end
    // like dist (neither end value equals what the other rule would give).
    base.clickAmp.points = { pt (0, 1.0f), pt (0.6f, 0.5f), pt (1, 0.3f) };
    base.curves[5].points = { pt (0, 0.2f), pt (0.4f, 0.9f), pt (1, 0.1f) };
    base.harm.points = { pt (0, 0.1f), pt (0.3f, 0.8f), pt (1, 0.4f) };

    struct Case
    {
        const char* name;
        float oldMs, newMs;
        std::vector<float> pitch, amp, dist;
        float distEnd;
    };
    // Times scale by old length over new. Halving sends the dist point at 0.75 to 1.5, so it is
    // held at 1 - 2.0e-6, just before the end point. The new end falls at 0.5 of the old note,
    // where dist reads 0.6. In the last case 0.1 ms counts as 1, so the factor is 3. Pitch points
    // are not held back and may pass 1.
    const Case cases[] {
        { "doubling halves the times", 600, 1200, { 0, 0.1f, 0.4f }, { 0, 0.275f, 1 }, { 0, 0.125f, 0.375f, 1 }, 0.0f },
        { "halving doubles them", 600, 300, { 0, 0.4f, 1.6f }, { 0, 1 - 2.0e-6f, 1 }, { 0, 0.5f, 1 - 2.0e-6f, 1 }, 0.6f },
        { "under 1 ms counts as 1 ms", 3, 0.1f, { 0, 0.6f, 2.4f }, { 0, 1 - 2.0e-6f, 1 }, { 0, 0.75f, 1 - 2.0e-6f, 1 }, base.dist.valueAt (1.0f / 3.0f) },
    };

    for (const auto& c : cases)
    {
        auto set = base;
        rescaleEnvelopeTimes (set, c.oldMs, c.newMs);
        const auto expectTimes = [&c] (const Envelope& e, const std::vector<float>& times, const char* curve)
        {
            const auto got = timesOf (e);
            // A wrong count leaves only this lambda, before the loop can index past the end; the
            // other curves are still checked.
            ASSERT_EQ (got.size(), times.size()) << c.name << " " << curve;
            for (size_t i = 0; i < times.size(); ++i)
                EXPECT_NEAR (got[i], times[i], 1.0e-7f) << c.name << " " << curve << " point " << i;
        };
        expectTimes (set.pitch, c.pitch, "pitch");
        expectTimes (set.amp, c.amp, "amp");
        expectTimes (set.dist, c.dist, "dist");
        EXPECT_EQ (set.amp.points.back().v, 0.0f) << "amp keeps its last value";
        EXPECT_NEAR (set.dist.points.back().v, c.distEnd, 1.0e-6f) << c.name;
        EXPECT_EQ (set.clickAmp.points.back().v, 0.3f) << c.name;
        // Where the new end lies on the old time axis. A longer note is capped at 1, so its curves
        // keep their old end value.
        const float newEnd = std::min (std::max (c.newMs, 1.0f) / c.oldMs, 1.0f);
        EXPECT_NEAR (set.curves[5].points.back().v, base.curves[5].valueAt (newEnd), 1.0e-6f) << c.name;
        EXPECT_NEAR (set.harm.points.back().v, base.harm.valueAt (newEnd), 1.0e-6f) << c.name;
        EXPECT_EQ (set.curves[5].points.back().t, 1.0f) << c.name;
        EXPECT_EQ (set.curves[3].points[0].t, 0.0f);
        EXPECT_EQ (set.curves[3].points.size(), 1u);
        for (size_t i = 0; i < set.pitch.points.size(); ++i)
            EXPECT_EQ (set.pitch.points[i].v, base.pitch.points[i].v);
    }

    // Pitch points of a shorter note stay beyond 1, where the curve holds its value.
    auto set = base;
    rescaleEnvelopeTimes (set, 600, 300);
    // Doubling a float is exact, so 0.8 becomes 1.6 without a tolerance.
    EXPECT_EQ (set.pitch.points.back().t, 1.6f);
    EXPECT_EQ (set.pitch.valueAt (1.6f), 60.0f);
    EXPECT_NEAR (set.pitch.valueAt (0.4f), 200.0f, 1.0e-3f);
}
