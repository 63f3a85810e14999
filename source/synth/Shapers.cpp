#include "synth/Shapers.h"

#include "synth/Lcg48.h"
#include "synth/VoiceChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// Drive of Soft, Hard and Tube: 1 at amount 0, 41 at amount 1.
inline float driveOf (float amount) noexcept { return 1.0f + 40.0f * amount * amount; }

// The output normalisers of Soft and Tube, tanh (min (d, 4)) and 1 - e^(-min (d, 3)), depend on
// the amount only: kept in the chain and remade when the amount changes.
const VoiceChain::ShaperNormalisers& normaliserOf (VoiceChain& chain, float amount) noexcept
{
    auto& n = chain.shaperNormalisers;
    if (amount != n.amount)
    {
        const float d = driveOf (amount);
        n.amount = amount;
        n.soft = std::tanh (std::min (d, 4.0f));
        n.tube = 1.0f - std::exp (-std::min (d, 3.0f));
    }
    return n;
}

// The Analog curve: a tanh biased by 0.3 so that it is asymmetric, shifted and scaled to pass
// through 0 with a unit-range output.
constexpr double analogBias = 0.3;
const double tanhBias = std::tanh (analogBias);
const double analogScale = 1.0 / (1.0 - tanhBias);
const double ln2 = std::log (2.0);

inline double analogCurve (double u) noexcept
{
    return (std::tanh (u + analogBias) - tanhBias) * analogScale;
}

// Antiderivative of analogCurve: ln cosh (u + 0.3) in a form that cannot overflow. log (1 + e)
// instead of log1p (e): the same absolute accuracy (e <= 1, the sum is near |v|), and faster.
inline double analogAntiderivative (double u) noexcept
{
    const double v = std::abs (u + analogBias);
    const double lnCosh = std::log (1.0 + std::exp (-2.0 * v)) + v - ln2;
    return (lnCosh - tanhBias * u) * analogScale;
}

// Analog: drive, optional noise, then first-order antiderivative anti-aliasing
// (the difference quotient of the antiderivative between this and the previous input).
float analogShaper (float x, float amount, VoiceChain& chain, bool noise) noexcept
{
    const float n = nextLcg48Uniform (chain.noiseSeed); // advances with noise on or off

    const double a = amount;
    double u = (24.0 * a * a + 1.0) * (double) x;
    if (noise)
        u += (0.0012 * a + 0.0004) * (2.0 * (double) n - 1.0);

    const double g = analogAntiderivative (u);
    double y;
    if (! chain.analogHasPrev)
        y = analogCurve (u);
    else if (std::abs (u - chain.analogPrevInput) >= 1.0e-6)
        y = (g - chain.analogPrevValue) / (u - chain.analogPrevInput);
    else
        y = analogCurve (0.5 * (u + chain.analogPrevInput));

    chain.analogPrevInput = u;
    chain.analogPrevValue = g;
    chain.analogHasPrev = true;
    return (float) y;
}
} // namespace

float applyShaper (int type, float x, float amount, VoiceChain& chain, bool noise) noexcept
{
    switch (type)
    {
        case fxSoft:
        {
            const float d = driveOf (amount);
            return std::tanh (d * x) / normaliserOf (chain, amount).soft;
        }
        case fxHard:
        {
            const float d = driveOf (amount);
            return std::clamp (d * x, -1.0f, 1.0f) / std::min (d, 3.0f);
        }
        case fxTube:
        {
            // Positive half saturates towards the normalising value, negative half more gently.
            const float d = driveOf (amount);
            const float u = d * x;
            const float y = u >= 0.0f ? 1.0f - std::exp (-u) : std::exp (0.7f * u) - 1.0f;
            return y / normaliserOf (chain, amount).tube;
        }
        case fxFold:
        {
            // Triangle fold with period 4: identity on -1..1, mirrored beyond.
            float r = std::fmod ((6.0f * amount + 1.0f) * x + 1.0f, 4.0f);
            if (r < 0.0f)
                r += 4.0f;
            return r < 2.0f ? r - 1.0f : 3.0f - r;
        }
        case fxAnalog:
            return analogShaper (x, amount, chain, noise);
        default:
            return x;
    }
}
