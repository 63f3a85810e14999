#pragma once

#include <cstdint>

// The 48-bit linear congruential generator of the noise sources (the drand48 constants):
// state = (state * 25214903917 + 11) mod 2^48. Real-time safe.
inline std::uint64_t nextLcg48 (std::uint64_t& state) noexcept
{
    state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
    return state;
}

// The next value 0..0.9999999 from the generator's top 32 bits.
inline float nextLcg48Uniform (std::uint64_t& state) noexcept
{
    const float u = (float) (nextLcg48 (state) >> 16) * 0x1p-32f;
    return u < 0.9999999f ? u : 0.9999999f;
}
