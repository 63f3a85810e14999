#include "analysis/WaveTableBuilder.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 44100.0;
constexpr double hz = 441.0; // 100 samples per cycle

struct Signal
{
    std::vector<float> track, work;
    float maxWork = 0.0f;
};

// n samples of a 441 Hz oscillator from phase 0; the value at each sample is wave (cycle, phase).
Signal makeSignal (int n, const std::function<double (int, double)>& wave)
{
    Signal s;
    double phase = 0.0;
    int cycle = 0;
    for (int i = 0; i < n; ++i)
    {
        s.track.push_back ((float) phase);
        s.work.push_back ((float) wave (cycle, phase));
        s.maxWork = std::max (s.maxWork, std::abs (s.work.back()));
        phase += hz / rate;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            ++cycle;
        }
    }
    return s;
}

double sine (double phase)
{
    return std::sin (juce::MathConstants<double>::twoPi * phase);
}

const float* table (const OscShape& shape, size_t cycle)
{
    return shape.tables.data() + cycle * (size_t) OscShape::tableLength;
}
} // namespace

// Five and a half cycles of a sine: six tables, each one period of the sine plus its guard, the
// last one completed from the end of the one before and wrapped onto its own start. A quieter
// last cycle borrows the previous cycle's end scaled to its own level, so it is a sine too.
TEST (WaveTableBuilder, SineCyclesBecomeNormalisedSinePeriods)
{
    for (const double lastLevel : { 0.8, 0.5 })
    {
        SCOPED_TRACE (lastLevel);
        const auto s = makeSignal (600, [lastLevel] (int cycle, double p) { return (cycle == 5 ? lastLevel : 0.8) * sine (p); });
        const int cycleEnd = 560; // the last cycle stops at phase 0.6
        OscShape shape;
        const auto runs = buildWaveTables (s.track, s.work.data(), cycleEnd, (float) rate, s.maxWork, shape);

        ASSERT_EQ (runs.size(), 6u);
        ASSERT_FALSE (shape.isEmpty());
        ASSERT_EQ (shape.cycleStarts.size(), 6u);
        for (size_t c = 0; c < runs.size(); ++c)
        {
            EXPECT_EQ (runs[c].end - runs[c].start, c + 1 < runs.size() ? 100 : 60);
            EXPECT_FLOAT_EQ (shape.cycleStarts[c], (float) runs[c].start / (float) rate);
            EXPECT_NEAR (runs[c].peak, c == 5 ? lastLevel : 0.8, 0.002) << c;

            const float* v = table (shape, c);
            float peak = 0.0f;
            for (int i = 0; i < OscShape::tableLength; ++i)
            {
                peak = std::max (peak, std::abs (v[i]));
                // The guard of cycle 4 runs on into the last cycle, at that cycle's level.
                const double level = c == 4 && i >= OscShape::periodLength ? lastLevel / 0.8 : 1.0;
                ASSERT_NEAR (v[i], level * sine (i / 1024.0), 0.005) << "cycle " << c << " entry " << i;
            }
            EXPECT_EQ (peak, 1.0f) << c;
        }

        const float* last = table (shape, 5);
        for (int i = 0; i < OscShape::guardLength; ++i)
            ASSERT_EQ (last[OscShape::periodLength + i], last[i]) << i;
    }
}

// The last cycle's end disagrees in sign with the previous cycle there: a raised-cosine ramp
// from its last value back to its first closes the period.
TEST (WaveTableBuilder, FinalCycleWithoutAMatchIsClosedByARamp)
{
    const auto s = makeSignal (600, [] (int cycle, double p) { return cycle < 5 ? sine (p) : -sine (p); });
    OscShape shape;
    const auto runs = buildWaveTables (s.track, s.work.data(), 560, (float) rate, s.maxWork, shape);
    ASSERT_EQ (shape.cycleStarts.size(), 6u);

    const float w = s.track[559];
    const float bd = s.work[559];
    const float bc = s.work[500];
    const float* last = table (shape, 5);
    for (int k = 4; k < 32; k += 4)
    {
        const double phase = w + (1.0 - w) * k / 32.0;
        const double expected = bd + (bc - bd) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * k / 32.0));
        EXPECT_NEAR (last[(int) std::lround (phase * 1024.0)] * runs[5].peak, expected, 0.01) << k;
    }
}

TEST (WaveTableBuilder, QuietCyclesGetNoTable)
{
    // A table reaches a quarter period into the next cycle, so of the quiet cycles 2 and 3 only
    // cycle 2 stays below 0.1 % of the loudest: dropped, recorded peak 0. The last, open cycle is
    // below a quarter of the one before it: no table, its own peak recorded.
    const double level[] { 1.0, 1.0, 1.0e-4, 1.0e-4, 1.0, 1.0, 0.2 };
    const auto s = makeSignal (700, [&level] (int cycle, double p) { return sine (p) * level[cycle]; });
    OscShape shape;
    const auto runs = buildWaveTables (s.track, s.work.data(), 660, (float) rate, s.maxWork, shape);

    ASSERT_EQ (runs.size(), 7u);
    EXPECT_EQ (runs[2].peak, 0.0f);
    EXPECT_NEAR (runs[3].peak, 1.0f, 0.001f); // the next cycle's first quarter
    EXPECT_NEAR (runs[6].peak, 0.2f, 0.002f);
    ASSERT_EQ (shape.cycleStarts.size(), 5u);
    EXPECT_EQ (shape.cycleStarts[2], (float) runs[3].start / (float) rate);
    EXPECT_EQ (shape.cycleStarts[4], (float) runs[5].start / (float) rate);
    EXPECT_EQ (shape.tables.size(), 5u * OscShape::tableLength);

    // With fewer than two tables there is no shape.
    const auto one = makeSignal (150, [] (int cycle, double p) { return cycle == 0 ? sine (p) : 0.0; });
    OscShape single;
    buildWaveTables (one.track, one.work.data(), 150, (float) rate, one.maxWork, single);
    EXPECT_TRUE (single.isEmpty());
    EXPECT_TRUE (single.cycleStarts.empty());
    EXPECT_FALSE (single.hasTail);
}
