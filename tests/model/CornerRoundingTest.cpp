#include "model/CornerRounding.h"
#include "model/PathGeometry.h"

#include "support/CurveMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const SubPath square = cornerSubPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);

Point unit(Point v) {
    return v / v.length();
}

double curveLength(const PathSegment& seg) {
    const Polygon pts = denseSamples(seg, 20000);
    double len = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        len += distance(pts[k - 1], pts[k]);
    return len;
}

void expectNear(Point a, Point b, double eps = 1e-9) {
    EXPECT_LT(distance(a, b), eps)
        << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Where a node has handles, they lie on one line through the anchor on
// opposite sides: the rounded path has no kink there.
void expectSmoothWhereHandled(const SubPath& sub) {
    for (const PathNode& n : sub.nodes) {
        if (n.i == n.p || n.o == n.p) continue;
        const Point in = n.p - n.i, out = n.o - n.p;
        EXPECT_NEAR(cross(in, out) / (in.length() * out.length()), 0, 1e-9);
        EXPECT_GT(dot(in, out), 0);
    }
}

} // namespace

TEST(CornerRounding, SquareCornersBecomeQuarterCircles) {
    const double r = 10;
    const SubPath rounded = roundingCorners(square, r);
    EXPECT_TRUE(rounded.closed);
    ASSERT_EQ(rounded.nodes.size(), 8);
    // Starts with node 0's corner: the end of the cut closing edge, then the
    // start of the cut first edge.
    const double handle = bezierCircleKappa * r;
    expectNear(rounded.nodes[0].p, {0, 10});
    EXPECT_NEAR(rounded.nodes[0].o.x, 0, 1e-12);
    EXPECT_NEAR(rounded.nodes[0].o.y, 10 - handle, 1e-6);
    expectNear(rounded.nodes[1].p, {10, 0});
    EXPECT_NEAR(rounded.nodes[1].i.x, 10 - handle, 1e-6);
    EXPECT_NEAR(rounded.nodes[1].i.y, 0, 1e-12);

    const Point centres[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const auto segs = segments(rounded);
    ASSERT_EQ(segs.size(), 8);
    for (int k = 0; k < 8; ++k) {
        if (k % 2 == 1) {
            EXPECT_TRUE(segs[k].isStraight()) << k;
            continue;
        }
        for (Point p : denseSamples(segs[k], 64))
            EXPECT_NEAR(distance(p, centres[k / 2]), r, 3e-4 * r) << "corner " << k / 2;
    }
    expectSmoothWhereHandled(rounded);
    EXPECT_NEAR(polygonArea(flattened(rounded, 0.001)), 10000 - (4 - std::numbers::pi) * r * r,
                0.1);
    // The input is left as it was.
    EXPECT_EQ(square, cornerSubPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true));
}

TEST(CornerRounding, RadiusTooLargeIsCutBackToHalfTheEdges) {
    const SubPath rounded = roundingCorners(square, 1000);
    ASSERT_EQ(rounded.nodes.size(), 8);
    // Each corner takes half of each edge; neighbouring corners meet at the
    // middle of the side, and the square becomes a circle of radius 50.
    expectNear(rounded.nodes[1].p, {50, 0});
    expectNear(rounded.nodes[2].p, {50, 0});
    EXPECT_NEAR(distance(rounded.nodes[1].i, rounded.nodes[1].p), bezierCircleKappa * 50, 1e-6);
    for (const PathSegment& seg : segments(rounded))
        for (Point p : denseSamples(seg, 64))
            EXPECT_NEAR(distance(p, {50, 50}), 50, 0.02);
    expectSmoothWhereHandled(rounded);
}

TEST(CornerRounding, OnlyTurnsBetweenTheLimitsAreRounded) {
    struct Case {
        double turn; // radians
        bool rounded;
    };
    const double pi = std::numbers::pi;
    for (Case c : {Case{0, false}, Case{0.01745, false}, Case{0.019, false}, Case{0.021, true},
                   Case{pi / 2, true}, Case{3, true}, Case{pi - 0.021, true},
                   Case{pi - 0.019, false}, Case{pi, false}}) {
        const SubPath path = cornerSubPath(
            {{0, 0}, {100, 0}, {100 + 100 * std::cos(c.turn), 100 * std::sin(c.turn)}}, false);
        const SubPath out = roundingCorners(path, 10);
        EXPECT_EQ(out.nodes.size(), c.rounded ? 4 : 3) << "turn " << c.turn;
        if (!c.rounded) {
            EXPECT_EQ(out, path);
        }
    }
}

TEST(CornerRounding, OpenPathKeepsItsEndsAndDropsTheirOuterHandles) {
    SubPath path = cornerSubPath({{0, 0}, {100, 0}, {100, 100}}, false);
    path.nodes[0].i = {-20, 5};
    path.nodes[2].o = {110, 130};
    const SubPath out = roundingCorners(path, 10);
    EXPECT_FALSE(out.closed);
    ASSERT_EQ(out.nodes.size(), 4);
    EXPECT_EQ(out.nodes[0], PathNode::corner({0, 0}));
    EXPECT_EQ(out.nodes[3], PathNode::corner({100, 100}));
    expectNear(out.nodes[1].p, {90, 0});
    expectNear(out.nodes[2].p, {100, 10});
    expectSmoothWhereHandled(out);
}

TEST(CornerRounding, InputsWithNothingToRoundComeBackUnchanged) {
    SubPath flatCorner = cornerSubPath({{0, 0}, {100, 0}, {200, 1}}, false);
    flatCorner.nodes[0].i = {-5, -5};
    flatCorner.nodes[2].o = {205, 9};
    const SubPath twoNodes = cornerSubPath({{0, 0}, {100, 0}}, false);
    struct Case {
        SubPath sub;
        double radius;
    };
    for (const Case& c :
         {Case{square, 0}, Case{square, -3}, Case{square, std::nan("")}, Case{twoNodes, 10},
          Case{cornerSubPath({{1, 1}}, true), 10}, Case{SubPath{}, 10}, Case{flatCorner, 10}}) {
        EXPECT_EQ(roundingCorners(c.sub, c.radius), c.sub) << c.radius;
    }
}

TEST(CornerRounding, ZeroLengthEdgesLeaveTheirCornersSharp) {
    // The corner at (100, 0) is doubled: neither of its nodes can be cut
    // back along the empty edge between them.
    const SubPath doubled = cornerSubPath({{0, 0}, {100, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    const SubPath out = roundingCorners(doubled, 10);
    ASSERT_EQ(out.nodes.size(), 8);
    int sharp = 0;
    for (const PathNode& n : out.nodes)
        if (n == PathNode::corner({100, 0})) ++sharp;
    EXPECT_EQ(sharp, 2);
    EXPECT_NEAR(polygonArea(flattened(out, 0.001)), 10000 - 3 * (1 - std::numbers::pi / 4) * 100,
                0.1);
}

TEST(CornerRounding, CornerBetweenCurvesIsCutBackAlongTheCurves) {
    const SubPath path{{PathNode({0, 0}, {0, 0}, {30, -20}),
                        PathNode({100, 0}, {70, -20}, {120, 30}),
                        PathNode({100, 100}, {130, 70}, {100, 100})},
                       false};
    const double radius = 200;
    const auto before = segments(path);
    const SubPath out = roundingCorners(path, radius);
    ASSERT_EQ(out.nodes.size(), 4);
    const auto after = segments(out);

    const Point in = unit(before[0].p1 - before[0].c2);
    const Point outDir = unit(before[1].c1 - before[1].p0);
    const double theta = std::acos(dot(in, outDir));
    const double lenIn = curveLength(before[0]), lenOut = curveLength(before[1]);
    const double d = std::min({lenIn / 2, lenOut / 2, std::tan(theta / 2) * radius});
    ASSERT_GT(d, 20); // a cut long enough for chord and arc to differ

    // What is left of each curve is shorter by d measured along it (up to the
    // 48-chord measure), and it still lies on the original curve.
    EXPECT_NEAR(curveLength(after[0]), lenIn - d, 0.02);
    EXPECT_NEAR(curveLength(after[2]), lenOut - d, 0.02);
    EXPECT_GT(distance(out.nodes[1].p, path.nodes[1].p), 0);
    EXPECT_LT(distance(out.nodes[1].p, path.nodes[1].p), d - 0.1);
    const SubPath origIn{{path.nodes[0], path.nodes[1]}, false};
    const SubPath origOut{{path.nodes[1], path.nodes[2]}, false};
    EXPECT_LT(polylineToCurveError(denseSamples(after[0], 200), origIn), 1e-4);
    EXPECT_LT(polylineToCurveError(denseSamples(after[2], 200), origOut), 1e-4);
    expectSmoothWhereHandled(out);
}

TEST(CornerRounding, ClosedCurvedShapesStaySmooth) {
    // A lens of two curves meeting at right angles at both ends.
    const SubPath lens{
        {PathNode({0, 0}, {30, 30}, {30, -30}), PathNode({100, 0}, {70, -30}, {70, 30})}, true};
    const SubPath out = roundingCorners(lens, 15);
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.nodes.size(), 4);
    expectSmoothWhereHandled(out);
    // The rounded lens lies inside the original.
    const Polygon original = flattened(lens, 0.01);
    const Path lensPath = toPath({lens});
    for (Point p : flattened(out, 0.01))
        EXPECT_TRUE(lensPath.contains(p) || distanceToPolyline(p, original, true) < 0.02);
}
