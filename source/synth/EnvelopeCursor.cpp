#include "synth/EnvelopeCursor.h"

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
