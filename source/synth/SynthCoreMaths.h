#pragma once

#include <cmath>

// Small helpers shared by the synthesiser core's own files.
namespace synth_core
{
constexpr double pi = 3.14159265358979323846;
constexpr float piF = 3.14159265358979323846f;
constexpr double twoPi = 2.0 * pi;

// Linear gain of a level in dB; -100 dB and below (and NaN) are silence.
inline float gainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// Raised cosine 0.5 - 0.5 cos (pi x) for x in 0..1, exactly 0 and 1 at and beyond the ends.
inline double riseCos (double x) noexcept
{
    if (! (x > 0.0))
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return 0.5 - 0.5 * std::cos (pi * x);
}
} // namespace synth_core
