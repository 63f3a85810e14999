#include "analysis/CycleDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr float rate = 44100.0f;

// Whole-sample cycles of a sine, each with its own length and peak, starting on sample 0; the
// upward crossings fall exactly on the cycle starts.
struct Cycles
{
    std::vector<float> work, crossings;

    Cycles& add (int count, int length, float peak)
    {
        for (int c = 0; c < count; ++c)
        {
            crossings.push_back ((float) work.size());
            for (int i = 0; i < length; ++i)
                work.push_back (peak * (float) std::sin (2.0 * 3.14159265358979 * i / length));
        }
        return *this;
    }

    CycleScan scan (bool precise, float sampleRate = rate) const
    {
        auto ends = crossings;
        ends.push_back ((float) work.size());
        auto padded = work;
        padded.push_back (0.0f);
        return detectCycles (ends, padded.data(), (int) padded.size(), 1.0f, sampleRate, precise);
    }
};
} // namespace

// Ten loud cycles at 100 Hz (441 samples), then five weaker ones: each rule of the scan on both
// sides of its threshold. Stopping keeps the ten; going on keeps all fifteen.
TEST (CycleDetection, WeakCyclesStopTheScanOnlyPastEachThreshold)
{
    const struct
    {
        const char* what;
        float peak;
        int length;
        size_t kept;
    } cases[] {
        {"0.45 % of the peak goes on", 0.0045f, 441, 15},
        {"0.35 % of the peak stops", 0.0035f, 441, 10},
        {"weak, 22 % higher goes on", 0.1f, 361, 15},
        {"weak, 28 % higher stops", 0.1f, 345, 10},
        {"weak, 22 % lower goes on", 0.1f, 565, 15},
        {"weak, 28 % lower stops", 0.1f, 612, 10},
        {"16 % of the peak may jump", 0.16f, 345, 15},
        {"14 % of the peak may not", 0.14f, 345, 10},
    };
    for (const auto& c : cases)
        for (bool precise : {false, true})
        {
            SCOPED_TRACE (std::string (c.what) + (precise ? ", precise" : ", plain"));
            Cycles cycles;
            cycles.add (10, 441, 1.0f).add (5, c.length, c.peak);
            const auto scan = cycles.scan (precise);
            ASSERT_EQ (scan.cycles.size(), c.kept);
            EXPECT_FLOAT_EQ (scan.lastEnd, (float) (c.kept == 10 ? 4410 : 4410 + 5 * c.length) / rate);
            const float peak = c.kept == 10 ? 1.0f : c.peak;
            EXPECT_NEAR (scan.cycles.back().peak, peak, 1e-4f * peak);
        }
}

// Plain, cycles outside 20..4000 Hz are passed over; precise, they are kept at the limit.
TEST (CycleDetection, PitchLimitsSkipPlainAndClampPrecise)
{
    const struct
    {
        int length;
        float sampleRate, hz;
        bool inside;
    } cases[] {
        {11, 44100.0f, 4009.091f, false},
        {11, 43989.0f, 3999.0f, true},
        {2204, 44100.0f, 20.00907f, true},
        {2206, 44100.0f, 19.99093f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        Cycles cycles;
        cycles.add (6, c.length, 1.0f);

        const auto plain = cycles.scan (false, c.sampleRate);
        ASSERT_EQ (plain.cycles.size(), c.inside ? 6u : 0u);
        if (c.inside)
        {
            EXPECT_NEAR (plain.cycles[0].frequency, c.hz, 1e-3f);
        }

        const auto precise = cycles.scan (true, c.sampleRate);
        ASSERT_EQ (precise.cycles.size(), 6u);
        EXPECT_NEAR (precise.cycles[0].frequency, c.inside ? c.hz : (c.hz > 1000.0f ? 4000.0f : 20.0f), 1e-3f);
    }
}

// Loud trailing cycles that jump by more than a quarter are dropped from the end, but never
// below three cycles.
TEST (CycleDetection, TrailingJumpsAreDroppedDownToThreeCycles)
{
    const struct
    {
        const char* what;
        int loud, lastLength;
        size_t kept;
    } cases[] {
        {"28 % up after five", 5, 345, 5},
        {"22 % up after five", 5, 361, 6},
        {"28 % up after two", 2, 345, 3},
        {"28 % up after three", 3, 345, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Cycles cycles;
        cycles.add (c.loud, 441, 1.0f).add (1, c.lastLength, 1.0f);
        const auto scan = cycles.scan (false);
        ASSERT_EQ (scan.cycles.size(), c.kept);
        EXPECT_FLOAT_EQ (scan.lastEnd, scan.cycles.back().endCrossing / rate);
    }
}

// A cycle whose strong second harmonic crosses zero once more is one cycle, not two: the pair is
// joined back into one. Two real cycles an octave up, or a new louder hit's fast first cycles,
// stay as they are.
TEST (CycleDetection, CyclesSplitByAPartialAreJoined)
{
    constexpr double twoPi = 2.0 * 3.14159265358979;
    struct Case
    {
        const char* name;
        std::function<float (int)> sample;
        int samples;
        bool joins; // true: every cycle comes out 441 samples long; false: the cycles stay as found
    };
    // 100 Hz, with a second harmonic of 0.8 in cycles 4 and 5 (the crossing between its two
    // halves splits each of them).
    const auto split = [=] (int i)
    {
        const double t = i / 441.0;
        const double h = t >= 4.0 && t < 6.0 ? 0.8 : 0.0;
        return (float) (0.5 * (std::sin (twoPi * t) + h * std::sin (2.0 * twoPi * t)));
    };
    const auto octave = [=] (int i)
    {
        return (float) (i < 4 * 441 ? 0.5 * std::sin (twoPi * i / 441.0) : 0.5 * std::sin (twoPi * (4.0 + 2.0 * (i / 441.0 - 4.0))));
    };
    // A quiet 175 Hz cycle, then a hit three times as fast, 20 times as loud.
    const auto hit = [=] (int i)
    {
        return (float) (i < 252 ? 0.05 * std::sin (twoPi * i / 252.0) : std::sin (twoPi * (i - 252) / 84.0));
    };
    const Case cases[] {
        {"split by a partial", split, 8 * 441, true},
        {"an octave up", octave, 6 * 441, false},
        {"a new hit", hit, 252 + 4 * 84, false},
    };
    for (const auto& c : cases)
    {
        std::vector<float> work ((size_t) c.samples + 1, 0.0f);
        for (int i = 0; i < c.samples; ++i)
            work[(size_t) i] = c.sample (i);
        const auto crossings = findUpwardCrossings (work.data(), (int) work.size(), 0.0);
        auto scan = detectCycles (crossings, work.data(), (int) work.size(), 1.0f, rate, true);
        const auto periodsOf = [] (const std::vector<CycleRecord>& cycles)
        {
            std::vector<int> periods;
            for (const auto& cycle : cycles)
                periods.push_back ((int) std::lround (cycle.endCrossing - cycle.startCrossing));
            return periods;
        };
        const auto found = periodsOf (scan.cycles);
        ASSERT_GE (found.size(), 4u) << c.name;

        joinSplitCycles (scan.cycles, work.data(), (int) work.size(), rate);
        const auto periods = periodsOf (scan.cycles);
        if (c.joins)
        {
            ASSERT_GT (found.size(), periods.size()) << c.name << ": the partial must split cycles";
            for (size_t k = 0; k < periods.size(); ++k)
            {
                EXPECT_NEAR (periods[k], 441, 2) << c.name << ": " << ::testing::PrintToString (periods);
                EXPECT_NEAR (scan.cycles[k].frequency, 100.0f, 0.5f) << c.name << " cycle " << k;
                EXPECT_NEAR (scan.cycles[k].middleTime * rate, 0.5f * (scan.cycles[k].startCrossing + scan.cycles[k].endCrossing), 0.01f);
            }
        }
        else
        {
            EXPECT_EQ (periods, found) << c.name;
        }
    }
}
