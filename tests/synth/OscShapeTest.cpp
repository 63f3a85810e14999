#include "synth/OscShape.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// One cycle's waveform as a function of the phase in periods (0..1.25 with the guard).
using Wave = std::function<double (double)>;

Wave sine (double amp, double phase)
{
    return [=] (double p) { return amp * std::sin (twoPi * p + phase); };
}

// A cosine, so that a cycle ends (and its guard starts) at its peak.
Wave cosine (double amp, double phase = 0.0) { return sine (amp, phase + pi / 2.0); }

void appendCycle (OscShape& shape, const Wave& wave, float start)
{
    shape.cycleStarts.push_back (start);
    for (int k = 0; k < OscShape::tableLength; ++k)
        shape.tables.push_back ((float) wave (k / 1024.0));
}

// Cycles 10 ms apart, the first at 10 ms.
OscShape makeShape (const std::vector<Wave>& cycles)
{
    OscShape shape;
    for (size_t i = 0; i < cycles.size(); ++i)
        appendCycle (shape, cycles[i], 0.01f * (float) (i + 1));
    return shape;
}

// `count` copies of one wave followed by a last one.
OscShape runThen (int count, const Wave& run, const Wave& last)
{
    std::vector<Wave> cycles ((size_t) count, run);
    cycles.push_back (last);
    return makeShape (cycles);
}

int trimmedCount (OscShape shape)
{
    shape.trimBadCycles();
    EXPECT_FALSE (shape.isEmpty());
    return (int) shape.cycleStarts.size();
}

Wave withNoise (Wave wave, double level, juce::int64 seed)
{
    auto noise = std::make_shared<std::vector<double>>();
    juce::Random random (seed);
    for (int k = 0; k < OscShape::tableLength; ++k)
        noise->push_back (level * (2.0 * random.nextDouble() - 1.0));
    return [=] (double p) { return wave (p) + (*noise)[(size_t) std::lround (p * 1024.0)]; };
}
} // namespace

TEST (OscShape, EmptyUnlessOneTablePerCycle)
{
    const int perCycle = OscShape::tableLength;
    struct Case
    {
        int cycles, values;
        bool empty;
    };
    const Case cases[] {
        { 3, 3 * perCycle, false },
        { 3, 3 * perCycle + 1, true },
        { 3, 3 * perCycle - 1, true },
        { 3, 2 * perCycle, true },
        { 0, 0, true },
        { 0, perCycle, true },
        { 1, perCycle, false },
    };

    for (const auto& c : cases)
    {
        OscShape shape;
        shape.cycleStarts.assign ((size_t) c.cycles, 0.0f);
        shape.tables.assign ((size_t) c.values, 0.5f);
        EXPECT_EQ (shape.isEmpty(), c.empty) << c.cycles << " cycles, " << c.values << " values";

        // Cleaning an inconsistent shape changes nothing and reads nothing outside it.
        if (c.empty)
        {
            shape.trimBadCycles();
            shape.buildTail();
            EXPECT_EQ (shape.cycleStarts.size(), (size_t) c.cycles);
            EXPECT_EQ (shape.tables.size(), (size_t) c.values);
            EXPECT_FALSE (shape.hasTail);
        }

        // The first cycle past the tables fits as silence.
        float amp = -1.0f, phase = -1.0f, residual = -1.0f;
        shape.cycleResidualDb (c.values / perCycle, &amp, &phase, &residual);
        EXPECT_EQ (amp, 0.0f);
        EXPECT_EQ (phase, 0.0f);
        EXPECT_TRUE (std::isfinite (residual));
    }
}

TEST (OscShape, SampleInterpolatesAndClamps)
{
    // Cycle 0 holds its position as its value, cycle 1 the same plus 10000.
    OscShape shape;
    for (int cycle = 0; cycle < 2; ++cycle)
        appendCycle (shape, [=] (double p) { return p * 1024.0 + 10000.0 * cycle; }, 0.01f * (float) (cycle + 1));
    ASSERT_FALSE (shape.isEmpty());

    struct Case
    {
        double phase, position;
    };
    const Case cases[] {
        { 0.0, 0.0 },
        { 0.5, 512.0 },
        { (512.0 + 0.25) / 1024.0, 512.25 },
        { 1.0, 1024.0 },
        { 1.25, 1279.999999 },
        { 7.0, 1279.999999 },
        { -0.3, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { std::numeric_limits<double>::infinity(), 1279.999999 },
        { -std::numeric_limits<double>::infinity(), 0.0 },
    };

    // The cubic read of a shape that plays whole keeps a straight line straight and clamps alike.
    for (bool whole : { false, true })
    {
        shape.playsWhole = whole;
        for (const auto& c : cases)
            for (int cycle = 0; cycle < 2; ++cycle)
                EXPECT_NEAR (shape.sample (cycle, c.phase), c.position + 10000.0 * cycle, 2e-3) << c.phase << " " << whole;
    }
}

// Between two table values a shape of the earlier kind reads the straight line, which cuts the
// curve of a wave with few values per period; a shape that plays whole reads a cubic through the
// four nearest values, which stays on it.
TEST (OscShape, WholeShapesReadBetweenValuesThroughACurve)
{
    const auto fast = [] (double p) { return std::sin (twoPi * 64.0 * p); }; // 16 values per period
    auto shape = makeShape ({ fast, fast });
    double linearError = 0.0, cubicError = 0.0;
    for (int k = 100; k < 900; ++k)
    {
        const double phase = (k + 0.5) / 1024.0;
        shape.playsWhole = false;
        const float linear = shape.sample (0, phase);
        EXPECT_NEAR (linear, 0.5 * (fast (k / 1024.0) + fast ((k + 1) / 1024.0)), 1.0e-6) << k;
        linearError = std::max (linearError, std::abs (linear - fast (phase)));
        shape.playsWhole = true;
        cubicError = std::max (cubicError, std::abs (shape.sample (0, phase) - fast (phase)));
    }
    EXPECT_GT (linearError, 0.015);
    EXPECT_LT (cubicError, 0.003);
}

TEST (OscShape, CycleIndexAt)
{
    OscShape shape = makeShape ({ cosine (0.8), cosine (0.8), cosine (0.8) }); // 0.010, 0.020, 0.030 s
    const auto half = [&] (size_t i) { return 0.5 * ((double) shape.cycleStarts[i] + (double) shape.cycleStarts[i + 1]); };

    struct Case
    {
        double seconds;
        int cycle;
    };
    const Case cases[] {
        { 0.0, -1 },
        { 0.0085, -1 },
        { 0.0095, 0 },
        { 0.010, 0 },
        { 0.0149, 0 },
        { half (0), 0 },
        { 0.0151, 1 },
        { 0.0249, 1 },
        { half (1), 1 },
        { 0.0251, 2 },
        { 0.031, 2 },
        { 5.0, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shape.cycleIndexAt (c.seconds), c.cycle) << c.seconds;

    EXPECT_EQ (OscShape().cycleIndexAt (0.01), -1);
}

TEST (OscShape, SineFit)
{
    struct Case
    {
        double amp, phase;
    };
    const Case cases[] { { 0.8, 0.0 }, { 0.8, 1.0 }, { 0.3, -2.5 }, { 1.0, pi / 2.0 } };

    for (const auto& c : cases)
    {
        const OscShape shape = makeShape ({ sine (c.amp, c.phase) });
        float amp = 0.0f, phase = 0.0f, residual = 0.0f;
        const double returned = shape.fitSine (0, &amp, &phase);
        EXPECT_NEAR (amp, c.amp, 1e-5);
        EXPECT_NEAR (phase, c.phase, 1e-5);
        EXPECT_FLOAT_EQ ((float) returned, phase);

        shape.cycleResidualDb (0, &amp, &phase, &residual);
        EXPECT_NEAR (amp, c.amp, 1e-5);
        EXPECT_LT (residual, -60.0f);
    }

    // A third harmonic of half the fundamental's amplitude: residual 0.08 / 0.40 of the energy.
    const OscShape distorted = makeShape ({ [] (double p) { return 0.8 * std::sin (twoPi * p) + 0.4 * std::sin (3.0 * twoPi * p); } });
    float amp = 0.0f, phase = 1.0f, residual = 0.0f;
    distorted.cycleResidualDb (0, &amp, &phase, &residual);
    EXPECT_NEAR (amp, 0.8f, 1e-5);
    EXPECT_NEAR (phase, 0.0f, 1e-5);
    EXPECT_NEAR (residual, 10.0 * std::log10 (0.08 / 0.40), 0.01);

    // Null outputs are skipped; a cycle outside the tables fits as silence.
    EXPECT_NEAR (distorted.fitSine (0, nullptr, nullptr), 0.0, 1e-5);
    EXPECT_EQ (distorted.fitSine (1, &amp, &phase), 0.0);
    EXPECT_EQ (amp, 0.0f);
    EXPECT_EQ (distorted.fitSine (-1, nullptr, &phase), 0.0);
}

TEST (OscShape, ConvertsOlderStrides)
{
    const std::vector<float> starts { 0.01f, 0.02f };

    for (const int stride : { 1024, 1025 })
    {
        // Value = cycle * 10000 + position within the stored table.
        std::vector<float> flat;
        for (int cycle = 0; cycle < 2; ++cycle)
            for (int k = 0; k < stride; ++k)
                flat.push_back ((float) (cycle * 10000 + k));

        const OscShape shape (starts, flat, stride);
        ASSERT_FALSE (shape.isEmpty()) << stride;
        EXPECT_TRUE (shape.legacy);
        EXPECT_EQ (shape.cycleStarts, starts);

        for (int cycle = 0; cycle < 2; ++cycle)
        {
            const float* t = shape.tables.data() + cycle * OscShape::tableLength;
            const float base = (float) (cycle * 10000);
            EXPECT_EQ (t[0], base);
            EXPECT_EQ (t[1023], base + 1023.0f);
            EXPECT_EQ (t[1024], stride == 1024 ? base : base + 1024.0f) << stride;
            for (int k = 1; k <= 256; ++k)
                ASSERT_EQ (t[1024 + k], base + (float) k) << stride << " guard " << k;
        }
    }

    // A converted sine gets its tail model from the constructor.
    std::vector<float> sinePeriods;
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int k = 0; k < 1024; ++k)
            sinePeriods.push_back ((float) (0.7 * std::sin (twoPi * k / 1024.0)));
    const OscShape converted (starts, sinePeriods, 1024);
    EXPECT_TRUE (converted.hasTail);
    EXPECT_NEAR (converted.tailAmp, 1.0f, 1e-4); // a pure sine normalises to peak 1
    EXPECT_NEAR (converted.sampleTail (0.25), 1.0f, 1e-4);
}

TEST (OscShape, MalformedStoredTablesGiveAnEmptyShape)
{
    const std::vector<float> starts { 0.01f, 0.02f, 0.03f };
    const std::vector<float> twoCycles (2 * 1025, 0.5f);

    // Too few tables for the cycles, or a stride that cannot hold a period.
    const OscShape shortTables (starts, twoCycles, 1025);
    EXPECT_TRUE (shortTables.isEmpty());
    EXPECT_FALSE (shortTables.hasTail);

    for (const int stride : { 512, 1, 0, -1024 })
    {
        const OscShape shape (starts, twoCycles, stride);
        EXPECT_TRUE (shape.isEmpty()) << stride;
        EXPECT_TRUE (shape.tables.empty()) << stride;
    }

    // Surplus values past the last cycle are not converted.
    const OscShape surplus ({ 0.01f }, twoCycles, 1025);
    EXPECT_FALSE (surplus.isEmpty());
}

TEST (OscShapeTrim, CleanCyclesAreKept)
{
    std::vector<Wave> cycles;
    for (int i = 0; i < 8; ++i)
        cycles.push_back (sine (0.95 * std::pow (0.93, i), 1.0 + 0.05 * i));
    OscShape shape = makeShape (cycles);
    const OscShape original = shape;

    shape.trimBadCycles();
    EXPECT_EQ (shape.cycleStarts, original.cycleStarts);
    EXPECT_EQ (shape.tables, original.tables);
}

TEST (OscShapeTrim, WeakCycleInTheSecondHalfCutsTheShape)
{
    // amp 0.3 with most of its energy in the fifth harmonic: weak and no longer sine-like.
    const Wave weak = [] (double p) { return 0.3 * std::cos (twoPi * p) + 0.5 * std::cos (5.0 * twoPi * p); };

    struct Case
    {
        size_t weakIndex;
        int expected;
    };
    // Six cycles: the search starts at cycle 3; a weak cycle earlier is left to the tail tests.
    const Case cases[] { { 4, 4 }, { 3, 3 }, { 5, 5 }, { 2, 6 } };

    for (const auto& c : cases)
    {
        std::vector<Wave> cycles (6, cosine (0.8));
        cycles[c.weakIndex] = weak;
        EXPECT_EQ (trimmedCount (makeShape (cycles)), c.expected) << "weak cycle " << c.weakIndex;
    }
}

TEST (OscShapeTrim, PhaseJump)
{
    struct Case
    {
        double runPhase, jump;
        int expected;
    };
    const Case cases[] {
        { pi / 2.0, 0.6, 3 },
        { pi / 2.0, 0.4, 4 },
        { pi / 2.0, -0.6, 3 },
        { 3.0, 0.4, 4 }, // the fitted phase wraps past pi: still only 0.4 rad apart
        { 3.0, 0.6, 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (trimmedCount (runThen (3, sine (0.8, c.runPhase), sine (0.8, c.runPhase + c.jump))), c.expected)
            << c.runPhase << " + " << c.jump;
}

TEST (OscShapeTrim, Collapse)
{
    // Strictly less than half the previous amplitude goes; exactly half stays.
    EXPECT_EQ (trimmedCount (runThen (3, cosine (0.8), cosine (0.39))), 3);
    EXPECT_EQ (trimmedCount (runThen (3, cosine (0.8), cosine (0.4))), 4);
}

TEST (OscShapeTrim, DecayInsideTheCycle)
{
    const auto fadingLastQuarter = [] (double gain) -> Wave {
        return [=] (double p) { return std::cos (twoPi * p) * (p >= 0.75 && p < 1.0 ? gain : 1.0); };
    };
    EXPECT_EQ (trimmedCount (runThen (3, cosine (1.0), fadingLastQuarter (0.2))), 3);
    EXPECT_EQ (trimmedCount (runThen (3, cosine (1.0), fadingLastQuarter (0.3))), 4);
}

TEST (OscShapeTrim, StartJump)
{
    // The run ends each period at 0; the last cycle starts 0.8 sin (offset) away from it.
    EXPECT_EQ (trimmedCount (runThen (3, sine (0.8, 0.0), sine (0.8, 0.3))), 3);
    EXPECT_EQ (trimmedCount (runThen (3, sine (0.8, 0.0), sine (0.8, 0.05))), 4);
    // Against a run that ends high the same start is no jump.
    EXPECT_EQ (trimmedCount (runThen (3, sine (0.8, 0.15), sine (0.8, 0.3))), 4);
}

TEST (OscShapeTrim, Noise)
{
    struct Case
    {
        int run;
        double amp, noise;
        int expected;
    };
    const Case cases[] {
        { 5, 0.8, 0.3, 5 },  // about -11 dB against a clean run: removed
        { 3, 0.8, 0.3, 4 },  // only judged with five cycles or more
        { 5, 0.8, 0.05, 6 }, // about -26 dB: quiet enough
        { 5, 0.9, 0.3, 6 },  // strong enough
    };

    for (const auto& c : cases)
        EXPECT_EQ (trimmedCount (runThen (c.run, cosine (0.8), withNoise (cosine (c.amp), c.noise, 42))), c.expected)
            << c.run << " cycles, amp " << c.amp << ", noise " << c.noise;

    // Against a run whose judged part (cycles 3 and 4 of 6) is half clean and half at about
    // -15 dB, the median is the noisier one: the last cycle at about -11 dB is not 6 dB above it.
    std::vector<Wave> cycles (4, cosine (0.8));
    cycles.push_back (withNoise (cosine (0.9), 0.196, 7));
    cycles.push_back (withNoise (cosine (0.8), 0.3, 42));
    EXPECT_EQ (trimmedCount (makeShape (cycles)), 6);
}

TEST (OscShapeTail, ModelOfAWaveWithHarmonics)
{
    // DC, three harmonics and a fifth too small to keep (below 1 % of the fundamental).
    const auto harmonics = [] (double second) {
        return [=] (double p) {
            const double t = twoPi * p;
            return 0.05 + 0.6 * std::sin (t + 0.4) + second * std::sin (2.0 * t + 1.0) + 0.1 * std::cos (3.0 * t);
        };
    };
    const auto full = [=] (double second) -> Wave {
        return [=] (double p) { return harmonics (second) (p) + 0.004 * std::sin (5.0 * twoPi * p); };
    };
    const auto kept = harmonics (0.2);

    // The model averages the last three cycles; the first one, a quarter period off, is left out.
    OscShape shape = makeShape ({ cosine (0.9), full (0.25), full (0.2), full (0.15) });
    shape.buildTail();
    ASSERT_TRUE (shape.hasTail);
    ASSERT_EQ (shape.tailWave.size(), (size_t) OscShape::tableLength);

    double peak = 0.0;
    for (int k = 0; k < 1024; ++k)
        peak = std::max (peak, std::abs (kept (k / 1024.0)));

    float wavePeak = 0.0f;
    for (int k = 0; k < OscShape::tableLength; ++k)
    {
        ASSERT_NEAR (shape.tailWave[(size_t) k], kept ((k % 1024) / 1024.0) / peak, 2e-4) << k;
        wavePeak = std::max (wavePeak, std::abs (shape.tailWave[(size_t) k]));
    }
    EXPECT_NEAR (wavePeak, 1.0f, 1e-6);
    EXPECT_NEAR (shape.tailAmp, 0.6 / peak, 1e-4);
    EXPECT_NEAR (shape.tailPhase, 0.4, 1e-4);
    EXPECT_NEAR (shape.sampleTail (0.3), kept (0.3) / peak, 2e-4);
}

TEST (OscShapeTail, FallsBackToASine)
{
    // A collapsed last cycle: the model takes the one before it, and with no cycle agreeing
    // from the end the tail stays a sine of that amplitude and phase.
    OscShape collapsed = makeShape ({ sine (0.8, 0.7), sine (0.8, 0.7), sine (0.2, 0.7) });
    collapsed.buildTail();
    EXPECT_TRUE (collapsed.hasTail);
    EXPECT_TRUE (collapsed.tailWave.empty());
    EXPECT_NEAR (collapsed.tailAmp, 0.8f, 1e-5);
    EXPECT_NEAR (collapsed.tailPhase, 0.7f, 1e-5);
    EXPECT_NEAR (collapsed.sampleTail (0.1), 0.8 * std::sin (twoPi * 0.1 + 0.7), 1e-5);

    // Silence has no tail.
    OscShape silent = makeShape ({ sine (0.0, 0.0), sine (0.0, 0.0) });
    silent.tailWave.assign (5, 1.0f);
    silent.buildTail();
    EXPECT_FALSE (silent.hasTail);
    EXPECT_TRUE (silent.tailWave.empty());
}
