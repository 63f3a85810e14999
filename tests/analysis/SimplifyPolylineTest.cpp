#include "analysis/SimplifyPolyline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Points = std::vector<std::pair<float, float>>;
}

TEST (SimplifyPolyline, ShortInputsComeBackUnchanged)
{
    const Points none, one { { 0.5f, 2.0f } }, two { { 0.0f, 1.0f }, { 1.0f, 5.0f } };
    EXPECT_EQ (simplifyPolyline (none, 0.01f, 10), none);
    EXPECT_EQ (simplifyPolyline (one, 0.01f, 10), one);
    EXPECT_EQ (simplifyPolyline (two, 0.01f, 0), two);
}

TEST (SimplifyPolyline, StraightLineKeepsItsEnds)
{
    Points line;
    for (int i = 0; i <= 50; ++i)
        line.emplace_back ((float) i / 50.0f, 3.0f - 2.0f * (float) i / 50.0f);

    const Points expected { line.front(), line.back() };
    EXPECT_EQ (simplifyPolyline (line, 1.0e-4f, 48), expected);
}

TEST (SimplifyPolyline, KeepsCornersBeyondTheToleranceInOrder)
{
    const Points corner { { 0.0f, 0.0f }, { 0.25f, 0.0f }, { 0.5f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 2.0f } };
    const Points expected { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 1.0f, 2.0f } };
    EXPECT_EQ (simplifyPolyline (corner, 0.01f, 10), expected);
}

// Points (1, 1) and (2, 1) lie equally far from the chord; the earlier one is taken, after which
// the later is within tolerance of the new chord (1 / sqrt 5).
TEST (SimplifyPolyline, EarlierPointWinsATie)
{
    const Points plateau { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 2.0f, 1.0f }, { 3.0f, 0.0f } };
    const Points expected { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 3.0f, 0.0f } };
    EXPECT_EQ (simplifyPolyline (plateau, 0.5f, 10), expected);
}

// The ends meet: distances are measured to the first point.
TEST (SimplifyPolyline, ClosedLoopMeasuresFromTheFirstPoint)
{
    const Points loop { { 0.0f, 0.0f }, { 0.3f, 0.8f }, { 1.0f, 3.0f }, { 0.0f, 0.0f } };
    const Points expected { { 0.0f, 0.0f }, { 1.0f, 3.0f }, { 0.0f, 0.0f } };
    EXPECT_EQ (simplifyPolyline (loop, 0.5f, 10), expected);
}

TEST (SimplifyPolyline, WidensTheToleranceUntilThePointBudgetHolds)
{
    // Teeth of height 1, 0.2 and 0.04: tolerance 0.01 keeps them all; 0.01 * 1.6^3 = 0.041 is the
    // first that drops the smallest.
    Points teeth;
    const float heights[] { 1.0f, 0.2f, 0.04f };
    for (int i = 0; i < 3; ++i)
    {
        teeth.emplace_back ((float) (2 * i), 0.0f);
        teeth.emplace_back ((float) (2 * i + 1), heights[i]);
    }
    teeth.emplace_back (6.0f, 0.0f);

    EXPECT_EQ (simplifyPolyline (teeth, 0.01f, 7), teeth);

    const Points expected { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 2.0f, 0.0f }, { 3.0f, 0.2f }, { 4.0f, 0.0f }, { 6.0f, 0.0f } };
    EXPECT_EQ (simplifyPolyline (teeth, 0.01f, 6), expected);
}

// (2, 6) lies 2 / sqrt 104 = 0.196 from the chord (1, 10)-(3, 0). Starting at 0.0015 only the
// twelfth tolerance (0.0015 * 1.6^11 = 0.264) drops it; starting at 0.001 none does.
TEST (SimplifyPolyline, TwelfthAttemptCountsAndThenOnlyTheEndsRemain)
{
    const Points points { { 0.0f, 0.0f }, { 1.0f, 10.0f }, { 2.0f, 6.0f }, { 3.0f, 0.0f } };
    const Points lastAttempt { points[0], points[1], points[3] };
    const Points ends { points.front(), points.back() };

    EXPECT_EQ (simplifyPolyline (points, 0.0015f, 3), lastAttempt);
    EXPECT_EQ (simplifyPolyline (points, 0.001f, 3), ends);
    EXPECT_EQ (simplifyPolyline (points, 0.01f, 1), ends); // a budget below two is never met
}
