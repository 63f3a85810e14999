#pragma once

#include <utility>
#include <vector>

// Ramer-Douglas-Peucker with a point budget: keeps the points that lie farther than `tolerance`
// from the chord of their span, first and last always. While more than maxPoints survive, the
// tolerance grows by 1.6 and the simplification starts again; after 12 attempts only the two
// end points are left. Two points or fewer come back unchanged. Message thread.
std::vector<std::pair<float, float>> simplifyPolyline (const std::vector<std::pair<float, float>>& points,
    float tolerance, int maxPoints);
