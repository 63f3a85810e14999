#pragma once

#include "synth/Envelope.h"
#include "synth/EnvelopeSegment.h"

#include <cstddef>

// Sequential reader of one Envelope. value (t) returns exactly what envelope.valueAt (t)
// returns, bit for bit, but remembers the segment it is in and that segment's constants, so a
// read at the same or a later time than the previous one costs O(1) (one exp, two on a pitch
// curve). A read at an earlier time searches again from the start and stays correct.
//
//     EnvelopeCursor pitch (set.pitch);        // or cursor.reset (set.pitch)
//     for (int i = 0; i < n; ++i)
//         out[i] = pitch.value (t0 + (float) i * dt);
//
// The cursor points into the envelope: the envelope must outlive it and keep its points
// unchanged while it is bound; after editing the curve, or when a new set is published, call
// reset. A default-constructed cursor reads as an empty amp curve (0).
// Real-time safe: no allocation, no locks; the cursor itself is small and trivially copyable.
class EnvelopeCursor
{
public:
    EnvelopeCursor() noexcept = default;
    explicit EnvelopeCursor (const Envelope& envelope) noexcept { reset (envelope); }

    // Binds to envelope and forgets the remembered segment.
    void reset (const Envelope& envelope) noexcept;

    // The curve's value at t, as Envelope::valueAt. Fastest for non-decreasing t.
    float value (float t) noexcept
    {
        if (numPoints == 0)
            return emptyValue;
        if (t <= firstTime)
            return firstValue;
        if (t >= lastTime)
            return lastValue;
        if (! (t >= previousTime && t <= segmentEnd) && ! seek (t))
            return lastValue;

        previousTime = t;
        const float y = segment.at (t);
        return isPitch ? std::exp (y) : y;
    }

    // True when value () reads the last point's value at t and at every later time.
    bool holdsFrom (float t) const noexcept { return numPoints > 0 && t > firstTime && t >= lastTime; }

    // out[i] = value (t[i]) for i = 0..n-1, read in that order, bit for bit the same. Fastest for
    // non-decreasing times: a run of them inside one segment or past the last point is evaluated
    // in a loop of its own, without the per-read checks.
    void values (const float* t, float* out, int n) noexcept;

    // values () for times the caller knows never fall and hold no NaN (a note clock), without
    // checking them. Other times still read safely, but maybe not as value () would.
    void valuesRising (const float* t, float* out, int n) noexcept { read (t, out, n, true); }

private:
    // Finds the first segment i with t <= t(i+1), as valueAt's linear search does, starting at
    // the remembered one when t has not gone back. False when there is none (t is NaN).
    bool seek (float t) noexcept;

    // values (), knowing whether the times rise.
    void read (const float* t, float* out, int n, bool rising) noexcept;

    const EnvelopePoint* points = nullptr;
    size_t numPoints = 0;
    bool isPitch = false;
    float emptyValue = 0.0f;
    float firstTime = 0.0f, firstValue = 0.0f, lastTime = 0.0f, lastValue = 0.0f;

    // Invariant: every segment before segmentIndex ends before previousTime.
    size_t segmentIndex = 0;
    float previousTime = 0.0f;
    float segmentEnd = 0.0f;
    EnvelopeSegment segment;
};
