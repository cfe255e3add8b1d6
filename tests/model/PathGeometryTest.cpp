#include "model/PathGeometry.h"

#include "support/CurveMeasure.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// One open sub-path holding exactly one segment.
SubPath oneSegment(const PathSegment& seg) {
    return SubPath{{PathNode(seg.p0, seg.p0, seg.c1), PathNode(seg.p1, seg.c2, seg.p1)}, false};
}

// The subdivision rule written out on its own: Wang's bound for a cubic,
// clamped to 1…2000.
int chordsByRule(const PathSegment& s, double tol) {
    const double d = std::max((s.p0 - 2 * s.c1 + s.c2).length(), (s.c1 - 2 * s.c2 + s.p1).length());
    if (d < 1e-9) return 1;
    const double n = std::ceil(std::sqrt(0.75 * d / tol));
    return int(std::clamp(n, 1.0, 2000.0));
}

const PathSegment quarterCircle{{100, 0}, {100, 55.22847498}, {55.22847498, 100}, {0, 100}};

std::vector<PathSegment> randomCubics(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-200, 200);
    auto pt = [&] { return Point(coord(rng), coord(rng)); };
    std::vector<PathSegment> out;
    for (int k = 0; k < count; ++k)
        out.push_back({pt(), pt(), pt(), pt()});
    // A cusp and a loop, where the curvature is extreme.
    out.push_back({{0, 0}, {100, 100}, {0, 100}, {100, 0}});
    out.push_back({{0, 0}, {200, 100}, {-100, 100}, {100, 0}});
    return out;
}

} // namespace

// MARK: - Segments and the straight rule

TEST(PathSegments, CountFollowsNodesAndClosing) {
    struct Case {
        int nodes;
        bool closed;
        qsizetype segments;
    };
    for (Case c : {Case{0, false, 0}, Case{0, true, 0}, Case{1, false, 0}, Case{1, true, 0},
                   Case{2, false, 1}, Case{2, true, 2}, Case{4, false, 3}, Case{4, true, 4}}) {
        SubPath sub;
        sub.closed = c.closed;
        for (int k = 0; k < c.nodes; ++k)
            sub.nodes.append(PathNode::corner({double(k), 0}));
        EXPECT_EQ(segments(sub).size(), c.segments) << c.nodes << " nodes, closed " << c.closed;
    }
}

TEST(PathSegments, SegmentsTakeHandlesFromBothNodesAndCloseBackToTheStart) {
    SubPath sub{{PathNode({0, 0}, {-1, 0}, {1, 0}), PathNode({10, 0}, {9, 1}, {11, 1})}, true};
    const auto segs = segments(sub);
    ASSERT_EQ(segs.size(), 2);
    EXPECT_EQ(segs[0], (PathSegment{{0, 0}, {1, 0}, {9, 1}, {10, 0}}));
    EXPECT_EQ(segs[1], (PathSegment{{10, 0}, {11, 1}, {-1, 0}, {0, 0}}));
}

TEST(PathSegments, StraightOnlyWithBothHandlesExactlyOnTheirAnchors) {
    const Point a{0, 0}, b{10, 5};
    EXPECT_TRUE((PathSegment{a, a, b, b}).isStraight());
    EXPECT_FALSE((PathSegment{a, {1e-12, 0}, b, b}).isStraight());
    EXPECT_FALSE((PathSegment{a, a, {10, 5 + 1e-12}, b}).isStraight());
    // Handles on the line but off the anchors still make a curve.
    EXPECT_FALSE((PathSegment{a, {2, 1}, {8, 4}, b}).isStraight());
}

TEST(PathSegments, SplitPartsTraceTheWholeCurve) {
    for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
        const auto [before, after] = quarterCircle.split(t);
        for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            EXPECT_LT(distance(before.pointAt(u), quarterCircle.pointAt(u * t)), 1e-9);
            EXPECT_LT(distance(after.pointAt(u), quarterCircle.pointAt(t + u * (1 - t))), 1e-9);
        }
    }
}

// MARK: - Flattening

TEST(Flattening, SmallCasesKeepTheirAnchors) {
    EXPECT_TRUE(flattened(SubPath{}, 0.01).empty());
    EXPECT_EQ(flattened(cornerSubPath({{3, 4}}, false), 0.01), (Polygon{{3, 4}}));
    EXPECT_EQ(flattened(cornerSubPath({{3, 4}}, true), 0.01), (Polygon{{3, 4}}));
    // A closed square gives its four corners: the repeated start is dropped.
    const Polygon square =
        flattened(cornerSubPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 0.01);
    EXPECT_EQ(square, (Polygon{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Open, the same corners stay open.
    EXPECT_EQ(flattened(cornerSubPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), 0.01).size(),
              4u);
}

TEST(Flattening, QuarterCircleChordCountFollowsWangsFormula) {
    struct Case {
        double tol;
        size_t added;
    };
    for (Case c : {Case{0.25, 12}, Case{1e-9, 2000}, Case{1e6, 1}}) {
        const Polygon pts = flattened(oneSegment(quarterCircle), c.tol);
        EXPECT_EQ(pts.size(), 1 + c.added) << "tol " << c.tol;
        EXPECT_EQ(pts.back(), quarterCircle.p1);
    }
}

TEST(Flattening, DegenerateCurvesAndBadTolerancesStayBounded) {
    // Handles on the chord with equal spacing: every second difference is
    // zero, so one chord suffices.
    const PathSegment even{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(flatteningSteps(even, 0.01), 1);
    // All four points together.
    EXPECT_EQ(flatteningSteps({{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0.01), 1);
    // No tolerance that reaches here can run away: the finest is 2000.
    for (double tol : {0.0, -1.0, std::nan(""), 1e-300})
        EXPECT_EQ(flatteningSteps(quarterCircle, tol), 2000) << tol;
    EXPECT_EQ(flatteningSteps({{0, 0}, {1e300, 0}, {-1e300, 0}, {0, 0}}, 0.01), 2000);
    EXPECT_EQ(flatteningSteps({{0, 0}, {std::nan(""), 0}, {0, 0}, {1, 0}}, 0.01), 1);
}

TEST(Flattening, RandomCubicsStayWithinToleranceWithTheRulesPointCount) {
    for (double tol : {1.0, 0.1, 0.01}) {
        for (const PathSegment& seg : randomCubics(12, 7)) {
            const SubPath sub = oneSegment(seg);
            const Polygon pts = flattened(sub, tol);
            EXPECT_EQ(pts.size(), size_t(1 + chordsByRule(seg, tol)));
            EXPECT_LE(curveToPolylineError(sub, pts), tol) << "tol " << tol;
            // The points lie on the curve (up to the sampling's own chord error).
            EXPECT_LE(polylineToCurveError(pts, sub), 1e-4);
        }
    }
}

TEST(Flattening, CirclesAndEllipsesStayWithinTolerance) {
    struct Case {
        double w, h;
    };
    for (Case c : {Case{200, 200}, Case{300, 80}, Case{2, 1}, Case{5000, 5000}}) {
        const SubPath sub = ellipseSubPaths(c.w, c.h)[0];
        for (double tol : {0.5, 0.01}) {
            const Polygon pts = flattened(sub, tol);
            size_t byRule = 0;
            for (const PathSegment& seg : segments(sub))
                byRule += chordsByRule(seg, tol);
            // The closing chord ends on the start, which is dropped.
            EXPECT_EQ(pts.size(), byRule);
            EXPECT_LE(curveToPolylineError(sub, pts, 1000), tol) << c.w << "x" << c.h;

            // Against the true ellipse the error adds the cubic's own
            // deviation, below 0.03 % of the radius.
            const double a = c.w / 2, b = c.h / 2;
            for (int j = 0; j < 720; ++j) {
                const double phi = j * std::numbers::pi / 360;
                const Point onEllipse{a + a * std::cos(phi), b + b * std::sin(phi)};
                EXPECT_LE(distanceToPolyline(onEllipse, pts, true), tol + 3e-4 * std::max(a, b));
            }
        }
    }
}

// MARK: - Platform paths

TEST(PlatformPath, StraightSegmentsBecomeLinesAndCurvesCubics) {
    SubPath mixed{{PathNode::corner({0, 0}), PathNode::corner({10, 0}),
                   PathNode({10, 10}, {10, 10}, {10, 10 + 1e-9}), PathNode::corner({0, 10})},
                  true};
    const Path path = toPath({mixed, SubPath{}, cornerSubPath({{50, 50}}, false)});
    using T = PathElement::Type;
    std::vector<T> types;
    for (const PathElement& e : path.elements())
        types.push_back(e.type);
    // Line, line, then the handle 1e-9 off its anchor makes a curve, the
    // closing line and close; the empty sub-path adds nothing; a lone node
    // is a move.
    EXPECT_EQ(types, (std::vector<T>{T::moveTo, T::lineTo, T::lineTo, T::cubicTo, T::lineTo,
                                     T::close, T::moveTo}));
    EXPECT_TRUE(toPath({}).isEmpty());
}

TEST(PlatformPath, RoundTripKeepsSubPaths) {
    const SubPath openCurve{{PathNode({0, 0}, {0, 0}, {5, -5}), PathNode({10, 0}, {8, -3}, {12, 3}),
                             PathNode::corner({20, 0})},
                            false};
    for (const QList<SubPath>& subs :
         {rectSubPaths(100, 50, 0), rectSubPaths(100, 50, 12), ellipseSubPaths(30, 70),
          QList<SubPath>{openCurve, rectSubPaths(5, 5, 0)[0]}}) {
        EXPECT_EQ(subPaths(toPath(subs)), subs);
    }
}

TEST(PlatformPath, RectanglePathGivesFourCornerNodes) {
    const QList<SubPath> square = {cornerSubPath({{1, 2}, {11, 2}, {11, 7}, {1, 7}}, true)};
    Path rect;
    rect.addRect(Rect(1, 2, 10, 5));
    EXPECT_EQ(subPaths(rect), square);

    // A line back to the start before closing merges into the first node.
    Path drawnBack;
    drawnBack.moveTo({1, 2});
    drawnBack.lineTo({11, 2});
    drawnBack.lineTo({11, 7});
    drawnBack.lineTo({1, 7});
    drawnBack.lineTo({1, 2});
    drawnBack.close();
    EXPECT_EQ(subPaths(drawnBack), square);

    // Ending a hair off the start merges too, and the merged node stays a
    // corner, so the closing segment is still straight.
    Path nearlyBack = drawnBack;
    nearlyBack = Path();
    nearlyBack.moveTo({1, 2});
    nearlyBack.lineTo({11, 2});
    nearlyBack.lineTo({11, 7});
    nearlyBack.lineTo({1, 7});
    nearlyBack.lineTo({1 + 1e-9, 2});
    nearlyBack.close();
    const QList<SubPath> merged = subPaths(nearlyBack);
    EXPECT_EQ(merged, square);
    EXPECT_TRUE(segments(merged[0]).last().isStraight());

    // An open path drawn back to its start keeps both nodes.
    Path open = drawnBack;
    open = Path();
    open.moveTo({1, 2});
    open.lineTo({11, 2});
    open.lineTo({1, 2});
    EXPECT_EQ(subPaths(open)[0].nodes.size(), 3);
}

TEST(PlatformPath, EllipsePathGivesClosedCurveWithFirstNodeCarryingLastInHandle) {
    // An ellipse as a path: a move, four quarter curves back to the start,
    // and a close.
    const double a = 40, b = 20, k = bezierCircleKappa;
    Path path;
    path.moveTo({2 * a, b});
    path.cubicTo({2 * a, b + k * b}, {a + k * a, 2 * b}, {a, 2 * b});
    path.cubicTo({a - k * a, 2 * b}, {0, b + k * b}, {0, b});
    path.cubicTo({0, b - k * b}, {a - k * a, 0}, {a, 0});
    path.cubicTo({a + k * a, 0}, {2 * a, b - k * b}, {2 * a, b});
    path.close();
    const QList<SubPath> subs = subPaths(path);
    ASSERT_EQ(subs.size(), 1);
    const SubPath& e = subs[0];
    EXPECT_TRUE(e.closed);
    ASSERT_EQ(e.nodes.size(), 4);
    EXPECT_EQ(e.nodes[0].i, Point(2 * a, b - k * b));
    EXPECT_EQ(e, ellipseSubPaths(2 * a, 2 * b)[0]);
    EXPECT_NEAR(polygonArea(flattened(e, 0.01)), std::numbers::pi * a * b, 1.0);
}

TEST(PlatformPath, QuadraticsAreRaisedToTheSameCurve) {
    Path path;
    path.moveTo({0, 0});
    path.quadTo({50, 100}, {100, 0});
    const QList<SubPath> subs = subPaths(path);
    ASSERT_EQ(subs.size(), 1);
    ASSERT_EQ(subs[0].nodes.size(), 2);
    const PathSegment cubic = segments(subs[0])[0];
    for (double t = 0; t <= 1; t += 0.125) {
        const Point quad = (1 - t) * (1 - t) * Point(0, 0) + 2 * (1 - t) * t * Point(50, 100) +
                           t * t * Point(100, 0);
        EXPECT_LT(distance(cubic.pointAt(t), quad), 1e-9);
    }
}

TEST(PlatformPath, MovesAndStrayElements) {
    // A move followed by another move leaves a one-node open sub-path.
    Path moves;
    moves.moveTo({1, 1});
    moves.moveTo({2, 2});
    moves.lineTo({3, 2});
    const QList<SubPath> subs = subPaths(moves);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0], cornerSubPath({{1, 1}}, false));
    EXPECT_EQ(subs[1], cornerSubPath({{2, 2}, {3, 2}}, false));

    // Curves before any move are ignored; a line before any move starts
    // where it ends.
    Path stray;
    stray.cubicTo({1, 1}, {2, 2}, {3, 3});
    stray.quadTo({1, 1}, {3, 3});
    stray.close();
    EXPECT_TRUE(subPaths(stray).isEmpty());
    Path leadingLine;
    leadingLine.lineTo({4, 4});
    leadingLine.lineTo({8, 4});
    EXPECT_EQ(subPaths(leadingLine),
              (QList<SubPath>{cornerSubPath({{4, 4}, {4, 4}, {8, 4}}, false)}));
}

TEST(PlatformPath, DrawingAfterCloseStartsAtTheClosedSubPathsStart) {
    Path path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    path.lineTo({10, 10});
    path.close();
    path.lineTo({-10, 0});
    path.cubicTo({-10, 5}, {-5, 10}, {0, 10});
    const QList<SubPath> subs = subPaths(path);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0], cornerSubPath({{0, 0}, {10, 0}, {10, 10}}, true));
    ASSERT_EQ(subs[1].nodes.size(), 3);
    EXPECT_EQ(subs[1].nodes[0].p, Point(0, 0));
    EXPECT_EQ(subs[1].nodes[1].p, Point(-10, 0));
    EXPECT_EQ(subs[1].nodes[2].p, Point(0, 10));
    // Written back, the second sub-path gets the move the elements implied.
    Path expected;
    expected.moveTo({0, 0});
    expected.lineTo({10, 0});
    expected.lineTo({10, 10});
    expected.lineTo({0, 0});
    expected.close();
    expected.moveTo({0, 0});
    expected.lineTo({-10, 0});
    expected.cubicTo({-10, 5}, {-5, 10}, {0, 10});
    EXPECT_EQ(toPath(subs), expected);
}

TEST(PlatformPath, BuilderCanBeFedDirectlyAndReused) {
    SubPathBuilder builder;
    builder.moveTo({0, 0});
    builder.lineTo({1, 0});
    EXPECT_EQ(builder.take(), (QList<SubPath>{cornerSubPath({{0, 0}, {1, 0}}, false)}));
    EXPECT_TRUE(builder.take().isEmpty());
}

// MARK: - Transforms and counts

TEST(Transforms, EveryAnchorAndHandleIsMapped) {
    const QList<SubPath> subs = {ellipseSubPaths(40, 20)[0],
                                 cornerSubPath({{1, 2}, {3, 4}}, false)};
    const AffineTransform t = AffineTransform::rotation(0.7) * AffineTransform::scale(2, -3) *
                              AffineTransform::translation(5, 6);
    const QList<SubPath> mapped = applying(subs, t);
    ASSERT_EQ(mapped.size(), subs.size());
    for (qsizetype s = 0; s < subs.size(); ++s) {
        EXPECT_EQ(mapped[s].closed, subs[s].closed);
        ASSERT_EQ(mapped[s].nodes.size(), subs[s].nodes.size());
        for (qsizetype k = 0; k < subs[s].nodes.size(); ++k) {
            EXPECT_EQ(mapped[s].nodes[k].p, t.map(subs[s].nodes[k].p));
            EXPECT_EQ(mapped[s].nodes[k].i, t.map(subs[s].nodes[k].i));
            EXPECT_EQ(mapped[s].nodes[k].o, t.map(subs[s].nodes[k].o));
        }
    }
    EXPECT_TRUE(applying({}, t).isEmpty());
    EXPECT_EQ(applying(subs, AffineTransform()), subs);
}

TEST(Transforms, NodeCountSumsAllSubPaths) {
    EXPECT_EQ(nodeCount({}), 0);
    EXPECT_EQ(nodeCount({rectSubPaths(10, 10, 2)[0], SubPath{}, ellipseSubPaths(1, 1)[0]}), 12);
}

// MARK: - Shapes

TEST(Shapes, RectangleRadiusIsClampedToHalfTheShorterSide) {
    struct Case {
        double w, h, radius;
        qsizetype nodes;
        double r; // the radius the outline has
    };
    for (Case c :
         {Case{100, 50, 40, 8, 25}, Case{100, 50, 10, 8, 10}, Case{100, 50, 0.00005, 4, 0},
          Case{100, 50, -5, 4, 0}, Case{100, 50, std::nan(""), 4, 0}, Case{-100, 50, 10, 8, 10},
          Case{100, -50, 10, 8, 10}, Case{-100, -50, 30, 8, 25}, Case{0, 50, 10, 4, 0}}) {
        const QList<SubPath> subs = rectSubPaths(c.w, c.h, c.radius);
        ASSERT_EQ(subs.size(), 1);
        const SubPath& sub = subs[0];
        EXPECT_TRUE(sub.closed);
        EXPECT_EQ(sub.nodes.size(), c.nodes) << c.radius;
        // The area of a rounded rectangle: w·h less (4 − π)·r².
        const double area = std::abs(polygonArea(flattened(sub, 0.001)));
        // The cubic corners bulge out by up to 0.03 % of the radius.
        const double trueArea = std::abs(c.w * c.h) - (4 - std::numbers::pi) * c.r * c.r;
        EXPECT_NEAR(area, trueArea, 0.05 + 1e-3 * c.r * c.r)
            << c.w << "x" << c.h << " r " << c.radius;
    }
}

TEST(Shapes, RoundedRectangleHasStraightEdgesAndCircularCorners) {
    const double w = 100, h = 50, r = 20;
    const SubPath sub = rectSubPaths(w, h, r)[0];
    EXPECT_EQ(sub.nodes[0].p, Point(r, 0));
    EXPECT_EQ(sub.nodes[0].i, Point(r - bezierCircleKappa * r, 0));
    // Clockwise on a y-down screen: the outline's signed area is positive.
    EXPECT_GT(polygonArea(flattened(sub, 0.01)), 0);
    const Point centres[] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    const auto segs = segments(sub);
    ASSERT_EQ(segs.size(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(segs[k].isStraight(), k % 2 == 0) << k;
        if (k % 2 == 0) continue;
        // Corner k/2 (the closing segment is the top-left one).
        const Point centre = centres[k / 2];
        for (Point p : denseSamples(segs[k], 64))
            EXPECT_NEAR(distance(p, centre), r, 3e-4 * r) << "segment " << k;
    }
}

TEST(Shapes, NegativeSizesMirrorTheRoundedRectangle) {
    const QList<SubPath> upright = rectSubPaths(100, 50, 20);
    EXPECT_EQ(rectSubPaths(-100, 50, 20), applying(upright, AffineTransform::scale(-1, 1)));
    EXPECT_EQ(rectSubPaths(100, -50, 20), applying(upright, AffineTransform::scale(1, -1)));
    EXPECT_EQ(rectSubPaths(-100, -50, 20), applying(upright, AffineTransform::scale(-1, -1)));
}

TEST(Shapes, EllipseNodesSitOnTheAxes) {
    const SubPath e = ellipseSubPaths(80, 40)[0];
    EXPECT_TRUE(e.closed);
    ASSERT_EQ(e.nodes.size(), 4);
    const Point anchors[] = {{80, 20}, {40, 40}, {0, 20}, {40, 0}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.nodes[k].p, anchors[k]);
    EXPECT_EQ(e.nodes[0].o, Point(80, 20 + bezierCircleKappa * 20));
    EXPECT_EQ(e.nodes[3].o, Point(40 + bezierCircleKappa * 40, 0));
    EXPECT_NEAR(polygonArea(flattened(e, 0.001)), std::numbers::pi * 40 * 20, 1.0);

    const SubPath dot = ellipseSubPaths(0, 0)[0];
    ASSERT_EQ(dot.nodes.size(), 4);
    for (const PathNode& n : dot.nodes)
        EXPECT_EQ(n, PathNode::corner({0, 0}));
}

// MARK: - Distances

TEST(Distances, DistanceToSegmentMeasuresToTheNearestPointOfIt) {
    struct Case {
        Point p, a, b;
        double expected;
    };
    for (Case c : {Case{{5, 3}, {0, 0}, {10, 0}, 3}, Case{{-3, 4}, {0, 0}, {10, 0}, 5},
                   Case{{13, -4}, {0, 0}, {10, 0}, 5}, Case{{3, 4}, {0, 0}, {0, 0}, 5},
                   Case{{1, 1}, {0, 0}, {2, 2}, 0}}) {
        EXPECT_NEAR(distanceToSegment(c.p, c.a, c.b), c.expected, 1e-12);
        EXPECT_NEAR(distanceToSegment(c.p, c.b, c.a), c.expected, 1e-12);
    }
}

TEST(Distances, NearestOnPathFindsTheCurvePoint) {
    const QList<SubPath> subs = {cornerSubPath({{500, 500}, {600, 500}}, false),
                                 ellipseSubPaths(200, 100)[0]};
    for (Point q : {Point{250, 50}, Point{100, 20}, Point{30, 90}, Point{100, 50}}) {
        const auto hit = nearestOnPath(subs, q);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->subPath, 1);
        const PathSegment seg = segments(subs[hit->subPath])[hit->segment];
        // The reported distance is to a chord of 40: within the chord error
        // of the true nearest distance, and the point at t is that near.
        double truth = 1e300;
        for (const SubPath& sub : subs)
            for (const PathSegment& s : segments(sub))
                for (Point p : denseSamples(s))
                    truth = std::min(truth, distance(p, q));
        EXPECT_NEAR(hit->distance, truth, 0.05) << q.x << "," << q.y;
        EXPECT_NEAR(distance(seg.pointAt(hit->t), q), truth, 0.1);
    }
}

TEST(Distances, NearestOnPathEdgeCases) {
    EXPECT_FALSE(nearestOnPath({}, {0, 0}));
    EXPECT_FALSE(nearestOnPath({cornerSubPath({{1, 1}}, true), SubPath{}}, {0, 0}));

    // A point on a node shared by two segments reports the earlier one.
    const QList<SubPath> square = {cornerSubPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)};
    auto hit = nearestOnPath(square, {10, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->segment, 0);
    EXPECT_DOUBLE_EQ(hit->t, 1.0);
    EXPECT_EQ(hit->distance, 0);

    // On a straight segment t is the fraction of its length.
    hit = nearestOnPath(square, {2.5, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->segment, 0);
    EXPECT_NEAR(hit->t, 0.25, 1e-12);
    EXPECT_NEAR(hit->distance, 1, 1e-12);
}

TEST(Distances, InsertingAtTheNearestPointPutsTheNodeThere) {
    const QList<SubPath> subs = {rectSubPaths(100, 60, 15)[0]};
    // Points near a straight edge, near a corner curve, and inside.
    for (Point q : {Point{30, -2}, Point{81, 1}, Point{97, 6}, Point{50, 58}, Point{3, 20}}) {
        const auto hit = nearestOnPath(subs, q);
        ASSERT_TRUE(hit);
        SubPath sub = subs[hit->subPath];
        const int index = insertNode(sub, hit->segment, hit->t);
        ASSERT_GE(index, 0);
        EXPECT_NEAR(distance(sub.nodes[index].p, q), hit->distance, 0.01) << q.x << "," << q.y;
    }
}

// MARK: - Inserting nodes

// The two segments around an inserted node trace the split segment: its
// first part up to t, its second part from t.
static void expectSplitTracesOriginal(const SubPath& sub, int index, const PathSegment& original,
                                      double t) {
    const auto segs = segments(sub);
    const PathSegment& before = segs[index - 1];
    const PathSegment& after = segs[index % segs.size()];
    for (double u = 0; u <= 1; u += 1.0 / 16) {
        EXPECT_LT(distance(before.pointAt(u), original.pointAt(u * t)), 1e-9);
        EXPECT_LT(distance(after.pointAt(u), original.pointAt(t + u * (1 - t))), 1e-9);
    }
}

TEST(InsertNode, CurveSplitKeepsTheShape) {
    const SubPath original = ellipseSubPaths(120, 60)[0];
    for (int k = 0; k < 4; ++k) {
        for (double t : {0.1, 0.5, 0.8}) {
            SubPath sub = original;
            const int index = insertNode(sub, k, t);
            EXPECT_EQ(index, k + 1);
            ASSERT_EQ(sub.nodes.size(), 5);
            expectSplitTracesOriginal(sub, index, segments(original)[k], t);
            // Every other segment is untouched.
            const auto segs = segments(sub);
            for (int j = 0; j < 4; ++j)
                if (j != k) {
                    EXPECT_EQ(segs[j < k ? j : j + 1], segments(original)[j]);
                }
        }
    }
}

TEST(InsertNode, ClosingSegmentInsertsAtTheEndAndShortensNodeZerosInHandle) {
    const SubPath original = ellipseSubPaths(120, 60)[0];
    SubPath sub = original;
    EXPECT_EQ(insertNode(sub, 3, 0.5), 4);
    ASSERT_EQ(sub.nodes.size(), 5);
    EXPECT_NE(sub.nodes[0].i, original.nodes[0].i);
    EXPECT_EQ(sub.nodes[0].p, original.nodes[0].p);
    EXPECT_NE(sub.nodes[3].o, original.nodes[3].o);
    expectSplitTracesOriginal(sub, 4, segments(original)[3], 0.5);
}

TEST(InsertNode, StraightSegmentGetsACornerAtTheLengthFraction) {
    const SubPath original = cornerSubPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    SubPath sub = original;
    EXPECT_EQ(insertNode(sub, 0, 0.25), 1);
    EXPECT_EQ(sub.nodes[1], PathNode::corner({25, 0}));
    EXPECT_EQ(sub.nodes[0], original.nodes[0]);
    EXPECT_EQ(sub.nodes[2], original.nodes[1]);
    // The closing segment of the square.
    sub = original;
    EXPECT_EQ(insertNode(sub, 3, 0.5), 4);
    EXPECT_EQ(sub.nodes[4], PathNode::corner({0, 50}));
}

TEST(InsertNode, InvalidArgumentsChangeNothing) {
    const SubPath square = cornerSubPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    const SubPath open = cornerSubPath({{0, 0}, {100, 0}}, false);
    struct Case {
        SubPath sub;
        int segment;
        double t;
    };
    for (Case c :
         {Case{square, -1, 0.5}, Case{square, 4, 0.5}, Case{open, 1, 0.5}, Case{SubPath{}, 0, 0.5},
          Case{cornerSubPath({{1, 1}}, true), 0, 0.5}, Case{square, 0, std::nan("")}}) {
        SubPath sub = c.sub;
        EXPECT_EQ(insertNode(sub, c.segment, c.t), -1);
        EXPECT_EQ(sub, c.sub);
    }
    // t beyond the ends is clamped onto the segment.
    SubPath sub = open;
    EXPECT_EQ(insertNode(sub, 0, 7), 1);
    EXPECT_EQ(sub.nodes[1].p, Point(100, 0));
}
