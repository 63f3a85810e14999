#pragma once

#include "processor/TamblorProcessor.h"

#include <initializer_list>
#include <vector>

namespace curve_test_helpers
{
// An amp-kind curve with its values at evenly spaced times 0..1.
inline Envelope curveOf (std::initializer_list<float> values)
{
    Envelope e;
    const auto n = values.size();
    for (float v : values)
    {
        EnvelopePoint p;
        p.t = n > 1 ? (float) e.points.size() / (float) (n - 1) : 0.0f;
        p.v = v;
        e.points.push_back (p);
    }
    return e;
}

// One field of every point, e.g. pointsOf (curve, &EnvelopePoint::t).
inline std::vector<float> pointsOf (const Envelope& e, float EnvelopePoint::*field)
{
    std::vector<float> out;
    for (const auto& p : e.points)
        out.push_back (p.*field);
    return out;
}

inline std::vector<float> valuesOf (const Envelope& e)
{
    return pointsOf (e, &EnvelopePoint::v);
}

inline std::vector<float> timesOf (const Envelope& e)
{
    return pointsOf (e, &EnvelopePoint::t);
}

// Sets both type parameters exactly, the fxType -> distType link held off as a restore does.
inline void setTypes (TamblorProcessor& proc, float dist, float fx)
{
    proc.restoring = true;
    proc.setParameterValue ("distType", dist);
    proc.setParameterValue ("fxType", fx);
    proc.restoring = false;
}
} // namespace curve_test_helpers
