#include "analysis/PitchRefinement.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// A pitch curve of cycle middles: locked points (from the second) every period, roughly
// following a kick's sweep, values jittered by up to +-jitter.
Envelope makeCycleCurve (int cycles, float lengthSeconds, float jitter, juce::Random& random)
{
    Envelope e;
    e.kind = EnvelopeKind::pitch;
    EnvelopePoint first;
    first.v = 180.0f;
    e.points.push_back (first);

    double t = 0.004;
    for (int k = 0; k < cycles; ++k)
    {
        const double hz = 50.0 + 130.0 * std::exp (-t / 0.05);
        EnvelopePoint p;
        p.t = (float) (t / lengthSeconds);
        p.v = (float) (hz * (1.0 + jitter * (2.0 * random.nextDouble() - 1.0)));
        p.lock = true;
        p.lockPhase = 0.5f;
        e.points.push_back (p);
        t += 1.0 / hz;
    }
    return e;
}

// The refinement as it reads, one countCycles call per locked point and pass.
PitchRefinementOutcome refineStraightforwardly (Envelope& pitch, float lengthSeconds, double sampleRate)
{
    auto& pts = pitch.points;
    std::vector<double> r (pts.size(), 0.0);
    std::vector<float> best;
    PitchRefinementOutcome outcome;

    for (int pass = 0; pass < 200; ++pass)
    {
        double x = 0.0;
        for (size_t i = 2; i < pts.size(); ++i)
            if (pts[i].lock && pts[i - 1].lock)
            {
                r[i] = pitch.countCycles (pts[i - 1].t, pts[i].t, lengthSeconds, 0.0f, sampleRate);
                x = std::max (x, std::abs (r[i] - 1.0));
            }

        outcome.passes = pass + 1;
        if (x < outcome.deviation)
        {
            outcome.deviation = x;
            best.clear();
            for (const auto& p : pts)
                best.push_back (p.v);
        }
        if (x < 0.03)
            break;

        std::vector<float> next;
        for (size_t i = 0; i < pts.size(); ++i)
        {
            next.push_back (pts[i].v);
            if (i < 2 || ! pts[i].lock || ! pts[i - 1].lock)
                continue;
            double z = 1.0 / juce::jlimit (0.25, 4.0, r[i]);
            if (i + 1 < pts.size() && pts[i + 1].lock)
                z = std::sqrt (z / juce::jlimit (0.25, 4.0, r[i + 1]));
            next.back() = (float) juce::jlimit (20.0, 4000.0, pts[i].v * std::pow (z, 0.5));
        }
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i].v = next[i];
    }

    for (size_t i = 0; i < best.size(); ++i)
        pts[i].v = best[i];
    return outcome;
}
} // namespace

// The one-sweep counts are Envelope::countCycles exactly, also on bent segments, repeated times
// (a sample exactly on a point's time reads the segment that ends there) and unsorted points.
TEST (PitchRefinement, CountsBetweenPointsAreThoseOfCountCycles)
{
    juce::Random random (3);
    for (int trial = 0; trial < 24; ++trial)
    {
        const float length = trial % 3 == 0 ? 0.05f : (trial % 3 == 1 ? 0.4f : 2.9f);
        const double rate = trial % 4 == 0 ? 22050.0 : (trial % 4 == 1 ? 44100.0 : (trial % 4 == 2 ? 48000.0 : 192000.0));

        Envelope e;
        e.kind = EnvelopeKind::pitch;
        const int numPoints = 2 + random.nextInt (60);
        for (int i = 0; i < numPoints; ++i)
        {
            EnvelopePoint p;
            p.t = i == 0 ? 0.0f : random.nextFloat();
            p.v = 20.0f * std::pow (200.0f, random.nextFloat());
            p.c = trial % 2 == 0 ? 0.0f : random.nextFloat() * 2.0f - 1.0f;
            p.lock = true;
            e.points.push_back (p);
        }
        if (trial % 6 != 5)
            e.sortPoints();
        for (int i = 0; i + 1 < numPoints && trial % 5 == 0; i += 7)
            e.points[(size_t) i + 1].t = e.points[(size_t) i].t; // repeated times

        // Times on the sample grid, so that a count starts exactly on a point.
        if (trial % 4 == 3)
            for (auto& p : e.points)
                p.t = (float) (std::ceil (p.t * length * rate) / (length * rate));

        std::vector<char> wanted (e.points.size(), 1);
        std::vector<double> counts (e.points.size(), -1.0);
        countCyclesBetweenPoints (e, length, rate, wanted, counts);

        for (size_t i = 1; i < e.points.size(); ++i)
            ASSERT_EQ (counts[i], e.countCycles (e.points[i - 1].t, e.points[i].t, length, 0.0f, rate))
                << "trial " << trial << " point " << i;
        EXPECT_EQ (counts[0], -1.0);
    }
}

// Skipping the counts that a pass left unchanged and sweeping once per pass changes nothing:
// the values, the number of passes and the deviation are those of the plain loop.
TEST (PitchRefinement, MatchesTheStraightforwardLoopExactly)
{
    juce::Random random (5);
    struct Case
    {
        int cycles;
        float length;
        float jitter;
        double rate;
    };
    const Case cases[] { { 40, 0.5f, 0.0f, 44100.0 }, { 40, 0.5f, 0.05f, 44100.0 }, { 120, 2.5f, 0.1f, 48000.0 },
        { 25, 0.3f, 0.3f, 22050.0 }, { 60, 0.9f, 0.02f, 192000.0 } };

    for (const auto& c : cases)
    {
        auto quick = makeCycleCurve (c.cycles, c.length, c.jitter, random);
        quick.points[7].lock = false; // an unlocked point keeps its value and breaks the chain
        auto plain = quick;

        const auto a = refineLockedPitch (quick, c.length, c.rate, false);
        const auto b = refineStraightforwardly (plain, c.length, c.rate);

        EXPECT_EQ (a.passes, b.passes) << c.jitter;
        EXPECT_EQ (a.deviation, b.deviation) << c.jitter;
        for (size_t i = 0; i < quick.points.size(); ++i)
            ASSERT_EQ (quick.points[i].v, plain.points[i].v) << "jitter " << c.jitter << " point " << i;
        EXPECT_LE (a.passes, 200);
    }
}

// Cycles slower than 20 Hz cannot be reached: every value stays at the 20 Hz floor, the counts
// stay at 1.33, and the refinement gives up after 200 passes with the first values kept.
TEST (PitchRefinement, UnreachableTimingStopsAfterTwoHundredPasses)
{
    Envelope e;
    e.kind = EnvelopeKind::pitch;
    for (int k = 0; k <= 12; ++k)
    {
        EnvelopePoint p;
        p.t = k == 0 ? 0.0f : (float) ((k - 0.5) / 15.0 / 1.0);
        p.v = 20.0f;
        p.lock = k > 0;
        e.points.push_back (p);
    }
    auto plain = e;

    const auto outcome = refineLockedPitch (e, 1.0f, 44100.0, false);
    EXPECT_EQ (outcome.passes, 200);
    EXPECT_NEAR (outcome.deviation, 1.0 / 3.0, 0.01);
    for (const auto& p : e.points)
        EXPECT_EQ (p.v, 20.0f);

    const auto b = refineStraightforwardly (plain, 1.0f, 44100.0);
    EXPECT_EQ (outcome.deviation, b.deviation);
}

TEST (PitchRefinement, ReachesOneCyclePerPairOnAPlausibleCurve)
{
    juce::Random random (9);
    auto e = makeCycleCurve (60, 0.8f, 0.15f, random);
    const auto outcome = refineLockedPitch (e, 0.8f, 44100.0, false);

    EXPECT_LT (outcome.deviation, 0.03);
    EXPECT_LT (outcome.passes, 200);
    for (size_t i = 2; i < e.points.size(); ++i)
        EXPECT_NEAR (e.countCycles (e.points[i - 1].t, e.points[i].t, 0.8f, 0.0f, 44100.0), 1.0, 0.03) << i;
}
