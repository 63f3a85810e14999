#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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
// The bits of a float, to tell repeats of exactly the same value (-0 and 0 differ).
inline std::uint32_t floatBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// out[i] = f (in[i]) for i = 0..n-1, where a value with the same bits as the one before takes
// that one's result again (a flat curve or one past its end costs no libm call). in may be out.
template <typename Out, typename F>
inline void mapReusingRepeats (const float* in, Out* out, int n, F&& f) noexcept
{
    std::uint32_t lastBits = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t bits = floatBits (in[i]);
        out[i] = i > 0 && bits == lastBits ? out[i - 1] : f (in[i]);
        lastBits = bits;
    }
}
} // namespace synth_core
