#include "analysis/ButterworthZeroPhase.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Biquad
{
    float b0, b1, b2, a1, a2;
};

// The single-precision framework coefficient makers' formulas, evaluated in double.
Biquad makeSection (double k, double q, bool highPass)
{
    const double n = highPass ? k : 1.0 / k;
    const double nn = n * n;
    const double c = 1.0 / (1.0 + n / q + nn);
    const double sign = highPass ? -1.0 : 1.0;
    return { (float) c, (float) (sign * 2.0 * c), (float) c,
        (float) (2.0 * c * (highPass ? nn - 1.0 : 1.0 - nn)), (float) (c * (1.0 - n / q + nn)) };
}

// Transposed direct form II with a zeroed state, as the framework's IIR filter runs it.
void runSection (const Biquad& s, float* data, int numSamples)
{
    float z1 = 0.0f, z2 = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float in = data[i];
        const float out = in * s.b0 + z1;
        z1 = in * s.b1 - out * s.a1 + z2;
        z2 = in * s.b2 - out * s.a2;
        data[i] = out;
    }
}
} // namespace

void butterworthZeroPhase (float* data, int numSamples, double sampleRate, float cutoffHz, bool highPass)
{
    if (data == nullptr || numSamples <= 0)
        return;

    // At or above Nyquist the prewarped frequency turns negative and the poles leave the unit
    // circle; an undefined cut-off (or rate) leaves the signal as it is.
    const double cutoff = std::min ((double) cutoffHz, 0.49 * sampleRate);
    if (! (cutoff > 0.0) || ! std::isfinite (sampleRate))
        return;

    const double k = std::tan (3.14159265358979323846 * cutoff / sampleRate);
    const Biquad sections[] { makeSection (k, 0.5412, highPass), makeSection (k, 1.3066, highPass) };

    // Two passes, each reversing the buffer, so it ends the right way round.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& s : sections)
            runSection (s, data, numSamples);
        std::reverse (data, data + numSamples);
    }
}
