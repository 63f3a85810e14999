#pragma once

#include "synth/Lcg48.h"
#include "synth/VoiceChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// FX types of the distortion stage (the fxType parameter's choices).
enum FxType : int
{
    fxOff = 0,
    fxSoft = 1,
    fxHard = 2,
    fxTube = 3,
    fxFold = 4,
    fxAnalog = 5
};

// One shaped sample of type 0..5 with amount 0..1 (other types pass x). Analog keeps its
// previous input and advances its noise generator in chain, so it is called once per sample
// in time order. Audio thread.
float applyShaper (int type, float x, float amount, VoiceChain& chain, bool noise) noexcept;

// The shapers of applyShaper for a run of samples: the chain's shaper state copied in, so that
// the per-sample call inlines (and, with a type fixed at compile time, branches on nothing)
// with that state in registers; save writes it back. Audio thread.
class ShaperRun
{
public:
    explicit ShaperRun (const VoiceChain& chain) noexcept
        : prevInput (chain.analogPrevInput),
          prevValue (chain.analogPrevValue),
          hasPrev (chain.analogHasPrev),
          noiseSeed (chain.noiseSeed),
          normalisers (chain.shaperNormalisers)
    {
    }

    void save (VoiceChain& chain) const noexcept
    {
        chain.analogPrevInput = prevInput;
        chain.analogPrevValue = prevValue;
        chain.analogHasPrev = hasPrev;
        chain.noiseSeed = noiseSeed;
        chain.shaperNormalisers = normalisers;
    }

    template <int type>
    float shape (float x, float amount, bool noise) noexcept
    {
        if constexpr (type == fxSoft)
        {
            const float d = driveOf (amount);
            return std::tanh (d * x) / normaliserOf (amount).soft;
        }
        else if constexpr (type == fxHard)
        {
            const float d = driveOf (amount);
            return std::clamp (d * x, -1.0f, 1.0f) / std::min (d, 3.0f);
        }
        else if constexpr (type == fxTube)
        {
            // Positive half saturates towards the normalising value, negative half more gently.
            const float d = driveOf (amount);
            const float u = d * x;
            const float y = u >= 0.0f ? 1.0f - std::exp (-u) : std::exp (0.7f * u) - 1.0f;
            return y / normaliserOf (amount).tube;
        }
        else if constexpr (type == fxFold)
        {
            // Triangle fold with period 4: identity on -1..1, mirrored beyond.
            float r = std::fmod ((6.0f * amount + 1.0f) * x + 1.0f, 4.0f);
            if (r < 0.0f)
                r += 4.0f;
            return r < 2.0f ? r - 1.0f : 3.0f - r;
        }
        else if constexpr (type == fxAnalog)
        {
            return analog (x, amount, noise);
        }
        else
        {
            return x;
        }
    }

    float shape (int type, float x, float amount, bool noise) noexcept
    {
        switch (type)
        {
            case fxSoft:
                return shape<fxSoft> (x, amount, noise);
            case fxHard:
                return shape<fxHard> (x, amount, noise);
            case fxTube:
                return shape<fxTube> (x, amount, noise);
            case fxFold:
                return shape<fxFold> (x, amount, noise);
            case fxAnalog:
                return shape<fxAnalog> (x, amount, noise);
            default:
                return x;
        }
    }

private:
    // Drive of Soft, Hard and Tube: 1 at amount 0, 41 at amount 1.
    static float driveOf (float amount) noexcept { return 1.0f + 40.0f * amount * amount; }

    // The output normalisers of Soft and Tube, tanh (min (d, 4)) and 1 - e^(-min (d, 3)), depend
    // on the amount only: kept and remade when the amount changes.
    const VoiceChain::ShaperNormalisers& normaliserOf (float amount) noexcept
    {
        auto& n = normalisers;
        if (amount != n.amount)
        {
            const float d = driveOf (amount);
            n.amount = amount;
            n.soft = std::tanh (std::min (d, 4.0f));
            n.tube = 1.0f - std::exp (-std::min (d, 3.0f));
        }
        return n;
    }

    // The Analog curve: a tanh biased by 0.3 so that it is asymmetric, shifted and scaled to
    // pass through 0 with a unit-range output.
    static constexpr double analogBias = 0.3;
    static inline const double tanhBias = std::tanh (analogBias);
    static inline const double analogScale = 1.0 / (1.0 - tanhBias);
    static inline const double ln2 = std::log (2.0);

    static double analogCurve (double u) noexcept { return (std::tanh (u + analogBias) - tanhBias) * analogScale; }

    // Antiderivative of analogCurve: ln cosh (u + 0.3) in a form that cannot overflow. log (1 + e)
    // instead of log1p (e): the same absolute accuracy (e <= 1, the sum is near |v|), and faster.
    // In double: the difference quotient of two nearby values cancels most of the digits.
    static double analogAntiderivative (double u) noexcept
    {
        const double v = std::abs (u + analogBias);
        const double lnCosh = std::log (1.0 + std::exp (-2.0 * v)) + v - ln2;
        return (lnCosh - tanhBias * u) * analogScale;
    }

    // Analog: drive, optional noise, then first-order antiderivative anti-aliasing
    // (the difference quotient of the antiderivative between this and the previous input).
    float analog (float x, float amount, bool noise) noexcept
    {
        const float n = nextLcg48Uniform (noiseSeed); // advances with noise on or off

        const double a = amount;
        double u = (24.0 * a * a + 1.0) * (double) x;
        if (noise)
            u += (0.0012 * a + 0.0004) * (2.0 * (double) n - 1.0);

        const double g = analogAntiderivative (u);
        double y;
        if (! hasPrev)
            y = analogCurve (u);
        else if (std::abs (u - prevInput) >= 1.0e-6)
            y = (g - prevValue) / (u - prevInput);
        else
            y = analogCurve (0.5 * (u + prevInput));

        prevInput = u;
        prevValue = g;
        hasPrev = true;
        return (float) y;
    }

    double prevInput, prevValue; // last driven input of the Analog shaper and its antiderivative
    bool hasPrev;
    std::uint64_t noiseSeed; // 48-bit generator of the Analog noise
    VoiceChain::ShaperNormalisers normalisers;
};
