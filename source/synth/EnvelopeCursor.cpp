#include "synth/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

void EnvelopeCursor::reset (const Envelope& envelope) noexcept
{
    points = envelope.points.data();
    numPoints = envelope.points.size();
    isPitch = envelope.kind == EnvelopeKind::pitch;
    emptyValue = isPitch ? 50.0f : 0.0f;

    if (numPoints > 0)
    {
        firstTime = points[0].t;
        firstValue = points[0].v;
        lastTime = points[numPoints - 1].t;
        lastValue = points[numPoints - 1].v;
    }

    // Nothing remembered: the next read searches from the first segment.
    segmentIndex = 0;
    previousTime = -std::numeric_limits<float>::infinity();
    segmentEnd = -std::numeric_limits<float>::infinity();
}

bool EnvelopeCursor::seek (float t) noexcept
{
    // Going forward keeps the invariant, so the search may start at the remembered segment.
    size_t i = t >= previousTime ? segmentIndex : 0;

    while (i + 1 < numPoints && ! (t <= points[i + 1].t))
        ++i;

    if (i + 1 >= numPoints)
        return false;

    segmentIndex = i;
    segmentEnd = points[i + 1].t;
    segment = EnvelopeSegment::make (isPitch ? EnvelopeKind::pitch : EnvelopeKind::amp, points[i], points[i + 1]);
    return true;
}

void EnvelopeCursor::values (const float* t, float* out, int n) noexcept
{
    // Times that never fall (and hold no NaN) let each run's end be found by bisection.
    int falls = 0;
    for (int j = 1; j < n; ++j)
        falls |= ! (t[j] >= t[j - 1]);
    read (t, out, n, falls == 0);
}

void EnvelopeCursor::read (const float* t, float* out, int n, bool rising) noexcept
{
    int j = 0;
    while (j < n)
    {
        const float first = t[j];
        if (numPoints > 0 && first > firstTime && first >= lastTime)
        {
            // Past the last point: its value, for as long as the times stay there.
            int end = n;
            if (! rising)
            {
                end = j + 1;
                while (end < n && t[end] > firstTime && t[end] >= lastTime)
                    ++end;
            }
            std::fill (out + j, out + end, lastValue);
            j = end;
            continue;
        }
        if (numPoints == 0 || first <= firstTime || ! (first < lastTime) || (! (first >= previousTime && first <= segmentEnd) && ! seek (first)))
        {
            out[j] = value (first);
            ++j;
            continue;
        }

        // The times that value () would read in this segment without searching: each at or
        // after the one before, up to the segment's end and short of the last point.
        const float endTime = segmentEnd, stopTime = lastTime;
        int end = j + 1;
        if (rising)
        {
            end = (int) (std::partition_point (t + end, t + n, [endTime, stopTime] (float x)
                             { return x <= endTime && x < stopTime; }) -
                         t);
        }
        else
        {
            while (end < n && t[end] >= t[end - 1] && t[end] <= endTime && t[end] < stopTime)
                ++end;
        }
        previousTime = t[end - 1];

        // The steps of EnvelopeSegment::at, each in a loop of its own so that all but the exp
        // vectorise.
        const EnvelopeSegment s = segment;
        for (int k = j; k < end; ++k)
            out[k] = s.position (t[k]);
        if (s.straight)
        {
            for (int k = j; k < end; ++k)
                out[k] = s.fromShaped (out[k]);
        }
        else
        {
            for (int k = j; k < end; ++k)
                out[k] = std::exp (out[k] * s.k);
            for (int k = j; k < end; ++k)
                out[k] = s.fromShaped (s.bent (out[k]));
        }
        if (isPitch)
            for (int k = j; k < end; ++k)
                out[k] = std::exp (out[k]);
        j = end;
    }
}
