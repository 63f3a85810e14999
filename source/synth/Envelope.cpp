/*
 * Evaluates and edits breakpoint curves, turns locked points into phase corrections, and converts
 * curves to and from a ValueTree. Reads and splits go through EnvelopeSegment in the interpolation
 * domain, so a pitch result needs a final exp to become Hz. Ascending point times are assumed, not
 * checked: after moving points, sortPoints has to run before a read, a split or a lock
 * computation. Lock corrections rest on countCycles, and lockPoint repeats the walk of
 * computePhaseLocks to find its own entry.
 */
#include "synth/Envelope.h"

#include "synth/EnvelopeCursor.h"
#include "synth/EnvelopeSegment.h"

#include <algorithm>
#include <cmath>

float shapeCurve (float x, float k) noexcept
{
    // Close to k = 0 the quotient below loses its precision and ends at 0 / 0; its limit there is
    // x.
    if (std::abs (k) < 1.0e-4f)
        return x;
    // For x = 0.5, k = 2 gives 1.718 / 6.389 = 0.27 and k = -2 gives 0.73; x = 0 and x = 1 map to
    // themselves.
    return (std::exp (x * k) - 1.0f) / (std::exp (k) - 1.0f);
}

//==============================================================================
float Envelope::segmentValue (size_t i, float t) const noexcept
{
    return EnvelopeSegment::make (kind, points[i], points[i + 1]).at (t);
}

float Envelope::valueAt (float t) const noexcept
{
    if (points.empty())
        return kind == EnvelopeKind::pitch ? 50.0f : 0.0f;
    if (t <= points.front().t)
        return points.front().v;
    if (t >= points.back().t)
        return points.back().v;

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        // The first segment that reaches t wins, so at a jump (two inner points at one time) the
        // earlier point's value is read, and the later one's just after it.
        if (t <= points[i + 1].t)
        {
            const float y = segmentValue (i, t);
            return kind == EnvelopeKind::pitch ? std::exp (y) : y;
        }
    }

    // Only a NaN time gets here: no segment holds it.
    return points.back().v;
}

float Envelope::curveThrough (size_t i, float target) const noexcept
{
    const float y0 = EnvelopeSegment::toDomain (kind, points[i].v);
    const float y1 = EnvelopeSegment::toDomain (kind, points[i + 1].v);
    // A flat segment has the same midpoint at any bend, and the division below needs a real
    // difference.
    if (std::abs (y1 - y0) < 1.0e-6f)
        return 0.0f;

    const float r = juce::jlimit (0.02f, 0.98f, (target - y0) / (y1 - y0));

    // shapeCurve (0.5, k) falls as k rises: bisect for the k that puts the midpoint at r.
    float lo = -6.0f, hi = 6.0f;
    for (int round = 0; round < 40; ++round)
    {
        const float mid = 0.5f * (lo + hi);
        // The first mid is 0, where the quotient would be 0 / 0, so the guard is needed on every
        // call that gets this far.
        const float m = std::abs (mid) < 1.0e-4f ? 0.5f : (std::exp (mid * 0.5f) - 1.0f) / (std::exp (mid) - 1.0f);
        if (m > r)
            lo = mid;
        else
            hi = mid;
    }

    float k = 0.5f * (lo + hi);
    // The sign of c depends on direction: r = 0.25 gives k = 2 ln 3 = 2.197, so c is 0.37 on a
    // falling segment and -0.37 on a rising one.
    if (y1 > y0)
        k = -k;
    return juce::jlimit (-1.0f, 1.0f, k / 6.0f);
}

int Envelope::insertPoint (float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);

    EnvelopePoint p;
    p.t = t;

    if (points.empty())
    {
        p.v = kind == EnvelopeKind::pitch ? 50.0f : 0.0f;
        points.push_back (p);
        return 0;
    }

    // At or beyond the ends the curve holds its end value, so the new point repeats that value. At
    // the last point's exact time it goes after that point, at the first point's before it.
    if (points.size() < 2 || t <= points.front().t || t >= points.back().t)
    {
        p.v = valueAt (t);
        if (t >= points.back().t)
        {
            points.push_back (p);
            return (int) points.size() - 1;
        }
        points.insert (points.begin(), p);
        return 0;
    }

    size_t i = 0;
    while (i + 2 < points.size() && ! (t <= points[i + 1].t))
        ++i;

    // These reads must come before the edits below, which clear the bend and shift the indices.
    // Splitting 0.2..0.6 at 0.4 samples the old shape at 0.3 and 0.5, the middles of the coming
    // halves, in the domain curveThrough expects.
    const float oldBend = points[i].c;
    const float m1 = segmentValue (i, 0.5f * (points[i].t + t));
    const float m2 = segmentValue (i, 0.5f * (t + points[i + 1].t));
    const float y = segmentValue (i, t);
    p.v = kind == EnvelopeKind::pitch ? std::exp (y) : y;

    points[i].c = 0.0f;
    points.insert (points.begin() + (std::ptrdiff_t) i + 1, p);

    // The halves of a straight segment are already on its line. For a bent one, points i, i + 1
    // and i + 2 now bound the two halves, each refitted through its sampled middle.
    if (std::abs (oldBend) >= 1.0e-4f)
    {
        points[i].c = curveThrough (i, m1);
        points[i + 1].c = curveThrough (i + 1, m2);
    }

    return (int) i + 1;
}

void Envelope::sortPoints()
{
    // Stable: points at the same time keep their order and their own attributes.
    std::stable_sort (points.begin(), points.end(), [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });
}

double Envelope::countCycles (float from, float to, float lengthSeconds, float addHz, double sampleRate) const noexcept
{
    const double n = (double) lengthSeconds * sampleRate;
    // Rounding both ends up makes the span half-open, so neighbouring spans share no sample:
    // 0.25..0.5 of a 0.5 s note at 44100 Hz visits samples 5513 to 11024.
    const double first = std::ceil ((double) from * n);
    const double end = std::ceil ((double) to * n);
    // The negated comparisons also catch NaN, and a zero length ends here because first equals
    // end.
    if (! std::isfinite (first) || ! std::isfinite (end) || ! (first < end) || ! (sampleRate > 0.0))
        return 0.0;

    // The oscillator's own sample-by-sample walk, so the count matches what it plays.
    EnvelopeCursor cursor (*this);
    double cycles = 0.0;
    for (auto s = (long long) first, e = (long long) end; s < e; ++s)
    {
        const double f = (double) (cursor.value ((float) ((double) s / n)) + addHz);
        cycles += std::max (f, 1.0) / sampleRate;
    }
    return cycles;
}

void Envelope::computePhaseLocks (float lengthSeconds, double sampleRate, std::vector<PhaseLockSegment>& out,
                                  std::vector<float>* naturalPhases) const
{
    out.clear();
    if (naturalPhases != nullptr)
        naturalPhases->clear();

    float prev = 0.0f;
    double carry = 0.0; // cycles at prev, after the corrections so far

    for (const auto& p : points)
    {
        // A lock at time 0, or at the same time as the lock before it, has no span in which to
        // correct the phase and is passed over.
        if (! p.lock || ! (prev < p.t))
            continue;

        const double cycles = countCycles (prev, p.t, lengthSeconds, 0.0f, sampleRate) + carry;
        const double natural = cycles - std::floor (cycles);
        if (naturalPhases != nullptr)
            naturalPhases->push_back ((float) natural);

        // The shorter way round: a correction of -0.5..0.5 cycles.
        double d = (double) p.lockPhase - natural;
        // With natural 0.8 and a wanted phase of 0.1, d goes from -0.7 to 0.3: running 0.3 cycles
        // ahead replaces falling 0.7 behind.
        d -= std::round (d);

        // The minimum of 0.1 ms keeps the division finite when the note length is 0. The
        // correction is spread evenly, so 0.3 cycles over 0.1 s becomes an offset of 3 Hz.
        const double seconds = std::max ((double) (p.t - prev) * (double) lengthSeconds, 1.0e-4);
        out.push_back ({ prev, p.t, (float) (d / seconds) });

        prev = p.t;
        // The next span starts from the corrected phase, which is lockPhase plus whole cycles;
        // without this, later locks would be corrected from the wrong start.
        carry = cycles + d;
    }
}

void Envelope::lockPoint (int index, float lengthSeconds, double sampleRate)
{
    if (index < 0 || index >= (int) points.size())
        return;

    // The point must be locked before the computation, or it would get no entry. The 0 does not
    // affect its own natural phase, which is taken before its correction, and it stays if the walk
    // passes the point over.
    auto& target = points[(size_t) index];
    target.lock = true;
    target.lockPhase = 0.0f;

    std::vector<PhaseLockSegment> segments;
    std::vector<float> naturals;
    computePhaseLocks (lengthSeconds, sampleRate, segments, &naturals);

    // Walk the locks as computePhaseLocks does to find which natural phase is this point's.
    float prev = 0.0f;
    size_t count = 0;
    for (size_t j = 0; j < points.size(); ++j)
    {
        const auto& p = points[j];
        // This test must match the one in computePhaseLocks, or count would pick another point's
        // phase.
        if (! p.lock || ! (prev < p.t))
            continue;

        if (j == (size_t) index)
        {
            if (count < naturals.size())
                target.lockPhase = naturals[count];
            return;
        }

        prev = p.t;
        ++count;
    }
}

void Envelope::scalePeakTo (float peak)
{
    if (points.empty())
        return;

    // Starting at 0 leaves negative values out of the peak.
    float m = 0.0f;
    for (const auto& p : points)
        m = std::max (m, p.v);

    // Values 0.2 and 0.5 with peak 1 become 0.4 and 1. The clamp suits curves of 0..1 values; Hz
    // values would be cut to at most 1.
    for (auto& p : points)
        p.v = juce::jlimit (0.0f, 1.0f, m < 1.0e-4f ? peak : peak * p.v / m);
}

//==============================================================================
namespace
{
struct CurveIds
{
    // These names are the stored format: after renaming one, existing data would read as 0 or
    // false, the defaults used for absent properties.
    juce::Identifier kind { "kind" }, pt { "pt" }, t { "t" }, v { "v" }, c { "c" }, lock { "lock" },
        lp { "lp" }, kf { "kf" };
};

const CurveIds& curveIds()
{
    // Created on first use and then shared, so the identifiers are not looked up again for each
    // point.
    static const CurveIds ids;
    return ids;
}

// Bounds beyond which a stored number cannot come from a real curve (normalised times stay
// within tens, values within audio frequencies, bends within -1..1); such a curve is not read.
// They keep every segment's maths finite in f32 and the cycle counts of phase locks short.
constexpr double maxAbsTime = 1.0e3;
constexpr double maxAbsValue = 1.0e7;
constexpr double maxAbsBend = 10.0;
constexpr double maxAbsPhase = 1.0e6;

bool readNumber (const juce::ValueTree& tree, const juce::Identifier& id, double limit, float& out)
{
    // An absent property counts as 0 and passes; toValueTree relies on this when it omits lp. On
    // failure out is left unchanged.
    const double d = (double) tree.getProperty (id, 0.0);
    if (! std::isfinite (d) || std::abs (d) > limit)
        return false;
    out = (float) d;
    return true;
}
} // namespace

juce::ValueTree Envelope::toValueTree (const juce::Identifier& type) const
{
    const auto& ids = curveIds();
    juce::ValueTree tree (type);
    tree.setProperty (ids.kind, kind == EnvelopeKind::pitch ? "pitch" : "amp", nullptr);

    for (const auto& p : points)
    {
        juce::ValueTree pt (ids.pt);
        pt.setProperty (ids.t, (double) p.t, nullptr);
        pt.setProperty (ids.v, (double) p.v, nullptr);
        pt.setProperty (ids.c, (double) p.c, nullptr);
        // The phase is stored for locked points alone, so an unlocked point comes back with
        // lockPhase 0.
        if (p.lock)
        {
            pt.setProperty (ids.lock, true, nullptr);
            pt.setProperty (ids.lp, (double) p.lockPhase, nullptr);
        }
        if (p.keyFrom)
            pt.setProperty (ids.kf, true, nullptr);
        tree.appendChild (pt, nullptr);
    }
    return tree;
}

Envelope Envelope::fromValueTree (const juce::ValueTree& tree, const Envelope& fallback)
{
    if (! tree.isValid() || tree.getNumChildren() <= 1)
        return fallback;

    const auto& ids = curveIds();
    Envelope e;
    e.kind = fallback.kind;
    e.points.reserve ((size_t) tree.getNumChildren());

    for (const auto& child : tree)
    {
        EnvelopePoint p;
        // One bad number rejects the whole curve, since dropping a single point would change its
        // shape unnoticed.
        if (! readNumber (child, ids.t, maxAbsTime, p.t) || ! readNumber (child, ids.v, maxAbsValue, p.v)
            || ! readNumber (child, ids.c, maxAbsBend, p.c) || ! readNumber (child, ids.lp, maxAbsPhase, p.lockPhase))
            return fallback;

        p.lock = (bool) child.getProperty (ids.lock, false);
        p.keyFrom = (bool) child.getProperty (ids.kf, false);
        e.points.push_back (p);
    }

    // Stored points may be out of order, while the segment search and the lock walk need ascending
    // times.
    e.sortPoints();
    return e;
}

//==============================================================================
namespace
{
struct DefaultPoint
{
    float t, v, c;
};

// N is deduced from the braced list. The points are not sorted here, so the lists below must be
// written in ascending time.
template <size_t N>
Envelope makeEnvelope (EnvelopeKind kind, const DefaultPoint (&pts)[N])
{
    Envelope e;
    e.kind = kind;
    for (const auto& d : pts)
    {
        EnvelopePoint p;
        p.t = d.t;
        p.v = d.v;
        p.c = d.c;
        e.points.push_back (p);
    }
    return e;
}
} // namespace

Envelope makeDefaultPitchEnvelope()
{
    return makeEnvelope (EnvelopeKind::pitch, { { 0.0f, 1200.0f, -0.55f }, { 0.06f, 140.0f, -0.35f }, { 0.22f, 50.0f, 0.0f } });
}

Envelope makeDefaultAmpEnvelope()
{
    return makeEnvelope (EnvelopeKind::amp, { { 0.0f, 0.85f, 0.0f }, { 0.55f, 0.72f, 0.55f }, { 1.0f, 0.0f, 0.0f } });
}

Envelope makeDefaultClickAmpEnvelope()
{
    // Reaches 0 at 8 % of the note and stays silent to the end.
    return makeEnvelope (EnvelopeKind::amp, { { 0.0f, 1.0f, 0.6f }, { 0.08f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
}

Envelope makeFlatEnvelope (float value)
{
    // Two points, not one: fromValueTree would answer a single stored point with its fallback.
    return makeEnvelope (EnvelopeKind::amp, { { 0.0f, value, 0.0f }, { 1.0f, value, 0.0f } });
}
