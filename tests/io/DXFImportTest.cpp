// The DXF reader: pairs and units, every entity it reads, the items it
// makes, bulges, splines and the joining of loose pieces, and files that
// try to make it fail or hang.

#include "io/dxf/DXFImport.h"

#include "DXFFixtures.h"
#include "DXFImportSupport.h"
#include "support/CurveMeasure.h"
#include "support/FileHelpers.h"
#include "support/Sanitizers.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace kestrova {
namespace {

using namespace dxftest;
using DXFImport::Vertex;

// An ENTITIES section around the given pairs (one "code\nvalue" per entry).
QString entities(const QStringList& pairs, const QString& header = {}) {
    QString text = header;
    text += "0\nSECTION\n2\nENTITIES\n";
    for (const QString& p : pairs)
        text += p + "\n";
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

QString insunits(int code) {
    return QStringLiteral("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n%1\n0\nENDSEC\n").arg(code);
}

QString line(double x1, double y1, double x2, double y2) {
    return QStringLiteral("0\nLINE\n8\n0\n10\n%1\n20\n%2\n11\n%3\n21\n%4")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2);
}

Rect bounds(const SubPath& sub) {
    return toPath({sub}).pathBoundingBox();
}

double maxRadiusError(const SubPath& sub, Point centre, double r) {
    double worst = 0;
    for (const PathSegment& seg : segments(sub))
        for (Point q : testing::denseSamples(seg, 50))
            worst = std::max(worst, std::abs(distance(q, centre) - r));
    return worst;
}

TEST(DXFImport, ItemsAreUnfilledThinBlackPathsNamedByShape) {
    const QList<Item> items =
        DXFImport::parse(entities({line(0, 0, 1, 0), "0\nCIRCLE\n10\n5\n20\n5\n40\n1"}), Unit::pt);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "Line 1");
    EXPECT_EQ(items[1].name, "Shape 2");
    for (const Item& item : items) {
        EXPECT_TRUE(item.kind.isPath());
        EXPECT_FALSE(item.fill);
        EXPECT_EQ(item.stroke, (RGBA{0, 0, 0, 1}));
        EXPECT_EQ(item.strokeWidth, 0.5);
        EXPECT_FALSE(item.evenOdd);
        EXPECT_EQ(item.opacity, 1);
        EXPECT_FALSE(item.cornerRadius);
        EXPECT_FALSE(item.hidden);
        EXPECT_FALSE(item.locked);
        EXPECT_TRUE(item.transform.isIdentity());
    }
    EXPECT_NE(items[0].id, items[1].id);
}

TEST(DXFImport, UnitsComeFromTheHeaderElseTheDefault) {
    struct Case {
        QString header;
        Unit defaultUnit;
        double pointsPerUnit;
    };
    const QList<Case> cases = {
        {insunits(4), Unit::inch, 72 / 25.4},
        {insunits(1), Unit::mm, 72},
        {insunits(5), Unit::pt, 720 / 25.4},
        {insunits(6), Unit::pt, 72000 / 25.4},
        {insunits(2), Unit::mm, 72 / 25.4},
        {insunits(0), Unit::inch, 72},
        {QString(), Unit::pt, 1},
    };
    for (const Case& c : cases) {
        const SubPath sub =
            only(DXFImport::parse(entities({line(1, 2, 3, 2)}, c.header), c.defaultUnit));
        ASSERT_EQ(sub.nodes.size(), 2);
        EXPECT_NEAR(sub.nodes[0].p.x, 1 * c.pointsPerUnit, 1e-9);
        EXPECT_NEAR(sub.nodes[0].p.y, -2 * c.pointsPerUnit, 1e-9);
        EXPECT_NEAR(sub.nodes[1].p.x, 3 * c.pointsPerUnit, 1e-9);
    }
}

TEST(DXFImport, LineBreaksBlanksAndBrokenPairs) {
    const QString lf = entities({line(0, 0, 10, 0), line(10, 0, 10, 5)});
    const QList<Item> reference = DXFImport::parse(lf, Unit::mm);
    ASSERT_EQ(reference.size(), 1);
    const SubPath expected = *reference[0].kind.asPath()->begin();
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    QString indented = lf;
    indented.replace(QRegularExpression("(^|\n)(\\d+)\n"), "\\1  \\2\t\n");
    QString separators = lf;
    separators.replace("\n", QChar(0x2028));
    for (const QString& text : {crlf, indented, separators}) {
        const QList<Item> items = DXFImport::parse(text, Unit::mm);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(*items[0].kind.asPath(), QList<SubPath>{expected});
    }
    // A two whose first line is no integer is dropped whole; a code too
    // large for 64 bits too.
    const QString broken = entities({"x\ny", "99999999999999999999\n1", line(0, 0, 1, 1)});
    EXPECT_EQ(DXFImport::parse(broken, Unit::mm).size(), 1);
}

TEST(DXFImport, LineWithoutEndEndsAtTheOrigin) {
    const SubPath sub = only(DXFImport::parse(entities({"0\nLINE\n10\n5\n20\n5"}), Unit::pt));
    ASSERT_EQ(sub.nodes.size(), 2);
    EXPECT_EQ(sub.nodes[1].p, Point(0, -0.0));
}

TEST(DXFImport, NumbersReadOnlyWhenWhollyNumeric) {
    // The first 10 pair decides: "1.5x" does not read, so x counts as 0 and
    // the later 10 is not consulted.
    const SubPath sub = only(DXFImport::parse(
        entities({"0\nLINE\n10\n1.5x\n10\n7\n20\n+2\n11\n0x10\n21\n1e1"}), Unit::pt));
    ASSERT_EQ(sub.nodes.size(), 2);
    EXPECT_EQ(sub.nodes[0].p, Point(0, -2));
    EXPECT_EQ(sub.nodes[1].p, Point(16, -10));
}

TEST(DXFImport, PolylinesWithVerticesAndSeqend) {
    const QString square = "0\nPOLYLINE\n66\n1\n70\n1\n10\n0\n20\n0\n"
                           "0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n2\n20\n0\n"
                           "0\nVERTEX\n10\n2\n20\n2\n0\nVERTEX\n10\n0\n20\n2\n0\nSEQEND";
    const QList<Item> items = DXFImport::parse(entities({square}), Unit::pt);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Shape 1");
    const SubPath& sub = only(items);
    EXPECT_TRUE(sub.closed);
    EXPECT_EQ(sub.nodes.size(), 4);

    // No SEQEND: dropped; a new POLYLINE discards what was collected; a
    // vertex outside a polyline is ignored; other entities in between are
    // read and do not end the polyline.
    const QString messy =
        "0\nVERTEX\n10\n9\n20\n9\n"
        "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n50\n20\n50\n"
        "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n" +
        line(100, 100, 101, 100) +
        "\n0\nVERTEX\n10\n3\n20\n0\n0\nSEQEND\n"
        "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n70\n20\n70\n0\nVERTEX\n10\n80\n20\n70";
    const QList<Item> got = DXFImport::parse(entities({messy}), Unit::pt);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(bounds(got[0].kind.asPath()->first()), Rect(100, -100, 1, 0));
    EXPECT_EQ(bounds(got[1].kind.asPath()->first()), Rect(0, 0, 3, 0));
}

TEST(DXFImport, LightweightPolylineReadsVerticesInPairOrder) {
    // A 20 without a pending x is ignored; a 42 before any vertex too; a bad
    // 20 keeps x pending.
    const QString lw = "0\nLWPOLYLINE\n90\n3\n70\n0\n42\n5\n20\n9\n10\n0\n20\nbad\n20\n0\n"
                       "42\n1\n10\n2\n20\n0\n10\n2\n20\n3";
    const SubPath sub = only(DXFImport::parse(entities({lw}), Unit::pt));
    EXPECT_FALSE(sub.closed);
    // A half circle of two quarter pieces, then a straight edge.
    ASSERT_EQ(sub.nodes.size(), 4);
    EXPECT_TRUE(near(sub.nodes[0].p, {0, 0}));
    EXPECT_TRUE(near(sub.nodes[1].p, {1, 1}, 1e-9));
    EXPECT_TRUE(near(sub.nodes[2].p, {2, 0}));
    EXPECT_TRUE(near(sub.nodes[3].p, {2, -3}));
}

TEST(DXFImport, ArcRunsCounterClockwiseAsSeen) {
    const SubPath sub = only(
        DXFImport::parse(entities({"0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90"}), Unit::inch));
    ASSERT_GE(sub.nodes.size(), 2);
    EXPECT_TRUE(near(sub.nodes.first().p, {72, 0}, 1e-9));
    EXPECT_TRUE(near(sub.nodes.last().p, {0, -72}, 1e-9));
    EXPECT_FALSE(sub.closed);
    const Point mid = segments(sub)[0].pointAt(0.5);
    EXPECT_NEAR(mid.x, 50.9, 0.05);
    EXPECT_NEAR(mid.y, -50.9, 0.05);
    // A quarter circle of one cubic strays 0.027 % of its radius.
    EXPECT_LT(maxRadiusError(sub, {0, 0}, 72), 72 * 0.0003);

    // Equal angles draw nothing (EntitiesThatDrawNothingAreLeftOut).
    // 270° → 0°: three quarters.
    const SubPath big =
        only(DXFImport::parse(entities({"0\nARC\n40\n10\n50\n90\n51\n0"}), Unit::pt));
    EXPECT_EQ(bounds(big), Rect(-10, -10, 20, 20));
}

TEST(DXFImport, CircleIsAClosedFourNodeCurve) {
    const SubPath sub =
        only(DXFImport::parse(entities({"0\nCIRCLE\n10\n1\n20\n1\n40\n0.5"}), Unit::inch));
    EXPECT_TRUE(sub.closed);
    EXPECT_EQ(sub.nodes.size(), 4);
    EXPECT_EQ(sub.nodes[0].p, Point(108, -72));
    EXPECT_LT(maxRadiusError(sub, {72, -72}, 36), 0.02);
}

TEST(DXFImport, EllipseFullTurnClosesHalfTurnStaysOpen) {
    const QString full =
        "0\nELLIPSE\n10\n0\n20\n0\n11\n100\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307179586";
    const SubPath closed = only(DXFImport::parse(entities({full}), Unit::pt));
    EXPECT_TRUE(closed.closed);
    const Rect b = bounds(closed);
    EXPECT_NEAR(b.width(), 200, 0.1);
    EXPECT_NEAR(b.height(), 100, 0.1);

    const QString half =
        "0\nELLIPSE\n10\n0\n20\n0\n11\n0\n21\n100\n40\n0.5\n41\n0\n42\n3.141592653589793";
    const SubPath open = only(DXFImport::parse(entities({half}), Unit::pt));
    EXPECT_FALSE(open.closed);
    // Major axis up in the file, so down on screen; the minor half turns
    // through the file's −x side first.
    EXPECT_TRUE(near(open.nodes.first().p, {0, -100}, 0.01));
    EXPECT_TRUE(near(open.nodes.last().p, {0, 100}, 0.01));
    EXPECT_NEAR(bounds(open).minX(), -50, 0.1);
}

// A full ellipse 2 km, 200 km and 1e112 mm across: the closed fit's work
// does not grow with the size (200 km once ran out of memory, and 1e112
// overflowed a count), it stays one closed contour, brought within the
// editing range, and the 2 km one keeps its shape.
TEST(DXFImport, EllipsesOfAnySizeAreFittedWithBoundedWork) {
    for (const char* radius : {"1000000", "100000000", "1e112"}) {
        SCOPED_TRACE(radius);
        const QString ellipse =
            QStringLiteral("0\nELLIPSE\n10\n0\n20\n0\n11\n%1\n21\n0\n40\n0.5\n41\n0\n42\n"
                           "6.283185307179586")
                .arg(QLatin1String(radius));
        const SubPath closed = only(DXFImport::parse(entities({ellipse}), Unit::mm));
        EXPECT_TRUE(closed.closed);
        EXPECT_LE(closed.nodes.size(), 2000);
        const Rect b = bounds(closed);
        EXPECT_GE(b.minX(), -1e7);
        EXPECT_LE(b.maxX(), 1e7);
        if (QByteArray(radius) == "1000000") {
            const double r = 1e6 * 72 / 25.4;
            EXPECT_NEAR(b.width(), 2 * r, 1e-4 * r);
            EXPECT_NEAR(b.height(), r, 1e-4 * r);
        }
    }
}

TEST(DXFImport, SplinesThroughControlPointsOrFitPoints) {
    // Degree 3, four control points, clamped knots: a Bézier curve.
    const QString bezier =
        "0\nSPLINE\n70\n8\n71\n3\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n"
        "40\n1\n40\n1\n10\n0\n20\n0\n10\n0\n20\n10\n10\n10\n20\n10\n10\n10\n20\n0";
    const SubPath sub = only(DXFImport::parse(entities({bezier}), Unit::pt));
    EXPECT_FALSE(sub.closed);
    const SubPath truth = testing::cornerSubPath({}, false);
    SubPath expected;
    expected.nodes = {PathNode({0, 0}, {0, 0}, {0, -10}), PathNode({10, 0}, {10, -10}, {10, 0})};
    EXPECT_LT(testing::curveDistance(sub, expected), 0.07);

    // Knot count wrong: fit points when there are some, nothing otherwise.
    const QString noKnots =
        "0\nSPLINE\n71\n3\n40\n0\n10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n0\n10\n3\n20\n1";
    EXPECT_TRUE(DXFImport::parse(entities({noKnots}), Unit::pt).isEmpty());
    const QString fit = noKnots + "\n11\n0\n21\n0\n11\n5\n21\n0\n11\n10\n21\n0";
    const SubPath fitted = only(DXFImport::parse(entities({fit}), Unit::pt));
    EXPECT_EQ(bounds(fitted), Rect(0, 0, 10, 0));

    // A closed flag closes the curve.
    const QString periodic = "0\nSPLINE\n70\n1\n71\n1\n40\n0\n40\n0\n40\n1\n40\n2\n40\n3\n40\n3\n"
                             "10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n0";
    EXPECT_TRUE(only(DXFImport::parse(entities({periodic}), Unit::pt)).closed);
}

TEST(DXFImport, WhatIsNotReadGivesNothing) {
    const QString text =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n" + line(0, 0, 5, 5) + "\n0\nENDBLK\n0\nENDSEC\n" +
        entities({"0\nTEXT\n10\n0\n20\n0\n1\nHello", "0\nINSERT\n2\nB\n10\n0\n20\n0",
                  "0\nHATCH\n10\n0\n20\n0", "0\nPOINT\n10\n1\n20\n1", "0\nline\n10\n1\n11\n2"});
    EXPECT_TRUE(DXFImport::parse(text, Unit::mm).isEmpty());
    EXPECT_TRUE(DXFImport::parse("", Unit::mm).isEmpty());
    EXPECT_TRUE(DXFImport::parse("0\nEOF\n", Unit::mm).isEmpty());
}

// Entities that draw nothing are left out: shown nowhere, they would still
// count in the bounds, and a zero-radius arc 3 km away would carry the
// circle beside it there when the file is placed.
TEST(DXFImport, EntitiesThatDrawNothingAreLeftOut) {
    const QString circle = "0\nCIRCLE\n10\n30\n20\n5\n40\n10";
    const QStringList nothing = {
        "0\nARC\n10\n3000000\n20\n0\n40\n0\n50\n10\n51\n200", // no radius
        "0\nARC\n10\n0\n20\n0\n40\n5\n50\n30\n51\n30",        // equal angles
        line(-2e6, 4, -2e6, 4),                               // no length
        "0\nCIRCLE\n10\n0\n20\n-1e6\n40\n0",                  // no radius
        "0\nLWPOLYLINE\n90\n1\n70\n0\n10\n4e6\n20\n4e6",      // one vertex
        "0\nLWPOLYLINE\n90\n3\n70\n1\n10\n7\n20\n7\n10\n7\n20\n7\n10\n7\n20\n7",
        "0\nELLIPSE\n10\n9e5\n20\n0\n11\n0\n21\n0\n40\n0.5\n41\n0\n42\n6.28", // no axis
        // Wholly beyond the editing range: brought to its corner, a point.
        "0\nCIRCLE\n10\n1e9\n20\n1e9\n40\n1",
    };
    for (const QString& entity : nothing) {
        SCOPED_TRACE(entity.toStdString());
        const QList<Item> items = DXFImport::parse(entities({circle, entity}), Unit::mm);
        ASSERT_EQ(items.size(), 1);
        EXPECT_NEAR(Geometry::shared().worldBounds(items[0]).midX(), 30 * 72 / 25.4, 1e-9);
    }
    EXPECT_TRUE(DXFImport::parse(entities(nothing), Unit::mm).isEmpty());
}

TEST(DXFImport, NonFiniteNumbersSkipTheEntityOnly) {
    const QStringList hostile = {
        "0\nLINE\n10\nnan\n20\n0\n11\n1\n21\n1",
        "0\nCIRCLE\n10\n0\n20\n0\n40\ninf",
        "0\nARC\n10\n0\n20\n0\n40\n1\n50\n1e999\n51\n0",
        "0\nELLIPSE\n11\n1\n21\n0\n40\nnan\n42\n6.28",
        "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n42\ninf\n10\n1\n20\n1",
        "0\nLWPOLYLINE\n70\nnan\n10\n0\n20\n0\n10\n1\n20\n1",
        "0\nSPLINE\n70\n0\n71\n1e30\n40\n0\n40\n1\n10\n0\n20\n0",
        "0\nSPLINE\n70\n0\n71\n-2\n40\n0\n10\n0\n20\n0\n10\n1\n20\n1",
        "0\nSPLINE\n70\n0\n71\n1\n40\n0\n40\n0\n40\nnan\n40\n1\n10\n0\n20\n0\n10\n1\n20\n1",
        "0\nLINE\n10\n1e308\n20\n0\n11\n0\n21\n0",
        line(0, 0, 3, 4),
    };
    const QList<Item> items = DXFImport::parse(entities(hostile), Unit::mm);
    for (const Item& item : items)
        for (const SubPath& sub : *item.kind.asPath())
            for (const PathNode& n : sub.nodes)
                EXPECT_TRUE(n.p.isFinite() && n.i.isFinite() && n.o.isFinite());
    ASSERT_GE(items.size(), 1);
    EXPECT_NEAR(bounds(items.last().kind.asPath()->first()).width(), 3 * 72 / 25.4, 1e-9);
}

TEST(DXFImport, HostileCountsFinishQuickly) {
    QElapsedTimer timer;
    timer.start();
    // 60,000 lines piled on one spot, 60,000 unconnected lines, a spline of
    // absurd degree, arcs with absurd angles.
    QStringList pairs;
    for (int k = 0; k < 60000; ++k)
        pairs << "0\nLINE\n10\n0\n20\n0\n11\n0.0001\n21\n0";
    for (int k = 0; k < 60000; ++k)
        pairs << line(k * 10, 0, k * 10 + 1, 0);
    QString spline = "0\nSPLINE\n70\n0\n71\n3000";
    for (int k = 0; k < 6002; ++k)
        spline += "\n40\n" + QString::number(k);
    for (int k = 0; k < 3001; ++k)
        spline += QStringLiteral("\n10\n%1\n20\n0").arg(k);
    pairs << spline;
    pairs << "0\nARC\n40\n1\n50\n-1e300\n51\n1e300";
    // A spline of 10,000 control points: sampled and fitted, not refused.
    QString longSpline = "0\nSPLINE\n70\n0\n71\n3\n40\n0\n40\n0\n40\n0\n40\n0";
    for (int k = 1; k <= 9996; ++k)
        longSpline += "\n40\n" + QString::number(k);
    longSpline += "\n40\n9997\n40\n9997\n40\n9997\n40\n9997";
    for (int k = 0; k < 10000; ++k)
        longSpline += QStringLiteral("\n10\n%1\n20\n%2").arg(k).arg(k % 2 ? 1e6 : -1e6);
    pairs << longSpline;
    const QList<Item> items = DXFImport::parse(entities(pairs), Unit::mm);
    EXPECT_GE(items.size(), 60001);
    // A guard against a hang: the budgets keep this to a few seconds.
    EXPECT_LT(timer.elapsed(), 20000 * test::sanitizerSlowdown);
}

// ---- bulges ----

TEST(DXFBulgePath, HalfCircleBelowTheChordAsSeen) {
    const auto sub = DXFImport::bulgePath({{{0, 0}, 1}, {{2, 0}, 0}}, false);
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->nodes.size(), 3);
    EXPECT_TRUE(near(sub->nodes[1].p, {1, 1}));
    EXPECT_TRUE(near(sub->nodes[2].p, {2, 0}));
    EXPECT_LT(maxRadiusError(*sub, {1, 0}, 1), 0.001);
    // A negative bulge turns the other way.
    const auto other = DXFImport::bulgePath({{{0, 0}, -1}, {{2, 0}, 0}}, false);
    EXPECT_TRUE(near(other->nodes[1].p, {1, -1}));
}

TEST(DXFBulgePath, ArcsLongerThanAHalfCircle) {
    // Bulge tan(270°/4): three quarters of a circle through the chord.
    const double bulge = std::tan(1.5 * std::numbers::pi / 4);
    const auto sub = DXFImport::bulgePath({{{0, 0}, bulge}, {{2, 0}, 0}}, false);
    ASSERT_TRUE(sub);
    const double r = std::sqrt(2.0);
    // Below the chord as seen, so the centre lies below it too.
    EXPECT_LT(maxRadiusError(*sub, {1, 1}, r), r * 0.0003);
    EXPECT_NEAR(bounds(*sub).maxY(), 1 + r, 1e-3);
    EXPECT_NEAR(bounds(*sub).minY(), 0, 1e-9);
}

TEST(DXFBulgePath, ClosedSquareAndDegenerateEdges) {
    const auto square =
        DXFImport::bulgePath({{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}, {{0, 1}, 0}}, true);
    ASSERT_TRUE(square);
    EXPECT_TRUE(square->closed);
    ASSERT_EQ(square->nodes.size(), 4);
    EXPECT_EQ(square->nodes[0], PathNode::corner({0, 0}));
    // A bulged edge between equal points adds nothing.
    const auto same = DXFImport::bulgePath({{{0, 0}, 0.5}, {{0, 0}, 0}, {{3, 0}, 0}}, false);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->nodes.size(), 2);
    EXPECT_FALSE(DXFImport::bulgePath({{{0, 0}, 1}}, false));
    EXPECT_FALSE(DXFImport::bulgePath({{{0, 0}, NAN}, {{1, 0}, 0}}, false));
}

// ---- splines ----

TEST(DXFSampleSpline, DegreeOneFollowsItsControlPolygon) {
    const std::vector<Point> ctrl = {{0, 0}, {10, 0}, {10, 10}};
    const auto samples = DXFImport::sampleSpline(1, {0, 0, 1, 2, 2}, ctrl, {});
    ASSERT_EQ(samples.size(), 49);
    for (Point p : samples)
        EXPECT_LT(std::min(distanceToSegment(p, ctrl[0], ctrl[1]),
                           distanceToSegment(p, ctrl[1], ctrl[2])),
                  1e-9);
    EXPECT_TRUE(near(samples.front(), {0, 0}));
    EXPECT_TRUE(near(samples.back(), {10, 10}, 1e-6));
}

TEST(DXFSampleSpline, CubicCountsAndWeights) {
    const std::vector<Point> ctrl = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    const auto plain = DXFImport::sampleSpline(3, knots, ctrl, {});
    ASSERT_EQ(plain.size(), 65);
    // Equal weights: the same curve.
    const auto equal = DXFImport::sampleSpline(3, knots, ctrl, {2, 2, 2, 2});
    ASSERT_EQ(equal.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
        EXPECT_TRUE(near(plain[k], equal[k], 1e-9));
    // A heavier second point pulls the curve towards it.
    const auto heavy = DXFImport::sampleSpline(3, knots, ctrl, {1, 5, 1, 1});
    EXPECT_LT(distance(heavy[16], ctrl[1]), distance(plain[16], ctrl[1]));
    // Preconditions not met: nothing.
    EXPECT_TRUE(DXFImport::sampleSpline(4, knots, ctrl, {}).empty());
    EXPECT_TRUE(DXFImport::sampleSpline(3, {0, 1}, ctrl, {}).empty());
    EXPECT_TRUE(DXFImport::sampleSpline(-1, knots, ctrl, {}).empty());
}

// ---- chaining ----

SubPath piece(std::initializer_list<Point> points) {
    return testing::cornerSubPath(points, false);
}

TEST(DXFChain, JoinsReversingWhereNeeded) {
    const Point a{0, 0}, b{10, 0}, c{10, 10}, d{0, 10};
    const QList<SubPath> out =
        DXFImport::chain({piece({a, b}), piece({c, b}), piece({c, d})}, 0.01);
    ASSERT_EQ(out.size(), 1);
    EXPECT_FALSE(out[0].closed);
    ASSERT_EQ(out[0].nodes.size(), 4);
    EXPECT_EQ(out[0].nodes[0].p, a);
    EXPECT_EQ(out[0].nodes[1].p, b);
    EXPECT_EQ(out[0].nodes[2].p, c);
    EXPECT_EQ(out[0].nodes[3].p, d);
}

TEST(DXFChain, PrependsAtTheStart) {
    const QList<SubPath> out = DXFImport::chain(
        {piece({{5, 0}, {9, 0}}), piece({{0, 0}, {5, 0}}), piece({{0, 0}, {-3, 0}})}, 0.01);
    ASSERT_EQ(out.size(), 1);
    ASSERT_EQ(out[0].nodes.size(), 4);
    EXPECT_EQ(out[0].nodes[0].p, Point(-3, 0));
    EXPECT_EQ(out[0].nodes[3].p, Point(9, 0));
}

TEST(DXFChain, ClosesLoopsButNotTwoNodePieces) {
    const QList<SubPath> triangle = DXFImport::chain(
        {piece({{0, 0}, {10, 0}}), piece({{10, 0}, {5, 8}}), piece({{5, 8}, {0, 0}})}, 0.01);
    ASSERT_EQ(triangle.size(), 1);
    EXPECT_TRUE(triangle[0].closed);
    EXPECT_EQ(triangle[0].nodes.size(), 3);

    const QList<SubPath> stub = DXFImport::chain({piece({{0, 0}, {0, 0}})}, 0.01);
    ASSERT_EQ(stub.size(), 1);
    EXPECT_FALSE(stub[0].closed);
    EXPECT_EQ(stub[0].nodes.size(), 2);
}

TEST(DXFChain, ToleranceIsTwoThousandthsOfAUnit) {
    // 0.003 mm apart: not joined; 0.002 mm apart: joined.
    const QList<Item> apart =
        DXFImport::parse(entities({line(0, 0, 1, 0), line(1.003, 0, 2, 0)}), Unit::mm);
    EXPECT_EQ(apart.size(), 2);
    const QList<Item> touching =
        DXFImport::parse(entities({line(0, 0, 1, 0), line(1.0015, 0, 2, 0)}), Unit::mm);
    EXPECT_EQ(touching.size(), 1);
    // Four lines round a square: one closed "Shape 1".
    const QList<Item> square = DXFImport::parse(
        entities({line(0, 0, 1, 0), line(1, 1, 1, 0), line(1, 1, 0, 1), line(0, 0, 0, 1)}),
        Unit::mm);
    ASSERT_EQ(square.size(), 1);
    EXPECT_EQ(square[0].name, "Shape 1");
    EXPECT_EQ(only(square).nodes.size(), 4);
}

TEST(DXFChain, ClosedPiecesPassThroughAndOrderFollowsSeeds) {
    SubPath ring = piece({{0, 0}, {5, 0}, {5, 5}});
    ring.closed = true;
    const SubPath touching = piece({{0, 0}, {-5, 0}});
    const QList<SubPath> out = DXFImport::chain({SubPath(), ring, touching}, 0.1);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], ring);
    EXPECT_EQ(out[1], touching);
}

TEST(DXFChain, HandlesTravelWithTheirNodes) {
    SubPath curve;
    curve.nodes = {PathNode({0, 0}, {0, 0}, {1, 1}), PathNode({3, 0}, {2, 1}, {3, 0})};
    // The curve reversed and appended after a line ending at its end.
    const QList<SubPath> out = DXFImport::chain({piece({{6, 0}, {3, 0}}), curve}, 0.01);
    ASSERT_EQ(out.size(), 1);
    ASSERT_EQ(out[0].nodes.size(), 3);
    EXPECT_EQ(out[0].nodes[1], PathNode({3, 0}, {3, 0}, {2, 1}));
    EXPECT_EQ(out[0].nodes[2], PathNode({0, 0}, {1, 1}, {0, 0}));
}

} // namespace
} // namespace kestrova

namespace kestrova {
namespace {

TEST(DXFImport, EveryEntityOfTheHandMadeFixture) {
    const QList<Item> items = DXFImport::parse(
        QString::fromUtf8(testing::contents(KESTROVA_FIXTURES_DIR "/dxf/entities.dxf")),
        Unit::inch);
    QStringList names;
    for (const Item& item : items)
        names << item.name;
    // Two lines joined, the lightweight polyline, the polyline, circle,
    // arc, ellipse, rational spline and fit-point spline.
    EXPECT_EQ(names, QStringList({"Line 1", "Shape 2", "Shape 3", "Shape 4", "Line 5", "Shape 6",
                                  "Line 7", "Line 8"}));
    // Millimetres from the header, whatever the default.
    EXPECT_NEAR(dxftest::boundsOf(items).width(), 110 * 72 / 25.4, 1);
}

} // namespace
} // namespace kestrova

namespace kestrova {
namespace {

// The joining rule read literally: scan the whole pool for every join.
QList<SubPath> chainByScanning(QList<SubPath> pool, double tol) {
    pool.removeIf([](const SubPath& s) { return s.nodes.isEmpty(); });
    const auto within = [tol](Point a, Point b) { return distance(a, b) <= tol; };
    const auto reversed = [](SubPath s) {
        std::reverse(s.nodes.begin(), s.nodes.end());
        for (PathNode& n : s.nodes)
            std::swap(n.i, n.o);
        return s;
    };
    QList<SubPath> out;
    while (!pool.isEmpty()) {
        SubPath cur = pool.takeFirst();
        if (cur.closed) {
            out.append(cur);
            continue;
        }
        for (;;) {
            if (cur.nodes.size() > 2 && within(cur.nodes.last().p, cur.nodes.first().p)) break;
            qsizetype found = -1;
            int test = 0;
            for (qsizetype k = 0; k < pool.size() && found < 0; ++k) {
                const SubPath& w = pool[k];
                if (w.closed) continue;
                const Point a = w.nodes.first().p, b = w.nodes.last().p;
                test = within(a, cur.nodes.last().p)    ? 1
                       : within(b, cur.nodes.last().p)  ? 2
                       : within(b, cur.nodes.first().p) ? 3
                       : within(a, cur.nodes.first().p) ? 4
                                                        : 0;
                if (test) found = k;
            }
            if (found < 0) break;
            SubPath w = pool.takeAt(found);
            if (test == 2 || test == 4) w = reversed(w);
            if (test <= 2) {
                cur.nodes.last().o = w.nodes.first().o;
                cur.nodes.append(w.nodes.mid(1));
            } else {
                w.nodes.last().o = cur.nodes.first().o;
                w.nodes.append(cur.nodes.mid(1));
                cur.nodes = w.nodes;
            }
        }
        if (cur.nodes.size() > 2 && within(cur.nodes.last().p, cur.nodes.first().p)) {
            cur.nodes.first().i = cur.nodes.last().i;
            cur.nodes.removeLast();
            cur.closed = true;
        }
        out.append(cur);
    }
    return out;
}

// Two crowds of ends just beyond the tolerance of each other, every piece
// running from one of them to a point of its own: each crowd is looked
// through for every join at the other, yet every pair still joins (no
// piece is left unjoined by a limit on the work).
TEST(DXFChain, CrowdedEndsAllJoin) {
    const int n = 15000;
    const Point x(0.005, 0.005), y(0.0155, 0.005);
    QList<SubPath> pieces;
    for (int k = 0; k < n; ++k)
        pieces.append(piece({y, {1000.0 + k, 500}}));
    for (int k = 0; k < n; ++k)
        pieces.append(piece({x, {-1000.0 - k, 500}}));
    const QList<SubPath> out = DXFImport::chain(pieces, 0.01);
    ASSERT_EQ(out.size(), n);
    for (int k = 0; k < n; ++k) {
        const bool fromY = k < n / 2;
        const int first = fromY ? 2 * k : 2 * (k - n / 2);
        const double far = fromY ? 1000.0 + first : -1000.0 - first;
        ASSERT_EQ(out[k].nodes.size(), 3) << k;
        EXPECT_EQ(out[k].nodes[0].p, Point(far + (fromY ? 1 : -1), 500)) << k;
        EXPECT_EQ(out[k].nodes[1].p, fromY ? y : x) << k;
        EXPECT_EQ(out[k].nodes[2].p, Point(far, 500)) << k;
    }
}

// Lines meeting at one vertex with rounding noise: n starts on n distinct
// spots within the tolerance of each other, every far end on its own. Each
// look at the crowd must cost a few nodes, not a scan of the crowd: all
// pairs join (no limit on the work cuts them off), and the work grows in
// proportion to the lines. With `budget`, the work stops there and every
// piece still comes out.
std::vector<SubPath> crowdAtOneVertex(int n, double tol) {
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<SubPath> out;
    for (int k = 0; k < n; ++k) {
        const double r = 0.45 * tol * std::sqrt(unit(rng)), a = 2 * std::numbers::pi * unit(rng);
        out.push_back(piece({{40 + r * std::cos(a), 40 + r * std::sin(a)}, {1000.0 + k, 500}}));
    }
    return out;
}

TEST(DXFChain, CrowdedDistinctEndsJoinInWorkInProportion) {
    const double tol = 0.002 * 72 / 25.4;
    for (const int n : {2000, 20000}) {
        SCOPED_TRACE(n);
        const std::vector<SubPath> crowd = crowdAtOneVertex(n, tol);
        const QList<SubPath> pieces(crowd.begin(), crowd.end());
        std::int64_t work = 0;
        const QList<SubPath> out = DXFImport::chain(pieces, tol, DXFImport::chainBudget, &work);
        // Each seed takes the next line at the vertex, prepended reversed.
        ASSERT_EQ(out.size(), n / 2);
        for (int k = 0; k < n / 2; ++k) {
            ASSERT_EQ(out[k].nodes.size(), 3) << k;
            EXPECT_EQ(out[k].nodes[0].p, pieces[2 * k + 1].nodes.last().p) << k;
            EXPECT_EQ(out[k].nodes[1].p, pieces[2 * k + 1].nodes.first().p) << k;
            EXPECT_EQ(out[k].nodes[2].p, pieces[2 * k].nodes.last().p) << k;
        }
        EXPECT_LT(work, 100 * n);
    }
}

TEST(DXFChain, TheBudgetBoundsTheWorkAndLosesNoPiece) {
    const double tol = 0.002 * 72 / 25.4;
    const std::vector<SubPath> crowd = crowdAtOneVertex(5000, tol);
    const QList<SubPath> pieces(crowd.begin(), crowd.end());
    for (const std::int64_t budget : {0, 1, 500, 20000}) {
        SCOPED_TRACE(budget);
        std::int64_t work = 0;
        const QList<SubPath> out = DXFImport::chain(pieces, tol, budget, &work);
        EXPECT_LE(work, budget + 1);
        // Every join merges two nodes into one; nothing else is lost.
        qsizetype nodes = 0;
        for (const SubPath& sub : out)
            nodes += sub.nodes.size();
        EXPECT_EQ(nodes, 2 * pieces.size() - (pieces.size() - out.size()));
        EXPECT_GE(out.size(), pieces.size() / 2);
    }
}

TEST(DXFChain, SameResultAsScanningThePoolForEveryJoin) {
    std::mt19937 rng(21);
    // Ends on a coarse lattice with a little noise, so that many pieces
    // meet, some just within and some just beyond the tolerance.
    std::uniform_int_distribution<int> lattice(0, 6);
    std::uniform_real_distribution<double> noise(-0.006, 0.006);
    const auto end = [&] { return Point(lattice(rng) + noise(rng), lattice(rng) + noise(rng)); };
    for (int round = 0; round < 300; ++round) {
        QList<SubPath> pieces;
        const int count = 1 + int(rng() % 40);
        for (int k = 0; k < count; ++k) {
            SubPath s;
            const int nodes = 1 + int(rng() % 3);
            for (int j = 0; j < nodes; ++j) {
                const Point p = end();
                s.nodes.append(PathNode(p, p + Point(0.1, 0), p - Point(0, 0.1)));
            }
            s.closed = rng() % 10 == 0;
            pieces.append(s);
        }
        ASSERT_EQ(DXFImport::chain(pieces, 0.01), chainByScanning(pieces, 0.01)) << round;
    }
    // Larger pools: a tree of many levels, ends crowding on the lattice.
    std::uniform_int_distribution<int> wide(0, 25);
    for (int round = 0; round < 4; ++round) {
        QList<SubPath> pieces;
        for (int k = 0; k < 2500; ++k) {
            SubPath s;
            for (int j = 0; j < 2; ++j) {
                const Point p(wide(rng) + noise(rng), wide(rng) + noise(rng));
                s.nodes.append(PathNode(p, p + Point(0.1, 0), p - Point(0, 0.1)));
            }
            s.closed = rng() % 20 == 0;
            pieces.append(s);
        }
        ASSERT_EQ(DXFImport::chain(pieces, 0.01), chainByScanning(pieces, 0.01)) << round;
    }
}

} // namespace
} // namespace kestrova
