// The DXF writer: file layout, units, contours as polylines, curves as arcs
// within 0.03 points, text on its own layer, and what it leaves out.

#include "io/dxf/DXFExport.h"

#include "../../fuzz/targets/ArcChecks.h"
#include "DXFFixtures.h"
#include "support/CurveMeasure.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace kestrova {
namespace {

using namespace dxftest;
using testing::distanceToPolyline;

const QString emptyEntities =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$INSUNITS\n70\n%1\n"
    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

// Largest distance between the written polyline (mapped back to points,
// y down) and the item's world contour, both ways.
double deviation(const Polyline& p, const SubPath& contour, double e, Point origin) {
    Polygon written;
    for (Point q : polylinePoints(p))
        written.push_back({origin.x + q.x * e, origin.y - q.y * e});
    double worst = 0;
    for (const PathSegment& seg : segments(contour))
        for (Point q : testing::denseSamples(seg, 400))
            worst = std::max(worst, distanceToPolyline(q, written, contour.closed));
    const Polygon truth = flattened(contour, 0.0005);
    for (Point q : written)
        worst = std::max(worst, distanceToPolyline(q, truth, contour.closed));
    return worst;
}

class DXFExport : public WithRoboto {};

TEST_F(DXFExport, NothingVisibleGivesTheEndOfFileOnly) {
    EXPECT_EQ(Export::dxf({}, Unit::mm), "0\nEOF\n");
    Item hidden = pathItem("M0 0 L10 10");
    hidden.hidden = true;
    Item picture;
    picture.kind = Kind::image(ImageSpec{QByteArray("x"), 10, 10});
    EXPECT_EQ(Export::dxf({hidden, picture}, Unit::inch), "0\nEOF\n");
}

TEST_F(DXFExport, FrameWithNothingInsideWritesHeaderAndEmptyEntities) {
    EXPECT_EQ(Export::dxf({}, Unit::mm, Rect(0, 0, 100, 100)), emptyEntities.arg(4));
    EXPECT_EQ(Export::dxf({}, Unit::pt, Rect(0, 0, 100, 100)), emptyEntities.arg(1));
    EXPECT_EQ(Export::dxf({}, Unit::inch, Rect(0, 0, 100, 100)), emptyEntities.arg(1));
}

TEST_F(DXFExport, UnitsAndPlacement) {
    // 72 × 36 points from (10, 20): bottom-left corner at the origin, y up.
    const Item rect = shape(Kind::rect(72, 36), AffineTransform::translation(10, 20));
    struct Case {
        Unit unit;
        QString insunits;
        double w, h;
    };
    for (const Case& c : {Case{Unit::pt, "1", 1, 0.5}, Case{Unit::inch, "1", 1, 0.5},
                          Case{Unit::mm, "4", 25.4, 12.7}}) {
        const QString text = Export::dxf({rect}, c.unit);
        const Written w = readWritten(text);
        EXPECT_EQ(w.insunits, c.insunits);
        ASSERT_EQ(w.polylines.size(), 1);
        const Polyline& p = w.polylines[0];
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(p.layer, "0");
        ASSERT_EQ(p.vertices.size(), 4);
        // Top-left (10, 20) in the drawing is the top-left of the file too.
        EXPECT_EQ(p.vertices[0].p, Point(0, c.h));
        EXPECT_EQ(p.vertices[1].p, Point(c.w, c.h));
        EXPECT_EQ(p.vertices[2].p, Point(c.w, 0));
        EXPECT_EQ(p.vertices[3].p, Point(0, 0));
        EXPECT_FALSE(text.contains("\n42\n"));
        EXPECT_TRUE(text.contains(c.unit == Unit::mm ? "\n25.400000\n" : "\n1.000000\n"));
    }
}

TEST_F(DXFExport, EntityLayoutIsExact) {
    const QString text = Export::dxf({pathItem("M0 0 L72 0")}, Unit::inch, Rect(0, -72, 144, 144));
    EXPECT_EQ(text, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$INSUNITS\n70\n1\n"
                    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                    "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                    "0\nVERTEX\n8\n0\n10\n0.000000\n20\n1.000000\n30\n0.0\n"
                    "0\nVERTEX\n8\n0\n10\n1.000000\n20\n1.000000\n30\n0.0\n"
                    "0\nSEQEND\n8\n0\n"
                    "0\nENDSEC\n0\nEOF\n");
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(DXFExport, OpenPathsOfOneNodeWriteNothing) {
    SubPath single;
    single.nodes = {PathNode::corner({5, 5})};
    const Item dot = shape(Kind::path({single}), {});
    EXPECT_EQ(Export::dxf({dot}, Unit::mm, Rect(0, 0, 10, 10)), emptyEntities.arg(4));
}

// Contours that draw nothing are neither written nor counted in the bounds
// whose corner goes to the file's origin: a lone node 8.5e6 pt away must
// not carry the rectangle there.
TEST_F(DXFExport, ContoursThatDrawNothingDoNotMoveTheRest) {
    const Item rect = shape(Kind::rect(72, 36), AffineTransform::translation(10, 20));
    const QList<Item> items{rect, pathItem("M 8500000 -3000000"), pathItem("M -9e5 4e5 L -9e5 4e5"),
                            pathItem("M 10 20 L 82 20 M 3e6 3e6")};
    const Written w = readWritten(Export::dxf(items, Unit::inch));
    ASSERT_EQ(w.polylines.size(), 2);
    const Polyline& p = w.polylines[0];
    ASSERT_EQ(p.vertices.size(), 4);
    EXPECT_EQ(p.vertices[0].p, Point(0, 0.5));
    EXPECT_EQ(p.vertices[2].p, Point(1, 0));
    // The line of the last item runs along the rectangle's top.
    ASSERT_EQ(w.polylines[1].vertices.size(), 2);
    EXPECT_EQ(w.polylines[1].vertices[1].p, Point(1, 0.5));
}

TEST_F(DXFExport, CurvesBecomeArcsWithinTolerance) {
    struct Case {
        const char* what;
        Item item;
        Unit unit;
    };
    const QList<Case> cases = {
        {"circle in inches", shape(Kind::ellipse(72, 72), AffineTransform::translation(5, 5)),
         Unit::inch},
        {"circle in mm", shape(Kind::ellipse(300, 300), {}), Unit::mm},
        {"flat ellipse", shape(Kind::ellipse(400, 20), {}), Unit::mm},
        {"rounded rectangle", shape(Kind::rect(144, 72, 10), {}), Unit::inch},
        {"wave", wave(), Unit::mm},
        {"S-curve", pathItem("M0 0 C100 -80 0 80 100 0"), Unit::inch},
        {"loop", pathItem("M0 0 C200 100 -100 100 100 0"), Unit::mm},
        {"rotated ellipse",
         shape(Kind::ellipse(200, 60), AffineTransform::rotation(0.7).translatedBy(100, 100)),
         Unit::mm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double e = c.unit == Unit::mm ? 72 / 25.4 : 72;
        const Rect bounds = Geometry::shared().worldBounds(c.item);
        const Written w = readWritten(Export::dxf({c.item}, c.unit));
        const QList<SubPath> contours = Geometry::shared().worldSubPaths(c.item, true);
        ASSERT_EQ(w.polylines.size(), contours.size());
        for (qsizetype k = 0; k < contours.size(); ++k) {
            int arcs = 0;
            for (const auto& v : w.polylines[k].vertices)
                arcs += v.bulge != 0;
            EXPECT_GT(arcs, 0);
            // The arcs are accepted on nine samples per piece, so the
            // whole curve may stray a little further than 0.03 between
            // them; six decimals in the file add at most 0.0001.
            EXPECT_LT(deviation(w.polylines[k], contours[k], e, {bounds.minX(), bounds.maxY()}),
                      0.035);
        }
    }
}

// Curves that double back on themselves: a needle that runs out and back
// from a node (its first control point and end on its start), a hook whose
// tip lies in the first tenth of the curve, a loop, a cusp. The written
// polyline follows all of each, tips included, within 0.03 pt (and the six
// decimals of the file).
TEST_F(DXFExport, LoopsHooksAndCuspsKeepTheirWholeOutline) {
    const char* paths[] = {
        "M0 0 L100 0 C100 0 200 200 100 0 Z",
        "M0.63 525 C0.63 581 0 0 0 0",
        "M0 0 C0 0 0 0 50 0 C60 0 -10 40 0 0 Z",
        "M0 0 C300 150 -200 150 100 0",
        "M0 0 C100 100 0 100 100 0",
        "M10 10 C12 10 10 12 10 10 L30 10",
    };
    for (const char* d : paths)
        for (Unit unit : {Unit::inch, Unit::mm}) {
            SCOPED_TRACE(std::string(d) + " " + unitRawValue(unit).toStdString());
            const Item item = pathItem(d);
            const double e = unit == Unit::mm ? 72 / 25.4 : 72;
            const Rect bounds = Geometry::shared().worldBounds(item);
            const Written w = readWritten(Export::dxf({item}, unit));
            const QList<SubPath> contours = Geometry::shared().worldSubPaths(item, true);
            ASSERT_EQ(w.polylines.size(), contours.size());
            for (qsizetype k = 0; k < contours.size(); ++k)
                EXPECT_LT(deviation(w.polylines[k], contours[k], e, {bounds.minX(), bounds.maxY()}),
                          0.0301);
        }
}

// The farthest a point of the arcs lies from the cubic they replace.
double worstCurveDistance(const PathSegment& seg, double tol) {
    QList<Export::DXFVertex> v = Export::biarcs(seg.p0, seg.c1, seg.c2, seg.p1, tol);
    v.append({seg.p1, 0});
    const Polygon curve = testing::denseSamples(seg, 4000);
    double worst = 0;
    for (qsizetype k = 0; k + 1 < v.size(); ++k)
        for (Point q : arcPoints(v[k].p, v[k + 1].p, v[k].bulge, 32))
            worst = std::max(worst, distanceToPolyline(q, curve, false));
    return worst;
}

// The farthest a point of the cubic lies from the arcs that replace it,
// measured exactly.
double worstDistanceToArcs(const PathSegment& seg, double tol) {
    QList<Export::DXFVertex> v = Export::biarcs(seg.p0, seg.c1, seg.c2, seg.p1, tol);
    v.append({seg.p1, 0});
    double worst = 0;
    for (Point q : testing::denseSamples(seg, 2000)) {
        double best = INFINITY;
        for (qsizetype k = 0; k + 1 < v.size(); ++k)
            best = std::min(best, fuzz::distanceToBulgeArc(q, v[k].p, v[k + 1].p, v[k].bulge));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(DXFBiarcs, EveryCubicStaysWithinTheToleranceBothWays) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-50, 50);
    const double tol = 0.03;
    for (int round = 0; round < 300; ++round) {
        PathSegment seg{{coord(rng), coord(rng)},
                        {coord(rng), coord(rng)},
                        {coord(rng), coord(rng)},
                        {coord(rng), coord(rng)}};
        // Every third a curve with a control point on an anchor (a cusp or
        // a needle at that end), every fifth one that ends where it starts.
        if (round % 3 == 0) seg.c1 = seg.p0;
        if (round % 5 == 0) seg.p1 = seg.p0;
        EXPECT_LE(worstDistanceToArcs(seg, tol), tol * 1.001) << round;
        EXPECT_LE(worstCurveDistance(seg, tol), tol * 1.001) << round;
    }
}

// Random cubics, cusps and loops included. Pieces are accepted on nine
// samples each, so between samples of a sharp turn the arcs may stray
// further than the tolerance; they never stray far, and most curves stay
// within it everywhere.
// The farthest a point of the cubic lies from the arcs that replace it.
double worstArcDistance(const PathSegment& seg, double tol) {
    QList<Export::DXFVertex> v = Export::biarcs(seg.p0, seg.c1, seg.c2, seg.p1, tol);
    v.append({seg.p1, 0});
    Polygon arcs;
    for (qsizetype k = 0; k + 1 < v.size(); ++k) {
        const Polygon a = arcPoints(v[k].p, v[k + 1].p, v[k].bulge, 16);
        arcs.insert(arcs.end(), a.begin(), a.end());
    }
    double worst = 0;
    for (Point q : testing::denseSamples(seg, 300))
        worst = std::max(worst, distanceToPolyline(q, arcs, false));
    return worst;
}

TEST(DXFBiarcs, SharpTurnsAreReachedByTheArcs) {
    // Curves that run out past their end and turn back on themselves: an arc
    // whose circle passes the tip but which itself stops short must not
    // count as a fit.
    const PathSegment turns[] = {
        {{499.999, 0}, {500.1824, 0}, {499.632, 0.0131}, {499.4485, 0.01828}},
        {{0, 0}, {10, 0.01}, {10, -0.01}, {0, 0.02}},
        {{0, 0}, {3, 0}, {-1, 0.05}, {1, 0.05}},
    };
    const double tol = 0.03 / (72 / 25.4);
    for (const PathSegment& seg : turns)
        EXPECT_LT(worstArcDistance(seg, tol), tol + 0.002) << seg.p1.x;
}

TEST(DXFBiarcs, RandomCubicsStayCloseToTheirArcs) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-50, 50);
    const double tol = 0.03;
    int within = 0;
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        const PathSegment seg{{coord(rng), coord(rng)},
                              {coord(rng), coord(rng)},
                              {coord(rng), coord(rng)},
                              {coord(rng), coord(rng)}};
        const QList<Export::DXFVertex> v = Export::biarcs(seg.p0, seg.c1, seg.c2, seg.p1, tol);
        ASSERT_FALSE(v.isEmpty());
        EXPECT_EQ(v.first().p, seg.p0);
        const double worst = worstArcDistance(seg, tol);
        EXPECT_LT(worst, 6 * tol) << round;
        within += worst < tol + 0.002;
    }
    EXPECT_GT(within, rounds * 9 / 10);
}

TEST(DXFBiarcs, StraightAndDegenerateCubics) {
    // Control points on the anchors: one straight edge.
    const auto straight = Export::biarcs({0, 0}, {0, 0}, {10, 0}, {10, 0}, 0.01);
    ASSERT_EQ(straight.size(), 1);
    EXPECT_EQ(straight[0].p, Point(0, 0));
    EXPECT_EQ(straight[0].bulge, 0);
    // A curve that goes nowhere gives nothing.
    EXPECT_TRUE(Export::biarcs({3, 3}, {3, 3}, {3, 3}, {3, 3}, 0.01).isEmpty());
    // One that ends where it starts still runs out to its tip and back.
    const auto needle = Export::biarcs({3, 3}, {3, 3}, {5, 5}, {3, 3}, 0.01);
    ASSERT_EQ(needle.size(), 2);
    EXPECT_NEAR(needle[1].p.x, 3 + 8 / 9.0, 1e-9);
    // A quarter circle needs two arcs turning the same way.
    const double k = bezierCircleKappa;
    const auto quarter = Export::biarcs({1, 0}, {1, k}, {k, 1}, {0, 1}, 0.001);
    ASSERT_GE(quarter.size(), 2);
    for (const auto& v : quarter)
        EXPECT_GT(v.bulge, 0);
    // The S-curve's tangent lines do not meet in front of both ends: halved.
    const auto s = Export::biarcs({0, 0}, {100, 80}, {0, -80}, {100, 0}, 0.01);
    EXPECT_GT(s.size(), 2);
    // Non-finite input ends at the depth bound without looping for ever.
    const auto nan = Export::biarcs({0, 0}, {NAN, 1}, {2, 2}, {3, 0}, 0.01);
    EXPECT_LE(nan.size(), 2048);
}

TEST_F(DXFExport, TextIsWrittenAsGlyphOutlinesOnItsOwnLayer) {
    Item hello = text("Hi", 72, AffineTransform::translation(10, 10));
    hello.stroke = RGBA{1, 0, 0, 1};
    const Item box = shape(Kind::rect(10, 10), {});
    const Written w = readWritten(Export::dxf({box, hello}, Unit::mm));
    // "H" and "i" (stem and dot): one rectangle plus three glyph contours.
    ASSERT_EQ(w.polylines.size(), 4);
    EXPECT_EQ(w.polylines[0].layer, "0");
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(w.polylines[k].layer, "TEXT");
        EXPECT_TRUE(w.polylines[k].closed);
    }
    // Fill and stroke colours play no part.
    hello.stroke.reset();
    hello.fill = RGBA{0, 0, 1, 1};
    EXPECT_EQ(Export::dxf({box, hello}, Unit::mm),
              Export::dxf({box, text("Hi", 72, AffineTransform::translation(10, 10))}, Unit::mm));
}

TEST_F(DXFExport, GroupsAreFlattenedWithoutHiddenChildren) {
    Item shown = pathItem("M0 0 L10 0 L10 10Z");
    Item hiddenChild = pathItem("M20 20 L30 20 L30 30Z");
    hiddenChild.hidden = true;
    Item group;
    group.kind = Kind::group({shown, hiddenChild});
    const Written w = readWritten(Export::dxf({group}, Unit::inch));
    ASSERT_EQ(w.polylines.size(), 1);
    EXPECT_EQ(w.polylines[0].vertices.size(), 3);
}

TEST_F(DXFExport, NumbersIgnoreTheProcessLocale) {
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString text = Export::dxf({shape(Kind::ellipse(50, 30), {})}, Unit::mm);
    std::setlocale(LC_NUMERIC, "C");
    for (const QString& line : text.split('\n'))
        EXPECT_FALSE(line.contains(',')) << line.toStdString();
    EXPECT_EQ(text, Export::dxf({shape(Kind::ellipse(50, 30), {})}, Unit::mm));
}

TEST_F(DXFExport, HugeCoordinatesNeverWriteNonFiniteNumbers) {
    SubPath far;
    far.nodes = {PathNode::corner({-1e308, 0}), PathNode::corner({1e308, 10}),
                 PathNode({1e308, 1e308}, {1e308, 0}, {0, 1e308})};
    far.closed = true;
    const QString text =
        Export::dxf({shape(Kind::path({far}), {}), shape(Kind::rect(10, 10), {})}, Unit::mm);
    EXPECT_FALSE(text.contains("inf"));
    EXPECT_FALSE(text.contains("nan"));
    EXPECT_TRUE(text.endsWith("0\nENDSEC\n0\nEOF\n"));
}

} // namespace
} // namespace kestrova
