#include "analysis/PitchRefinement.h"

#include "synth/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void countCyclesBetweenPoints (const Envelope& pitch, float lengthSeconds, double sampleRate,
    const std::vector<char>& wanted, std::vector<double>& counts)
{
    // The same sample walk and summation order as Envelope::countCycles, so each count is
    // exactly the one it returns; the cursor only saves finding the segment anew per pair.
    const auto& points = pitch.points;
    const double n = (double) lengthSeconds * sampleRate;
    EnvelopeCursor cursor (pitch);

    for (size_t i = 1; i < points.size(); ++i)
    {
        if (wanted[i] == 0)
            continue;

        const double first = std::ceil ((double) points[i - 1].t * n);
        const double end = std::ceil ((double) points[i].t * n);
        double cycles = 0.0;

        if (std::isfinite (first) && std::isfinite (end) && first < end && sampleRate > 0.0)
        {
            for (auto s = (long long) first, e = (long long) end; s < e; ++s)
            {
                const double f = (double) cursor.value ((float) ((double) s / n));
                cycles += std::max (f, 1.0) / sampleRate;
            }
        }

        counts[i] = cycles;
    }
}

namespace
{
constexpr int maxPasses = 200;
constexpr double tolerance = 0.03;

// The points whose values the count from point i-1 to point i can read: a sample exactly at
// t(i-1) is read from the segment that ends there (the first with that time), one exactly at
// the curve's last time from the last point. Point times never change during the refinement.
struct Reach
{
    size_t from, to;
};

std::vector<Reach> findReaches (const std::vector<EnvelopePoint>& points)
{
    std::vector<Reach> reaches (points.size(), Reach { 0, 0 });
    const bool sorted = std::is_sorted (points.begin(), points.end(),
        [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });

    for (size_t i = 1; i < points.size(); ++i)
    {
        if (! sorted)
        {
            reaches[i] = { 0, points.size() - 1 }; // any point may be read
            continue;
        }

        size_t k = i - 1;
        while (k > 0 && points[k - 1].t == points[i - 1].t)
            --k;
        reaches[i].from = k > 0 ? k - 1 : 0;
        reaches[i].to = points[i].t == points.back().t ? points.size() - 1 : i;
    }

    return reaches;
}

void printCounts (const std::vector<EnvelopePoint>& points, const std::vector<double>& counts)
{
    std::fprintf (stderr, "ruwe cycli (Hz / telling tussen middens):");
    for (size_t i = 2; i < std::min (points.size(), (size_t) 30); ++i)
        std::fprintf (stderr, " %.0f/%.3f", (double) points[i].v, counts[i]);
    std::fprintf (stderr, "\n");
}
} // namespace

PitchRefinementOutcome refineLockedPitch (Envelope& pitch, float lengthSeconds, double sampleRate,
    bool printRawCounts)
{
    auto& points = pitch.points;
    const size_t numPoints = points.size();
    const auto reaches = findReaches (points);

    std::vector<char> steered (numPoints, 0);
    // A locked point after an unlocked one (a step where the pitch jumps) starts a chain of its
    // own, as the first cycle does: the stretch before it need not hold one cycle.
    for (size_t i = 2; i < numPoints; ++i)
        steered[i] = points[i].lock && points[i - 1].lock ? 1 : 0;

    // A count is taken again only when a value it reads has changed since it was last taken.
    std::vector<char> changed (numPoints, 1), wanted (numPoints, 0);
    std::vector<double> counts (numPoints, 0.0);
    std::vector<float> values (numPoints), bestValues;

    PitchRefinementOutcome outcome;

    for (int pass = 0; pass < maxPasses; ++pass)
    {
        const bool printing = pass == 0 && printRawCounts;
        for (size_t i = 1; i < numPoints; ++i)
        {
            const bool stale = std::any_of (changed.begin() + (std::ptrdiff_t) reaches[i].from,
                changed.begin() + (std::ptrdiff_t) reaches[i].to + 1, [] (char c) { return c != 0; });
            wanted[i] = ((steered[i] != 0 || (printing && i < 30)) && stale) ? 1 : 0;
        }
        countCyclesBetweenPoints (pitch, lengthSeconds, sampleRate, wanted, counts);

        if (printing)
            printCounts (points, counts);

        double deviation = 0.0;
        for (size_t i = 2; i < numPoints; ++i)
            if (steered[i] != 0)
                deviation = std::max (deviation, std::abs (counts[i] - 1.0));

        outcome.passes = pass + 1;
        if (deviation < outcome.deviation)
        {
            outcome.deviation = deviation;
            bestValues.resize (numPoints);
            for (size_t i = 0; i < numPoints; ++i)
                bestValues[i] = points[i].v;
        }
        if (deviation < tolerance)
            break;

        // Too many cycles lowers the pitch, too few raises it; the next pair's count is averaged
        // in (geometrically) so that neighbours do not fight. All values move at once.
        for (size_t i = 0; i < numPoints; ++i)
        {
            values[i] = points[i].v;
            if (steered[i] == 0)
                continue;

            double z = 1.0 / std::clamp (counts[i], 0.25, 4.0);
            if (i + 1 < numPoints && points[i + 1].lock)
                z = std::sqrt (z / std::clamp (counts[i + 1], 0.25, 4.0));
            values[i] = (float) std::clamp ((double) points[i].v * std::sqrt (z), 20.0, 4000.0);
        }

        for (size_t i = 0; i < numPoints; ++i)
        {
            changed[i] = values[i] != points[i].v ? 1 : 0;
            points[i].v = values[i];
        }
    }

    for (size_t i = 0; i < bestValues.size(); ++i)
        points[i].v = bestValues[i];

    return outcome;
}
