#include "analysis/ButterworthZeroPhase.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> sine (double hz, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
    return x;
}

// Peak over the middle half, away from the start-up transients at both ends.
float middlePeak (const std::vector<float>& x)
{
    float m = 0.0f;
    for (size_t i = x.size() / 4; i < 3 * x.size() / 4; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}
} // namespace

// Forward and backward through a fourth-order Butterworth: |H|^2, so exactly half at the cut-off
// and 1 / (1 + r^8) at r times it.
TEST (ButterworthZeroPhase, MagnitudeIsTheSquaredButterworthResponse)
{
    struct Case
    {
        bool highPass;
        double ratio; // test frequency / cut-off
    };
    const Case cases[] { { false, 0.25 }, { false, 1.0 }, { false, 2.0 }, { true, 0.5 }, { true, 1.0 }, { true, 4.0 } };
    const float cutoff = 1000.0f;

    for (const auto& c : cases)
    {
        auto x = sine (cutoff * c.ratio, 48000);
        butterworthZeroPhase (x.data(), (int) x.size(), rate, cutoff, c.highPass);
        const double r = c.highPass ? 1.0 / c.ratio : c.ratio;
        const double expected = 1.0 / (1.0 + std::pow (r, 8.0));
        EXPECT_NEAR (middlePeak (x), expected, 0.002 + 0.01 * expected) << (c.highPass ? "high" : "low") << " pass at " << c.ratio;
    }
}

TEST (ButterworthZeroPhase, ConstantPassesTheLowPassAndIsRemovedByTheHighPass)
{
    std::vector<float> low (20000, 0.5f), high (20000, 0.5f);
    butterworthZeroPhase (low.data(), (int) low.size(), rate, 600.0f, false);
    butterworthZeroPhase (high.data(), (int) high.size(), rate, 600.0f, true);

    for (size_t i = 2000; i < 18000; ++i)
    {
        ASSERT_NEAR (low[i], 0.5f, 1.0e-4f) << i;
        ASSERT_NEAR (high[i], 0.0f, 1.0e-4f) << i;
    }
}

TEST (ButterworthZeroPhase, ShiftsNoPeakInTime)
{
    for (bool highPass : { false, true })
    {
        std::vector<float> x (8000, 0.0f);
        for (int i = -40; i <= 40; ++i)
            x[(size_t) (3000 + i)] = (float) std::exp (-0.5 * (i / 10.0) * (i / 10.0));

        butterworthZeroPhase (x.data(), (int) x.size(), rate, 2000.0f, highPass);
        const auto peakAt = std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peakAt - x.begin(), 3000) << highPass;

        // Zero phase: the response is symmetric about the pulse.
        for (int i = 1; i < 400; ++i)
            ASSERT_NEAR (x[(size_t) (3000 - i)], x[(size_t) (3000 + i)], 1.0e-4f) << i;
    }
}

TEST (ButterworthZeroPhase, DegenerateArgumentsLeaveTheDataFinite)
{
    const std::vector<float> original = sine (100.0, 500);

    // A cut-off beyond Nyquist would make the sections unstable; it is taken below Nyquist.
    auto above = original;
    butterworthZeroPhase (above.data(), (int) above.size(), 100.0, 60.0f, true);
    for (float v : above)
        ASSERT_TRUE (std::isfinite (v));

    // No defined cut-off: nothing to do.
    for (float cutoff : { 0.0f, -5.0f, std::nanf ("") })
    {
        auto x = original;
        butterworthZeroPhase (x.data(), (int) x.size(), rate, cutoff, false);
        EXPECT_EQ (x, original) << cutoff;
    }

    butterworthZeroPhase (nullptr, 10, rate, 600.0f, false);
    auto x = original;
    butterworthZeroPhase (x.data(), 0, rate, 600.0f, false);
    EXPECT_EQ (x, original);
}
