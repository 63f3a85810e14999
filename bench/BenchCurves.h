#pragma once

#include "synth/Envelope.h"

#include <random>

// A falling pitch curve over the whole note: 3 points like the default, or 150 like an analysed
// kick; with pitch false an amp curve instead. Shared by the benchmarks.
inline Envelope benchCurve (int numPoints, bool pitch)
{
    Envelope e;
    e.kind = pitch ? EnvelopeKind::pitch : EnvelopeKind::amp;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> bend (-0.6f, 0.6f);
    for (int i = 0; i < numPoints; ++i)
    {
        const float x = (float) i / (float) (numPoints - 1);
        EnvelopePoint p;
        p.t = x;
        p.v = pitch ? 40.0f + 1200.0f * (1.0f - x) * (1.0f - x) : 1.0f - x * x;
        p.c = bend (rng);
        e.points.push_back (p);
    }
    return e;
}
