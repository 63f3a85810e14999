#include "synth/Shapers.h"
#include "synth/VoiceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
struct ShaperCase
{
    int type;
    float x;
    float amount;
    double expected;
};

const double tanhBias = std::tanh (0.3);

double analogCurve (double u) { return (std::tanh (u + 0.3) - tanhBias) / (1.0 - tanhBias); }
double analogAntiderivative (double u) { return (std::log (std::cosh (u + 0.3)) - tanhBias * u) / (1.0 - tanhBias); }
} // namespace

// The formulas of the five shapers, checked at chosen inputs and amounts.
TEST (Shapers, TableOfInputsAndOutputs)
{
    const double d1 = 1.0 + 40.0 * 0.25;   // amount 0.5
    const double dFull = 41.0;             // amount 1
    const ShaperCase cases[] = {
        { fxOff, 0.7f, 1.0f, 0.7 },
        { fxSoft, 0.5f, 0.0f, std::tanh (0.5) / std::tanh (1.0) },
        { fxSoft, -2.0f, 0.0f, std::tanh (-2.0) / std::tanh (1.0) },
        { fxSoft, 0.1f, 0.5f, std::tanh (d1 * 0.1) / std::tanh (4.0) },
        { fxSoft, 0.3f, 1.0f, std::tanh (dFull * 0.3) / std::tanh (4.0) },
        { fxHard, 0.5f, 0.0f, 0.5 },
        { fxHard, 1.5f, 0.0f, 1.0 },
        { fxHard, -3.0f, 0.0f, -1.0 },
        { fxHard, 0.05f, 0.5f, d1 * 0.05 / 3.0 },
        { fxHard, 0.5f, 0.5f, 1.0 / 3.0 },
        { fxTube, 0.5f, 0.0f, (1.0 - std::exp (-0.5)) / (1.0 - std::exp (-1.0)) },
        { fxTube, -0.5f, 0.0f, (std::exp (-0.35) - 1.0) / (1.0 - std::exp (-1.0)) },
        { fxTube, 10.0f, 1.0f, (1.0 - std::exp (-410.0)) / (1.0 - std::exp (-3.0)) },
        { fxTube, -10.0f, 1.0f, (std::exp (-287.0) - 1.0) / (1.0 - std::exp (-3.0)) },
        { fxFold, 0.5f, 0.0f, 0.5 },
        { fxFold, -1.0f, 0.0f, -1.0 },
        { fxFold, 1.5f, 0.0f, 0.5 },
        { fxFold, 3.0f, 0.0f, -1.0 },
        { fxFold, -2.5f, 0.0f, 0.5 },
        { fxFold, 0.5f, 0.5f, 0.0 }, // (6 * 0.5 + 1) * 0.5 = 2 folds to 0
        { 9, 0.25f, 1.0f, 0.25 },    // unknown types pass
    };
    for (const auto& c : cases)
    {
        VoiceChain chain;
        EXPECT_NEAR (applyShaper (c.type, c.x, c.amount, chain, false), c.expected, 2.0e-6)
            << "type " << c.type << " x " << c.x << " amount " << c.amount;
    }
}

// Tube saturates positive inputs towards 1 / (1 - e^(-min(d, 3))) and negative ones more gently.
TEST (Shapers, TubeIsAsymmetric)
{
    VoiceChain chain;
    const float up = applyShaper (fxTube, 2.0f, 0.0f, chain, false);
    const float down = applyShaper (fxTube, -2.0f, 0.0f, chain, false);
    EXPECT_GT (up, std::abs (down));
    EXPECT_LT (applyShaper (fxTube, 100.0f, 0.0f, chain, false), 1.0 / (1.0 - std::exp (-1.0)) + 1.0e-6);
}

// Analog, first sample: the curve itself; then the difference quotient of the antiderivative.
TEST (Shapers, AnalogAntiderivativeAntiAliasing)
{
    VoiceChain chain;
    const float a = 0.5f;
    const double drive = 24.0 * 0.25 + 1.0;
    const float first = applyShaper (fxAnalog, 0.1f, a, chain, false);
    EXPECT_NEAR (first, analogCurve (drive * 0.1), 1.0e-6);

    const float second = applyShaper (fxAnalog, 0.3f, a, chain, false);
    const double u0 = drive * (double) 0.1f, u1 = drive * (double) 0.3f;
    EXPECT_NEAR (second, (analogAntiderivative (u1) - analogAntiderivative (u0)) / (u1 - u0), 1.0e-6);

    // Inputs closer than 1e-6 use the curve at their midpoint.
    const float third = applyShaper (fxAnalog, 0.3f + 1.0e-8f, a, chain, false);
    EXPECT_NEAR (third, analogCurve (u1), 1.0e-6);
}

// With amount 0, noise off and a constant input, Analog gives the same value every sample.
TEST (Shapers, AnalogConstantInputGivesConstantOutput)
{
    for (float x : { 0.0f, 0.4f, -0.8f, 3.0f })
    {
        VoiceChain chain;
        const float firstValue = applyShaper (fxAnalog, x, 0.0f, chain, false);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (applyShaper (fxAnalog, x, 0.0f, chain, false), firstValue) << x;
        EXPECT_NEAR (firstValue, analogCurve (x), 1.0e-6);
    }
}

// Large inputs cannot overflow the antiderivative.
TEST (Shapers, AnalogStaysFiniteForHugeInputs)
{
    VoiceChain chain;
    for (float x : { 1.0e6f, -1.0e6f, 1.0e30f, -1.0e30f, 0.0f })
    {
        const float y = applyShaper (fxAnalog, x, 1.0f, chain, true);
        EXPECT_TRUE (std::isfinite (y)) << x;
        EXPECT_LE (std::abs (y), 1.0f / (1.0f - (float) tanhBias) * 2.0f) << x;
    }
}

// The noise generator advances on every Analog sample, noise on or off, from seed 7.
TEST (Shapers, AnalogNoiseGenerator)
{
    VoiceChain chain;
    applyShaper (fxAnalog, 0.0f, 0.0f, chain, false);
    EXPECT_EQ (chain.noiseSeed, (7ull * 25214903917ull + 11ull) & ((1ull << 48) - 1));

    // With noise on, silence comes out as a little noise of at most 0.0016 in u.
    VoiceChain noisy;
    float peak = 0.0f;
    for (int i = 0; i < 1000; ++i)
        peak = std::max (peak, std::abs (applyShaper (fxAnalog, 0.0f, 1.0f, noisy, true)));
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 0.0016f * 1.0f / (1.0f - (float) tanhBias));

    // The first noisy sample exactly: the drive and the noise level both follow the amount.
    const std::uint64_t seed = (7ull * 25214903917ull + 11ull) & ((1ull << 48) - 1);
    const double n = (double) std::min ((float) ((double) (seed >> 16) / 4294967296.0), 0.9999999f);
    for (const float a : { 0.5f, 1.0f })
    {
        VoiceChain fresh;
        const double u = (24.0 * a * a + 1.0) * (double) 0.2f + (0.0012 * a + 0.0004) * (2.0 * n - 1.0);
        EXPECT_NEAR (applyShaper (fxAnalog, 0.2f, a, fresh, true), analogCurve (u), 1.0e-6) << a;
    }
}
