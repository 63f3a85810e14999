#pragma once

#include "synth/Envelope.h"

#include <cmath>

// The constants of one curve segment, taken once so that evaluating it costs one exp (two on a
// pitch curve). Envelope::segmentValue and EnvelopeCursor both evaluate through this, which is
// what keeps the cursor bit-identical to Envelope::valueAt.
struct EnvelopeSegment
{
    float t0 = 0.0f;         // time of the segment's first point
    float span = 1.0f;       // max(t1 - t0, 1e-6)
    float y0 = 0.0f;         // values in the interpolation domain (ln Hz for pitch)
    float dy = 0.0f;         // y1 - y0
    float k = 0.0f;          // 6 c, negated on a rising segment
    float expKMinus1 = 0.0f; // e^k - 1, the bend law's denominator
    bool straight = true;    // |k| < 1e-4

    static float toDomain (EnvelopeKind kind, float v) noexcept
    {
        return kind == EnvelopeKind::pitch ? std::log (v > 1.0f ? v : 1.0f) : v;
    }

    static EnvelopeSegment make (EnvelopeKind kind, const EnvelopePoint& p0, const EnvelopePoint& p1) noexcept
    {
        EnvelopeSegment s;
        const float y1 = toDomain (kind, p1.v);
        const float d = p1.t - p0.t;
        s.t0 = p0.t;
        s.span = d > 1.0e-6f ? d : 1.0e-6f;
        s.y0 = toDomain (kind, p0.v);
        s.dy = y1 - s.y0;
        s.k = 6.0f * p0.c;
        if (y1 > s.y0)
            s.k = -s.k;
        s.straight = std::abs (s.k) < 1.0e-4f;
        s.expKMinus1 = s.straight ? 0.0f : std::exp (s.k) - 1.0f;
        return s;
    }

    // In the interpolation domain. Real-time safe.
    float at (float t) const noexcept
    {
        const float u = position (t);
        return fromShaped (straight ? u : bent (std::exp (u * k)));
    }

    // The steps of at (t), for loops that take them one at a time: the bend law from exp (u k)
    // and the value from the shaped position.
    float bent (float expUK) const noexcept { return (expUK - 1.0f) / expKMinus1; }
    float fromShaped (float shaped) const noexcept { return y0 + dy * shaped; }

    // Where t lies in the segment, clamped to 0..1; NaN stays NaN.
    float position (float t) const noexcept
    {
        const float u = (t - t0) / span;
        const float above = u < 0.0f ? 0.0f : u;
        return above > 1.0f ? 1.0f : above;
    }
};
