/*
 * Checks that reading curves, cutoffs and gains in batches gives exactly the results of reading
 * them one value at a time. Random curves and note times are built from fixed seeds, so a failing
 * round repeats on the next run. Each comparison sets up a batch reader and a single reader over
 * the same set, feeds both the same times in the same order, and compares bit patterns instead of
 * allowing a tolerance.
 */
#include "synth/CurveKnob.h"
#include "synth/ChainMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Comparing bits lets a NaN match the same NaN, which == would reject, and tells -0 from 0, which
// == would not.
uint32_t bitsOf (float x)
{
    return chain_maths::floatBits (x);
}

uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// A 0..1 curve of every awkward kind: values below 0, above 1 and NaN, flat stretches (which
// clamp to repeated values), exact 0 and 1, and now and then no points at all.
Envelope randomKnobCurve (std::mt19937& rng)
{
    std::uniform_int_distribution<int> count (0, 12);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    Envelope e;
    e.kind = EnvelopeKind::amp;
    const int n = count (rng);
    float t = unit (rng) < 0.3f ? 0.0f : unit (rng) * 0.2f;
    for (int i = 0; i < n; ++i)
    {
        EnvelopePoint p;
        p.t = t;
        const float r = unit (rng);
        // One draw picks the kind through rising thresholds: 10% below 0, 10% above 1, 5% NaN, 10%
        // exactly 0, 10% exactly 1, and the remaining 55% ordinary.
        p.v = r < 0.1f    ? -0.5f - unit (rng)
              : r < 0.2f  ? 1.0f + unit (rng)
              : r < 0.25f ? std::numeric_limits<float>::quiet_NaN()
              : r < 0.35f ? 0.0f
              : r < 0.45f ? 1.0f
                          : unit (rng);
        p.c = unit (rng) < 0.4f ? 0.0f : 2.0f * unit (rng) - 1.0f;
        e.points.push_back (p);
        // Times never fall, but the last points of a long curve can lie beyond 1.
        t += unit (rng) * 0.3f;
    }
    return e;
}

// Note positions as the chain reads them: rising, often repeated (a note past its end), now and
// then before the start, past 1, or NaN.
std::vector<float> randomTimes (std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<float> t ((size_t) n);
    float now = -0.01f;
    for (auto& x : t)
    {
        // A repeat also repeats NaN or 1.5. The first step after a NaN restarts from 0, so the
        // times can jump back as well.
        const float r = unit (rng);
        if (r < 0.2f)
            ; // repeat
        else if (r < 0.22f)
            now = std::numeric_limits<float>::quiet_NaN();
        else if (r < 0.25f)
            now = 1.5f;
        else
            now = (std::isnan (now) ? 0.0f : now) + unit (rng) * 0.01f;
        x = now;
    }
    return t;
}
} // namespace

TEST (CurveKnobReader, BatchReadsMatchSingleReadsBitForBitOnEveryKind)
{
    std::mt19937 rng (20261226);
    long long reads = 0;
    for (int round = 0; round < 60; ++round)
    {
        for (int kind = 0; kind < EnvelopeSet::numCurves; ++kind)
        {
            EnvelopeSet set;
            set.curves[(size_t) kind] = randomKnobCurve (rng);
            // Every seventh round leaves the curve inactive. Rounds 0 and 35 combine that with a
            // NaN knob.
            set.curveActive[(size_t) kind] = round % 7 != 0;
            const float knob = round % 5 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.25f * (float) round;

            const auto t = randomTimes (rng, 300);
            CurveKnobReader single (set, kind, knob), batch (set, kind, knob);
            std::vector<float> out (t.size());
            // Batches of uneven sizes, empty ones included.
            for (size_t from = 0, size = 0; from < t.size(); from += size, size = (size * 7 + 3) % 97)
            {
                const size_t len = std::min (size, t.size() - from);
                batch.values (t.data() + from, out.data() + from, (int) len);
            }
            for (size_t i = 0; i < t.size(); ++i, ++reads)
                ASSERT_EQ (bitsOf (out[i]), bitsOf (single.value (t[i]))) << "kind " << kind << " read " << i;
        }
    }
    EXPECT_GT (reads, 0);
}

TEST (CurveKnobReader, BatchReadsOfTheFilterKindsGiveTheLogsOfSingleReads)
{
    std::mt19937 rng (7);
    for (const int kind : {chain_maths::curveDistHP, chain_maths::curveDistLP, chain_maths::curveMasterHP})
    {
        for (int round = 0; round < 20; ++round)
        {
            EnvelopeSet set;
            set.curves[(size_t) kind] = randomKnobCurve (rng);
            set.curveActive[(size_t) kind] = true;
            const auto t = randomTimes (rng, 200);

            // Two routes to the log are tested: LogCutoff straight from the curve, and below it
            // the cutoffs read in Hz and then converted as a batch.
            chain_maths::LogCutoff single (set, kind, 100.0f), batch (set, kind, 100.0f);
            std::vector<double> logs (t.size());
            batch.values (t.data(), logs.data(), (int) t.size());

            CurveKnobReader reader (set, kind, 100.0f);
            std::vector<float> hz (t.size());
            reader.values (t.data(), hz.data(), (int) t.size());
            std::vector<double> hzLogs (t.size());
            chain_maths::logHzValues (hz.data(), hzLogs.data(), (int) t.size());

            for (size_t i = 0; i < t.size(); ++i)
            {
                const double expected = single.at (t[i]);
                ASSERT_EQ (bitsOf (logs[i]), bitsOf (expected)) << "kind " << kind << " read " << i;
                ASSERT_EQ (bitsOf (hzLogs[i]), bitsOf (chain_maths::logHz (hz[i]))) << "read " << i;
            }
        }
    }
}

TEST (ChainMaths, BatchGainsMatchSingleGainsWithRepeatsAndNaN)
{
    // 0 and -0 compare equal but differ in bits, while a NaN never equals its neighbour, so both
    // strain any shortcut for repeated values.
    std::vector<float> db {-120.0f, -100.0f, -99.9f, 0.0f, 0.0f, -0.0f, 12.0f, 12.0f,
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), -24.0f, 3.5f};
    // The conversion overwrites its input, so db keeps the original levels for the single
    // conversions.
    auto gains = db;
    chain_maths::dbToGainValues (gains.data(), (int) gains.size());
    for (size_t i = 0; i < db.size(); ++i)
        EXPECT_EQ (bitsOf (gains[i]), bitsOf (synth_core::gainFromDb (db[i]))) << i;
}
