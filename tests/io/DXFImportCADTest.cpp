// The DXF reader on files as CAD programs write them: text in the code page
// of files before AutoCAD 2007, mirrored circles, arcs, polylines and
// ellipses (extrusion (0, 0, −1)), and splines given only by their fit
// points.
// ezdxf's reading of the same kinds of entity is compared in
// dxf_consumer.py.

#include "io/dxf/DXFEncoding.h"
#include "io/dxf/DXFImport.h"

#include "DXFImportSupport.h"

#include "model/PathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kestrova {
namespace {

using namespace dxftest;

QByteArray header(const QByteArray& version, const QByteArray& codePage) {
    QByteArray h = "0\nSECTION\n2\nHEADER\n";
    if (!version.isEmpty()) h += "9\n$ACADVER\n1\n" + version + "\n";
    if (!codePage.isEmpty()) h += "9\n$DWGCODEPAGE\n3\n" + codePage + "\n";
    return h + "0\nENDSEC\n";
}

QByteArray layerTable(const QByteArray& name) {
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n" + name +
           "\n70\n0\n0\nENDTAB\n0\nENDSEC\n";
}

QByteArray entities(const QByteArray& body) {
    return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

const QByteArray circle = "0\nCIRCLE\n8\n0\n10\n30\n20\n5\n40\n10\n";

TEST(DXFEncoding, TextBeforeAutoCAD2007IsInItsCodePage) {
    const QString german = QString::fromUtf8("Maße Ø 20°");
    const QString russian = QString::fromUtf8("Слой");
    const struct {
        const char* what;
        QByteArray file;
        std::optional<QString> layer; // none: the file is refused
    } cases[] = {
        {"R2000 in code page 1252",
         header("AC1015", "ANSI_1252") + layerTable(german.toLatin1()) + entities(circle), german},
        {"R12 in code page 1251",
         header("AC1009", "ANSI_1251") + layerTable("\xD1\xEB\xEE\xE9") + entities(circle),
         russian},
        // The default code page of a file that names none.
        {"R2000 without code page", header("AC1015", {}) + layerTable("\x80 5") + entities(circle),
         QString::fromUtf8("€ 5")},
        {"code page without a decoder",
         header("AC1015", "ANSI_99999") + layerTable("\xD8") + entities(circle),
         QString::fromUtf8("Ø")},
        // From AutoCAD 2007 on files are UTF-8, whatever the code page says.
        {"R2007 in UTF-8",
         header("AC1021", "ANSI_1252") + layerTable(german.toUtf8()) + entities(circle), german},
        {"R2018 that is no UTF-8",
         header("AC1032", "ANSI_1252") + layerTable("\xD8") + entities(circle), std::nullopt},
        // A file without a header is UTF-8 when it can be, else Latin-1.
        {"no header, UTF-8", layerTable(german.toUtf8()) + entities(circle), german},
        {"no header, one byte", layerTable(german.toLatin1()) + entities(circle), german},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> text = DXFEncoding::decode(c.file);
        ASSERT_EQ(text.has_value(), c.layer.has_value());
        if (!text) continue;
        EXPECT_TRUE(text->contains(QStringLiteral("\n2\n") + *c.layer + QStringLiteral("\n")))
            << text->toStdString();
        EXPECT_EQ(DXFImport::parse(*text, Unit::mm).size(), 1);
    }
}

// Byte 0x85 is "…" in code page 1252 but the line break NEL in ISO 8859-1
// (and in Latin-1, the fallback of a page Qt cannot decode). In a layer
// name it must stay part of the name: the line and the circle after it
// read the same whatever the page, with line ends of any kind.
TEST(DXFEncoding, ACodePageByteThatDecodesToALineBreakStaysInItsValue) {
    const QByteArray body = layerTable("Plan\x85") +
                            entities("0\nLINE\n8\nPlan\x85\n10\n1\n20\n2\n11\n3\n21\n4\n" + circle);
    const struct {
        const char* page;
        QString layer;
    } cases[] = {
        {"ANSI_1252", QString::fromUtf8("Plan…")},
        {"ISO8859-1", QStringLiteral("Plan\u0085")},
        {"ANSI_99999", QStringLiteral("Plan\u0085")},
    };
    for (const auto& c : cases)
        for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(c.page) + (lineEnd[0] == '\r' ? " CR" : "") +
                         (lineEnd[1] == '\n' ? "LF" : ""));
            QByteArray file = header("AC1015", c.page) + body;
            file.replace("\n", lineEnd);
            const std::optional<QString> text = DXFEncoding::decode(file);
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->contains(QStringLiteral("\n8\n") + c.layer + QStringLiteral("\n")));
            const QList<Item> items =
                DXFImport::parse(*text, Unit::pt, DXFImport::LineEnds::lineFeeds);
            ASSERT_EQ(items.size(), 2);
            const SubPath& line = items[0].kind.asPath()->first();
            ASSERT_EQ(line.nodes.size(), 2);
            EXPECT_EQ(line.nodes[0].p, Point(1, -2));
            EXPECT_EQ(line.nodes[1].p, Point(3, -4));
            EXPECT_TRUE(items[1].kind.asPath()->first().closed);
        }
}

TEST(DXFEncoding, CodePageNames) {
    EXPECT_EQ(DXFEncoding::decoderName("ANSI_1252"), "windows-1252");
    EXPECT_EQ(DXFEncoding::decoderName("ansi_932"), "windows-932");
    EXPECT_EQ(DXFEncoding::decoderName("DOS850"), "cp850");
    EXPECT_EQ(DXFEncoding::decoderName("ISO8859-2"), "ISO-8859-2");
    EXPECT_EQ(DXFEncoding::decoderName("ANSI_"), "");
    EXPECT_EQ(DXFEncoding::decoderName("UTF-7"), "");
}

// ---- Mirrored entities

SubPath read(const QByteArray& entity) {
    return only(DXFImport::parse(QString::fromLatin1(entities(entity)), Unit::pt));
}

const QByteArray mirrored = "210\n0\n220\n0\n230\n-1\n";

TEST(DXFImport, MirroredCircleLiesAcrossTheYAxis) {
    const double mm = 72 / 25.4;
    const QList<Item> items =
        DXFImport::parse(QString::fromLatin1(entities(circle + mirrored)), Unit::mm);
    const Rect bounds = toPath({only(items)}).pathBoundingBox();
    EXPECT_NEAR(bounds.midX(), -30 * mm, 1e-9);
    EXPECT_NEAR(bounds.midY(), -5 * mm, 1e-9);
    // The plain plane, written out, changes nothing.
    const Rect plain = toPath({read("0\nCIRCLE\n10\n30\n20\n5\n40\n10\n210\n0\n220\n0\n230\n1\n")})
                           .pathBoundingBox();
    EXPECT_NEAR(plain.midX(), 30, 1e-9);
}

TEST(DXFImport, MirroredArcKeepsItsPointsMirrored) {
    // In its plane: a quarter from 0° to 90° about (10, 0). Mirrored, it runs
    // from (−11, 0) to (−10, 1) in the file through the 135° direction.
    const SubPath sub = read("0\nARC\n10\n10\n20\n0\n40\n1\n50\n0\n51\n90\n" + mirrored);
    ASSERT_GE(sub.nodes.size(), 2);
    const Point a = sub.nodes.first().p, b = sub.nodes.last().p;
    EXPECT_TRUE((near(a, {-11, 0}) && near(b, {-10, -1})) ||
                (near(a, {-10, -1}) && near(b, {-11, 0})));
    const Point mid = segments(sub)[0].pointAt(0.5);
    EXPECT_NEAR(mid.x, -10 - std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(mid.y, -std::sqrt(0.5), 1e-3);
}

TEST(DXFImport, MirroredPolylinesBulgeTheMirroredWay) {
    // A bulge of 1 from (0, 0) to (2, 0) passes below the chord in its
    // plane, through (1, −1); mirrored, from (0, 0) to (−2, 0) through
    // (−1, −1), which is (−1, 1) with y down.
    const QByteArray lw = "0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n";
    const QByteArray heavy = "0\nPOLYLINE\n66\n1\n70\n0\n" + mirrored +
                             "0\nVERTEX\n10\n0\n20\n0\n42\n1\n0\nVERTEX\n10\n2\n20\n0\n0\nSEQEND\n";
    for (const SubPath& sub : {read(lw + mirrored), read(heavy)}) {
        ASSERT_GE(sub.nodes.size(), 2);
        EXPECT_TRUE(near(sub.nodes.first().p, {0, 0}));
        EXPECT_TRUE(near(sub.nodes.last().p, {-2, 0}));
        EXPECT_TRUE(near(segments(sub)[0].pointAt(1), {-1, 1}, 1e-9));
    }
}

// An ellipse keeps its centre and major axis in the world whatever its
// plane; mirrored, its minor axis points the other way, so the arc from
// parameter 0.3 to 1.9 about (30, 5) with major axis (10, 0) and ratio 0.5
// runs below the major axis in the file ((30 + 10 cos t, 5 − 5 sin t))
// instead of above it. With y down, the file's y is −y.
TEST(DXFImport, MirroredEllipseRunsOnTheOtherSideOfItsMajorAxis) {
    const QByteArray arc = "0\nELLIPSE\n10\n30\n20\n5\n11\n10\n21\n0\n40\n0.5\n41\n0.3\n42\n1.9\n";
    for (const double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        const SubPath sub = read(side > 0 ? arc : arc + mirrored);
        ASSERT_GE(sub.nodes.size(), 2);
        for (double t = 0.3; t <= 1.9; t += 0.05) {
            const Point want(30 + 10 * std::cos(t), -(5 + side * 5 * std::sin(t)));
            double nearest = INFINITY;
            for (const PathSegment& seg : segments(sub))
                for (int k = 0; k <= 200; ++k)
                    nearest = std::min(nearest, distance(seg.pointAt(k / 200.0), want));
            EXPECT_LT(nearest, 0.1) << t;
        }
        EXPECT_TRUE(near(sub.nodes.first().p,
                         {30 + 10 * std::cos(0.3), -(5 + side * 5 * std::sin(0.3))}, 1e-6));
    }
}

TEST(DXFImport, EntitiesInATiltedPlaneAreLeftOut) {
    EXPECT_TRUE(DXFImport::parse(QString::fromLatin1(entities(
                                     circle + "210\n1\n220\n0\n230\n0\n" +
                                     "0\nARC\n40\n1\n50\n0\n51\n90\n210\n0.6\n220\n0\n230\n0.8\n" +
                                     "0\nELLIPSE\n11\n1\n40\n0.5\n42\n6.28\n220\n1\n230\n0\n")),
                                 Unit::mm)
                    .isEmpty());
}

// ---- Splines through fit points

QByteArray fitSpline(std::initializer_list<Point> fit, const QByteArray& more = {}) {
    QByteArray e =
        "0\nSPLINE\n70\n8\n71\n3\n74\n" + QByteArray::number(qsizetype(fit.size())) + "\n" + more;
    for (Point p : fit)
        e += "11\n" + QByteArray::number(p.x) + "\n21\n" + QByteArray::number(p.y) + "\n";
    return e;
}

Point direction(Point v) {
    return v * (1 / std::hypot(v.x, v.y));
}

// The second derivative of the cubic piece from a to b at its start (t 0)
// or end (t 1), per unit of parameter of that piece.
Point secondDerivative(const PathNode& a, const PathNode& b, int t) {
    return t == 0 ? 6 * (a.p - 2 * a.o + b.i) : 6 * (a.o - 2 * b.i + b.p);
}

TEST(DXFImport, SplineThroughFitPointsPassesThroughThemSmoothly) {
    const SubPath sub = read(fitSpline({{0, 0}, {15, 20}, {40, 16}, {55, 40}, {90, 0}}));
    ASSERT_EQ(sub.nodes.size(), 5);
    const Point fit[] = {{0, 0}, {15, -20}, {40, -16}, {55, -40}, {90, 0}};
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(near(sub.nodes[k].p, fit[k])) << k;
    // At every inner fit point the curve turns on without a kink and with
    // a continuous second derivative along the chord-length parameter.
    for (int k = 1; k < 4; ++k) {
        const PathNode &before = sub.nodes[k - 1], &at = sub.nodes[k], &after = sub.nodes[k + 1];
        EXPECT_TRUE(near(direction(at.p - at.i), direction(at.o - at.p), 1e-12)) << k;
        const double h0 = distance(before.p, at.p), h1 = distance(at.p, after.p);
        const Point left = secondDerivative(before, at, 1) * (1 / (h0 * h0));
        const Point right = secondDerivative(at, after, 0) * (1 / (h1 * h1));
        EXPECT_TRUE(near(left, right, 1e-9)) << k;
    }
}

TEST(DXFImport, SplineEndTangentsFromTheFileOrEstimated) {
    // Three fit points (0, 0), (30, 30), (60, 0): no tangents in the file,
    // so each end's direction comes from the chords around it, (1, 2) at
    // the start and (1, −2) at the end in the file.
    const SubPath arch = read(fitSpline({{0, 0}, {30, 30}, {60, 0}}));
    ASSERT_EQ(arch.nodes.size(), 3);
    EXPECT_TRUE(near(direction(arch.nodes[0].o - arch.nodes[0].p), direction({1, -2}), 1e-12));
    EXPECT_TRUE(near(direction(arch.nodes[2].p - arch.nodes[2].i), direction({1, 2}), 1e-12));
    EXPECT_NEAR(arch.nodes[1].o.y, arch.nodes[1].p.y, 1e-12); // level at the top

    // Tangents given (12/22 at the start, 13/23 at the end) set the
    // directions; their length does not count.
    const SubPath given =
        read(fitSpline({{0, 0}, {30, 30}, {60, 0}}, "12\n0\n22\n5\n32\n0\n13\n3\n23\n0\n33\n0\n"));
    EXPECT_TRUE(near(direction(given.nodes[0].o - given.nodes[0].p), {0, -1}, 1e-12));
    EXPECT_TRUE(near(direction(given.nodes[2].p - given.nodes[2].i), {1, 0}, 1e-12));

    // Two fit points are a straight line; repeated points count once.
    const SubPath straight = read(fitSpline({{0, 0}, {0, 0}, {10, 0}}));
    ASSERT_EQ(straight.nodes.size(), 2);
    EXPECT_TRUE(near(straight.nodes[1].p, {10, 0}));
    EXPECT_TRUE(near(straight.nodes[0].o, straight.nodes[0].p));
}

} // namespace
} // namespace kestrova
