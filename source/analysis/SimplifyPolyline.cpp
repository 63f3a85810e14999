#include "analysis/SimplifyPolyline.h"

#include <cmath>

namespace
{
using Point = std::pair<float, float>;

double distanceToChord (const Point& p, const Point& a, const Point& b)
{
    const double dx = (double) b.first - a.first;
    const double dy = (double) b.second - a.second;
    const double px = (double) p.first - a.first;
    const double py = (double) p.second - a.second;
    const double chord = std::sqrt (dx * dx + dy * dy);

    if (chord < 1e-9)
        return std::sqrt (px * px + py * py);

    return std::abs (dy * px - dx * py) / chord;
}

// Marks the points that survive one tolerance. The spans wait on an explicit stack rather than
// in recursion, so a long, curved input cannot exhaust the call stack; the set of marks does
// not depend on the order in which spans are handled.
int markPoints (const std::vector<Point>& points, float tolerance, std::vector<char>& marks,
    std::vector<std::pair<size_t, size_t>>& spans)
{
    marks.assign (points.size(), 0);
    marks.front() = marks.back() = 1;
    int count = 2;

    spans.clear();
    spans.emplace_back (0, points.size() - 1);

    while (! spans.empty())
    {
        const auto [first, last] = spans.back();
        spans.pop_back();

        double farthest = -1.0;
        size_t index = first;

        for (size_t i = first + 1; i < last; ++i)
        {
            const double d = distanceToChord (points[i], points[first], points[last]);
            if (d > farthest) // the earlier point wins a tie
            {
                farthest = d;
                index = i;
            }
        }

        if (index != first && farthest > tolerance)
        {
            marks[index] = 1;
            ++count;
            spans.emplace_back (index, last);
            spans.emplace_back (first, index);
        }
    }

    return count;
}
} // namespace

std::vector<std::pair<float, float>> simplifyPolyline (const std::vector<std::pair<float, float>>& points,
    float tolerance, int maxPoints)
{
    if (points.size() <= 2)
        return points;

    std::vector<char> marks;
    std::vector<std::pair<size_t, size_t>> spans;
    float tol = tolerance;

    for (int attempt = 0; attempt < 12; ++attempt, tol *= 1.6f)
    {
        if (markPoints (points, tol, marks, spans) > maxPoints)
            continue;

        std::vector<Point> kept;
        for (size_t i = 0; i < points.size(); ++i)
            if (marks[i] != 0)
                kept.push_back (points[i]);
        return kept;
    }

    return { points.front(), points.back() };
}
