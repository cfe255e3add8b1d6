/*
 * Checks the PathOps curve fitter by measuring its output geometrically instead of comparing it
 * with stored curves. Tests build a polygon, fit it with fitClosed, fitOpen or fitLoop, and turn
 * the resulting nodes back into cubics through segments(). worstPointDistance() then takes the
 * farthest input point from those cubics and compares it with the tolerance. That measure runs one
 * way, from points to curve, so the circle test also samples the curve itself to catch bulges
 * between points. The last tests call isStraight and fitCubic directly.
 */
#include "pathops/CurveFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace kestrova;
using PathOps::Cubic;

namespace {

constexpr double pi = std::numbers::pi;

// The n points stop one step short of the full turn, so the first point is not repeated at the
// end; tests that need a repeated closing point add it themselves.
Polygon circle(Point c, double r, int n, double phase = 0) {
    Polygon p;
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2 * pi * k / n;
        p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return p;
}

std::vector<Cubic> segments(const SubPath& s) {
    std::vector<Cubic> out;
    const auto n = s.nodes.size();
    // A closed path has one more segment, from the last node back to the first: four nodes give
    // four segments when closed and three when open. The modulo below matters only for that
    // closing segment.
    const auto count = s.closed ? n : n - 1;
    for (qsizetype k = 0; k < count; ++k) {
        const PathNode& a = s.nodes[k];
        const PathNode& b = s.nodes[(k + 1) % n];
        out.push_back({a.p, a.o, b.i, b.p});
    }
    return out;
}

Point bezierAt(const Cubic& c, double u) {
    const double v = 1 - u;
    return c[0] * (v * v * v) + c[1] * (3 * u * v * v) + c[2] * (3 * u * u * v) +
           c[3] * (u * u * u);
}

// The fitted curve as a dense polyline.
Polygon sampled(const SubPath& s, int perSegment = 100) {
    // Both ends of each segment are sampled, so a node shared by two segments appears twice in the
    // result.
    Polygon out;
    for (const Cubic& c : segments(s))
        for (int k = 0; k <= perSegment; ++k)
            out.push_back(bezierAt(c, double(k) / perSegment));
    return out;
}

// Distance from p to the fitted curve: the nearest of 64 samples per
// segment, refined by a ternary search around it.
double distanceToCurve(Point p, const std::vector<Cubic>& cubics) {
    constexpr int n = 64;
    // Stays infinite when there are no cubics, so an empty fit fails any tolerance check instead
    // of passing as distance zero.
    double best = INFINITY;
    for (const Cubic& c : cubics) {
        // The curve lies in its control points' box: skip boxes farther than the best.
        double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
        for (Point q : c) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        // Along each axis the gap is zero when p lies between the box's sides, so a point inside
        // the box has distance 0 and its segment is never skipped. The first segment is not
        // skipped either, as best is still infinite.
        if (std::hypot(std::max({x0 - p.x, 0.0, p.x - x1}), std::max({y0 - p.y, 0.0, p.y - y1})) >
            best)
            continue;
        int nearest = 0;
        double nearestDist = INFINITY;
        for (int k = 0; k <= n; ++k) {
            const double d = distance(p, bezierAt(c, double(k) / n));
            if (d < nearestDist) {
                nearestDist = d;
                nearest = k;
            }
        }
        // The bracket reaches one sample either side of the nearest and is clamped to the curve's
        // ends: nearest 0 gives 0 to 1/64, nearest 10 gives 9/64 to 11/64.
        double lo = std::max(0.0, (nearest - 1.0) / n), hi = std::min(1.0, (nearest + 1.0) / n);
        // Each step keeps two thirds of the bracket, so 60 steps shrink a width of 1/32 to about
        // 1e-12.
        for (int it = 0; it < 60; ++it) {
            const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
            if (distance(p, bezierAt(c, a)) < distance(p, bezierAt(c, b)))
                hi = b;
            else
                lo = a;
        }
        // The plain sample stays in the minimum because the search may settle on a worse point if
        // the distance has more than one dip inside the bracket.
        best = std::min({best, nearestDist, distance(p, bezierAt(c, (lo + hi) / 2))});
    }
    return best;
}

// Largest distance from any input point to the fitted curve.
double worstPointDistance(const Polygon& points, const SubPath& s) {
    const auto cubics = segments(s);
    double worst = 0;
    for (Point p : points)
        worst = std::max(worst, distanceToCurve(p, cubics));
    return worst;
}

// Both handles must sit exactly on the anchor; a node with a single handle drawn in does not
// count.
bool isCorner(const PathNode& n) {
    return n.i == n.p && n.o == n.p;
}

// Unsigned angle from 0 to pi, whatever the vectors' lengths. A zero vector gives 0, so a handle
// lying on its anchor passes any upper limit on the angle.
double angleBetween(Point a, Point b) {
    return std::atan2(std::abs(cross(a, b)), dot(a, b));
}

} // namespace

TEST(CurveFit, SquareGivesItsFourCornersWithStraightSides) {
    const Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const auto fit = PathOps::fitClosed(square, 0.06);
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->closed);
    ASSERT_EQ(fit->nodes.size(), 4);
    for (const PathNode& n : fit->nodes) {
        EXPECT_TRUE(isCorner(n));
        EXPECT_NE(std::find(square.begin(), square.end(), n.p), square.end());
    }
}

TEST(CurveFit, RepeatedClosingPointIsIgnored) {
    const Polygon open = circle({5, 5}, 20, 40);
    Polygon repeated = open;
    repeated.push_back(open.front());
    EXPECT_EQ(PathOps::fitClosed(open, 0.06), PathOps::fitClosed(repeated, 0.06));
}

TEST(CurveFit, TooFewDistinctPointsGiveNoResult) {
    // Three points are given, but two lie only 0.002 apart and are expected to count as one,
    // leaving two. In the next case the near-duplicate is the last point, which meets the first
    // across the closing edge.
    EXPECT_FALSE(PathOps::fitClosed({{0, 0}, {0.002, 0}, {5, 5}}, 0.06));
    EXPECT_FALSE(PathOps::fitClosed({{0, 0}, {4, 0}, {0.001, 0}}, 0.06));
    EXPECT_FALSE(PathOps::fitClosed({}, 0.06));
    EXPECT_FALSE(PathOps::fitOpen({{1, 1}, {1.001, 1}}));
    EXPECT_FALSE(PathOps::fitLoop({{0, 0}, {1, 0}}, {}, 0.0036, 1, {}));
}

TEST(CurveFit, CircleFitsSmoothlyWithinToleranceWithFewSegments) {
    struct Case {
        int samples;
        double tolerance;
    };
    for (const Case c : {Case{64, 0.06}, Case{1000, 0.06}, Case{5000, 0.01}}) {
        SCOPED_TRACE(c.samples);
        const Polygon pts = circle({100, -40}, 50, c.samples);
        const auto fit = PathOps::fitClosed(pts, c.tolerance);
        ASSERT_TRUE(fit);
        EXPECT_TRUE(fit->closed);
        EXPECT_LE(fit->nodes.size(), 16);
        EXPECT_LE(worstPointDistance(pts, *fit), c.tolerance);
        // Smooth everywhere: no corner, handles on either side of a node in line.
        for (const PathNode& n : fit->nodes) {
            EXPECT_FALSE(isCorner(n));
            // Both vectors point in the direction of travel, so a smooth node gives an angle near
            // 0 and a cusp one near pi.
            EXPECT_LT(angleBetween(n.p - n.i, n.o - n.p), 0.01);
        }
        // The dense samples lie on the true circle, so the curve stays near it too.
        if (c.samples >= 1000) {
            // With 64 samples the chords' middles already lie 50 * (1 - cos(pi / 64)), about
            // 0.0602, inside the circle, more than the tolerance of 0.06. With 1000 samples that
            // falls to about 0.00025, so the true circle is a fair reference.
            for (Point q : sampled(*fit, 50))
                EXPECT_NEAR(distance(q, {100, -40}), 50, c.tolerance);
        }
    }
}

TEST(CurveFit, NoisyOutlineStaysWithinTolerance) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.03, 0.03);
    Polygon pts;
    // A rounded blob with 2,000 jittered samples.
    for (int k = 0; k < 2000; ++k) {
        const double a = 2 * pi * k / 2000;
        const double r = 40 + 8 * std::sin(3 * a);
        // Noise of up to 0.03 on each axis moves a point at most about 0.042, less than the
        // tolerance of 0.06.
        pts.push_back({r * std::cos(a) + noise(rng), r * std::sin(a) + noise(rng)});
    }
    const auto fit = PathOps::fitClosed(pts, 0.06);
    ASSERT_TRUE(fit);
    EXPECT_LE(worstPointDistance(pts, *fit), 0.06);
    EXPECT_LT(fit->nodes.size(), 400);
}

TEST(CurveFit, LongEdgeIsEnteredAndLeftAlongItsDirection) {
    // A stadium: two straight sides of length 100 joined by half circles of
    // radius 10 cut into 32 short edges each, so the sides meet the caps smoothly.
    Polygon pts;
    // Adds 33 points, both ends of the half circle included. The straight sides are never added as
    // such: one is the edge between the two caps, the other the edge that closes the polygon.
    auto cap = [&](Point c, double from) {
        for (int k = 0; k <= 32; ++k) {
            const double a = from + pi * k / 32;
            pts.push_back({c.x + 10 * std::cos(a), c.y + 10 * std::sin(a)});
        }
    };
    cap({100, 10}, -pi / 2); // from (100, 0) round to (100, 20)
    cap({0, 10}, pi / 2);    // from (0, 20) round to (0, 0)
    const auto fit = PathOps::fitClosed(pts, 0.06);
    ASSERT_TRUE(fit);
    EXPECT_LE(worstPointDistance(pts, *fit), 0.06);

    int ends = 0;
    for (const PathNode& n : fit->nodes) {
        // The cap ends come from sines and cosines, so their coordinates are compared with a small
        // allowance instead of exactly.
        const bool onSide = std::abs(n.p.y) < 1e-9 || std::abs(n.p.y - 20) < 1e-9;
        const bool atEnd = std::abs(n.p.x) < 1e-9 || std::abs(n.p.x - 100) < 1e-9;
        if (!onSide || !atEnd) continue;
        ++ends;
        // Both handles (where not on the anchor) run horizontally: no bend.
        for (Point h : {n.i, n.o})
            if (h != n.p) {
                EXPECT_NEAR(h.y, n.p.y, 1e-9);
            }
    }
    // Makes sure the handle checks above ran at the four places where a side meets a cap; without
    // a node there they would pass unnoticed.
    EXPECT_EQ(ends, 4);
    // The sides themselves are straight segments.
    int straightSides = 0;
    // Only the sides can be this long, as a cap is 20 across.
    for (const Cubic& c : segments(*fit))
        if (distance(c[0], c[3]) > 99 && c[1] == c[0] && c[2] == c[3]) ++straightSides;
    EXPECT_EQ(straightSides, 2);
}

TEST(CurveFit, OpenFitOfTwoDistinctPointsIsOneStraightSegment) {
    const auto fit = PathOps::fitOpen({{0, 0}, {0.001, 0}, {10, 0}});
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->closed);
    ASSERT_EQ(fit->nodes.size(), 2);
    EXPECT_EQ(fit->nodes[0], PathNode::corner({0, 0}));
    EXPECT_EQ(fit->nodes[1], PathNode::corner({10, 0}));
}

TEST(CurveFit, OpenQuarterCircleKeepsEndsAndEndTangents) {
    Polygon pts;
    for (int d = 0; d <= 90; ++d)
        pts.push_back({30 * std::cos(d * pi / 180), 30 * std::sin(d * pi / 180)});
    const auto fit = PathOps::fitOpen(pts);
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->closed);
    EXPECT_EQ(fit->nodes.first().p, pts.front());
    EXPECT_EQ(fit->nodes.last().p, pts.back());
    // The end tangents are the first and last chords, within half a degree of the circle's.
    EXPECT_LT(angleBetween(fit->nodes.first().o - pts.front(), {0, 1}), 0.01);
    // The incoming handle points back along the curve. Travel ends towards negative x, so the
    // handle points towards positive x. The last chord is half a degree off, about 0.0087 radians,
    // which just fits the limit.
    EXPECT_LT(angleBetween(fit->nodes.last().i - pts.back(), {1, 0}), 0.01);
    EXPECT_LE(worstPointDistance(pts, *fit), 0.06);
}

TEST(CurveFit, LoopWithOneCornerClosesOnIt) {
    const Polygon pts = circle({0, 0}, 20, 200);
    const auto fit = PathOps::fitLoop(pts, {50}, 0.0036, 1, {});
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->closed);
    EXPECT_EQ(fit->nodes.first().p, pts[50]);
    // The modulo includes the pair of last and first node, so a loop that repeats its starting
    // corner at the end fails here.
    for (qsizetype k = 0; k < fit->nodes.size(); ++k)
        EXPECT_GT(distance(fit->nodes[k].p, fit->nodes[(k + 1) % fit->nodes.size()].p), 1e-6);
    EXPECT_LE(worstPointDistance(pts, *fit), 0.06);
}

TEST(CurveFit, LoopWithoutCornersHonoursReach) {
    const Polygon pts = circle({0, 0}, 20, 300);
    for (int reach : {1, 2, 4}) {
        SCOPED_TRACE(reach);
        const auto fit = PathOps::fitLoop(pts, {}, 0.0036, reach, {});
        ASSERT_TRUE(fit);
        EXPECT_LE(worstPointDistance(pts, *fit), 0.06);
    }
}

TEST(CurveFit, LoopIgnoresBadCornersAndRejectsNonFinitePoints) {
    const Polygon square{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The corner list is unsorted, names 3 twice and holds -3 and 99, which lie outside the five
    // points. What remains is 0, 2, 3 and 4, the square's real corners; point 1 is the middle of a
    // side. The 77 in the last argument matches no point either.
    const auto fit = PathOps::fitLoop(square, {4, -3, 3, 2, 0, 99, 3}, 0.0036, 0, {{77, {1, 0}}});
    ASSERT_TRUE(fit);
    EXPECT_LE(worstPointDistance(square, *fit), 0.06);
    Polygon bad = square;
    // Point 1 is not among the corners passed below, so the loop fit has to notice a bad point
    // between corners as well.
    bad[1] = {NAN, 0};
    EXPECT_FALSE(PathOps::fitLoop(bad, {0, 2}, 0.0036, 1, {}));
    // Non-finite points are dropped before a closed fit.
    const auto cleaned = PathOps::fitClosed(bad, 0.06);
    ASSERT_TRUE(cleaned);
    for (const PathNode& n : cleaned->nodes)
        EXPECT_TRUE(n.p.isFinite() && n.i.isFinite() && n.o.isFinite());
}

TEST(CurveFit, StraightnessOfCubics) {
    struct Case {
        Cubic c;
        bool straight;
    };
    // The first two cases bracket the allowed sideways offset, between 0.004 and 0.006. The next
    // two lie on the line but overshoot it, before the start and past the end, and are not
    // straight. A cubic whose ends coincide counts as straight wherever its control points lie.
    const Case cases[] = {
        {{Point{0, 0}, {1, 0.004}, {2, 0}, {3, 0}}, true},
        {{Point{0, 0}, {1, 0.006}, {2, 0}, {3, 0}}, false},
        {{Point{0, 0}, {-1, 0}, {2, 0}, {3, 0}}, false},
        {{Point{0, 0}, {1, 0}, {4, 0}, {3, 0}}, false},
        {{Point{2, 2}, {5, 9}, {-4, 1}, {2, 2}}, true},
        {{Point{0, 0}, {0, 0}, {3, 3}, {3, 3}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathOps::isStraight(c.c), c.straight) << c.c[1].x << "," << c.c[1].y;
}

TEST(CurveFit, TwoPointCubicUsesThirdsAlongTangents) {
    // The end tangent points back into the curve, so the inner control points lie a third of the
    // length 9 from either end: 0 + 3 and 9 - 3.
    const auto cubics = PathOps::fitCubic({{0, 0}, {9, 0}}, 0, 1, 1, {1, 0}, {-1, 0}, 0.0036);
    ASSERT_EQ(cubics.size(), 1u);
    EXPECT_EQ(cubics[0], (Cubic{Point{0, 0}, {3, 0}, {6, 0}, {9, 0}}));
    // A range that starts and ends at the same point gives no cubic, and neither does one whose
    // end index, 5 in the next check, lies beyond the two points.
    EXPECT_TRUE(PathOps::fitCubic({{0, 0}, {9, 0}}, 1, 1, 1, {1, 0}, {-1, 0}, 0.0036).empty());
    EXPECT_TRUE(PathOps::fitCubic({{0, 0}, {9, 0}}, 0, 5, 1, {1, 0}, {-1, 0}, 0.0036).empty());
}
