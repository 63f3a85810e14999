#include "synth/EnvelopeCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Curves of every awkward kind: empty, one point, repeated times, zero-length segments, strong
// bends, pitch values under 1 Hz, times beyond 1, and now and then points out of order.
Envelope randomCurve (std::mt19937& rng)
{
    std::uniform_int_distribution<int> count (0, 40);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> bend (-1.0f, 1.0f);

    Envelope e;
    e.kind = unit (rng) < 0.5f ? EnvelopeKind::pitch : EnvelopeKind::amp;
    const int n = count (rng);
    float t = unit (rng) < 0.3f ? 0.0f : unit (rng) * 0.2f;
    for (int i = 0; i < n; ++i)
    {
        EnvelopePoint p;
        p.t = t;
        p.v = e.kind == EnvelopeKind::pitch ? (unit (rng) < 0.1f ? unit (rng) : 20.0f + 4000.0f * unit (rng) * unit (rng))
                                            : unit (rng);
        const float r = unit (rng);
        p.c = r < 0.2f ? 0.0f : (r < 0.25f ? 1.0e-5f : bend (rng));
        e.points.push_back (p);
        if (unit (rng) > 0.15f)
            t += unit (rng) * (unit (rng) < 0.1f ? 1.5f : 0.1f);
    }
    if (n > 2 && unit (rng) < 0.1f)
        std::swap (e.points[0], e.points[(size_t) n / 2]);
    return e;
}
} // namespace

TEST (EnvelopeCursor, MatchesValueAtBitForBitOnRandomCurvesAndTimes)
{
    std::mt19937 rng (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    long long reads = 0;
    for (int curve = 0; curve < 400; ++curve)
    {
        const auto e = randomCurve (rng);
        EnvelopeCursor cursor (e);

        // Mostly forward steps of every size (per-sample, repeated, big jumps), sometimes back,
        // now and then before the start, past the end, or NaN.
        float t = -0.1f;
        for (int i = 0; i < 3000; ++i)
        {
            const float r = unit (rng);
            if (r < 0.6f)
                t += unit (rng) * 1.0e-3f;
            else if (r < 0.75f)
                ; // the same time again
            else if (r < 0.85f)
                t += unit (rng) * 0.3f;
            else if (r < 0.93f)
                t -= unit (rng) * 0.5f;
            else if (r < 0.96f && ! e.points.empty())
                t = e.points[(size_t) (unit (rng) * (float) (e.points.size() - 1))].t; // exactly on a point
            else
                t = unit (rng) * 2.5f - 0.2f;

            const float probe = unit (rng) < 0.002f ? std::nanf ("") : t;
            const float expected = e.valueAt (probe);
            const float got = cursor.value (probe);
            ASSERT_EQ (bitsOf (got), bitsOf (expected))
                << "curve " << curve << " with " << e.points.size() << " points, t = " << probe;
            ++reads;
        }
    }
    EXPECT_EQ (reads, 400 * 3000);
}

TEST (EnvelopeCursor, BatchReadsMatchValueAtBitForBit)
{
    // Batches of per-sample sweeps (runs inside a segment, across points, past the end) and,
    // now and then, batches with a step back, a repeated time, a jump or a NaN, which take the
    // general path.
    std::mt19937 rng (20261226);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    long long reads = 0;
    for (int curve = 0; curve < 400; ++curve)
    {
        const auto e = randomCurve (rng);
        EnvelopeCursor cursor (e);

        float t = -0.05f;
        for (int batch = 0; batch < 60; ++batch)
        {
            const int n = (int) (unit (rng) * 70.0f);
            const float step = unit (rng) < 0.5f ? 1.0f / 44100.0f : unit (rng) * 0.02f;
            const bool messy = unit (rng) < 0.25f;
            float times[70], got[70];
            for (int i = 0; i < n; ++i)
            {
                t += step;
                times[i] = t;
                if (messy)
                {
                    const float r = unit (rng);
                    if (r < 0.05f)
                        times[i] = std::nanf ("");
                    else if (r < 0.12f && i > 0)
                        times[i] = times[i - 1] - unit (rng) * 0.3f;
                    else if (r < 0.2f && i > 0)
                        times[i] = times[i - 1];
                    else if (r < 0.25f && ! e.points.empty())
                        times[i] = e.points[(size_t) (unit (rng) * (float) (e.points.size() - 1))].t;
                }
            }
            if (unit (rng) < 0.1f)
                t = unit (rng) * 1.5f - 0.2f; // the next batch starts elsewhere, maybe earlier

            cursor.values (times, got, n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (bitsOf (got[i]), bitsOf (e.valueAt (times[i])))
                    << "curve " << curve << " with " << e.points.size() << " points, t = " << times[i];
                ++reads;
            }
        }
    }
    EXPECT_GT (reads, 0);
}

TEST (EnvelopeCursor, BatchAndSingleReadsMixOnTheDefaultCurves)
{
    for (const auto& e : {makeDefaultPitchEnvelope(), makeDefaultAmpEnvelope(), makeDefaultClickAmpEnvelope()})
    {
        EnvelopeCursor cursor (e);
        const int n = 44100;
        float times[64], got[64];
        for (int s = 0; s <= n + 200; s += 64)
        {
            for (int i = 0; i < 64; ++i)
                times[i] = (float) (s + i) / (float) n;
            cursor.valuesRising (times, got, 63); // a rising clock, as the voice reads it
            for (int i = 0; i < 63; ++i)
                ASSERT_EQ (bitsOf (got[i]), bitsOf (e.valueAt (times[i]))) << s + i;
            ASSERT_EQ (bitsOf (cursor.value (times[63])), bitsOf (e.valueAt (times[63]))) << s + 63;
        }
    }
}

TEST (EnvelopeCursor, SampleBySampleSweepsMatchTheDefaultCurves)
{
    for (const auto& e : { makeDefaultPitchEnvelope(), makeDefaultAmpEnvelope(), makeDefaultClickAmpEnvelope() })
    {
        EnvelopeCursor cursor (e);
        const int n = 44100;
        for (int s = 0; s <= n + 100; ++s)
        {
            const float t = (float) s / (float) n;
            ASSERT_EQ (bitsOf (cursor.value (t)), bitsOf (e.valueAt (t))) << s;
        }
    }
}

TEST (EnvelopeCursor, UnboundReadsAsAnEmptyAmpCurveAndResetRebinds)
{
    EnvelopeCursor cursor;
    EXPECT_EQ (cursor.value (0.5f), 0.0f);

    const auto pitch = makeDefaultPitchEnvelope();
    Envelope emptyPitch;
    emptyPitch.kind = EnvelopeKind::pitch;

    cursor.reset (pitch);
    EXPECT_EQ (cursor.value (0.1f), pitch.valueAt (0.1f));
    cursor.reset (emptyPitch);
    EXPECT_EQ (cursor.value (0.1f), 50.0f);

    // Rebinding to an edited copy forgets the segment of the old curve.
    auto edited = pitch;
    cursor.reset (pitch);
    cursor.value (0.2f);
    edited.points[1].t = 0.21f;
    cursor.reset (edited);
    EXPECT_EQ (bitsOf (cursor.value (0.205f)), bitsOf (edited.valueAt (0.205f)));
}
