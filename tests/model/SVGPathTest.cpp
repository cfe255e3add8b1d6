#include "model/SVGPath.h"
#include "support/MutatedInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

struct Segment {
    Point p0, c1, c2, p1;
};

std::vector<Segment> segments(const SubPath& s) {
    std::vector<Segment> out;
    const auto& n = s.nodes;
    if (n.size() < 2) return out;
    for (qsizetype k = 0; k + 1 < n.size(); ++k)
        out.push_back({n[k].p, n[k].o, n[k + 1].i, n[k + 1].p});
    if (s.closed) out.push_back({n.last().p, n.last().o, n.first().i, n.first().p});
    return out;
}

Point bezier(const Segment& s, double t) {
    const double u = 1 - t;
    return s.p0 * (u * u * u) + s.c1 * (3 * u * u * t) + s.c2 * (3 * u * t * t) +
           s.p1 * (t * t * t);
}

bool isCorner(const PathNode& n) {
    return n.i == n.p && n.o == n.p;
}

std::vector<Point> anchors(const SubPath& s) {
    std::vector<Point> out;
    for (const PathNode& n : s.nodes)
        out.push_back(n.p);
    return out;
}

// Largest distance between corresponding samples of two paths' segments;
// infinity when their structure differs.
double geometryDistance(const QList<SubPath>& a, const QList<SubPath>& b) {
    if (a.size() != b.size()) return INFINITY;
    double worst = 0;
    for (qsizetype k = 0; k < a.size(); ++k) {
        if (a[k].closed != b[k].closed || a[k].nodes.size() != b[k].nodes.size()) return INFINITY;
        if (!a[k].nodes.isEmpty())
            worst = std::max(worst, distance(a[k].nodes[0].p, b[k].nodes[0].p));
        const auto sa = segments(a[k]), sb = segments(b[k]);
        for (std::size_t j = 0; j < sa.size(); ++j)
            for (int t = 0; t <= 16; ++t)
                worst = std::max(worst, distance(bezier(sa[j], t / 16.0), bezier(sb[j], t / 16.0)));
    }
    return worst;
}

} // namespace

TEST(Scanner, Numbers) {
    struct Case {
        const char* text;
        std::vector<double> numbers; // read until the first failure
        std::size_t stop;            // position after the failure (token start)
    };
    const Case cases[] = {
        {"1.5.5", {1.5, 0.5}, 5},
        {"-.5e2", {-50}, 5},
        {"1e", {1}, 1},
        {"10-5", {10, -5}, 4},
        {" ,\t\r\n+3, 4.", {3, 4}, 11},
        {"1E+2 1e-2", {100, 0.01}, 9},
        {"5.e1", {50}, 4},
        {"- 5", {}, 0},
        {" .e1", {}, 1},
        {"\f1", {}, 0}, // a form feed is not a separator
        {"1e999 2", {}, 0},
        {"-1e-999", {-0.0}, 7},
        {"0.0000001e-320", {0}, 14},
        {"nan inf", {}, 0},
    };
    for (const Case& c : cases) {
        Scanner sc(c.text);
        std::vector<double> got;
        while (auto v = sc.number())
            got.push_back(*v);
        EXPECT_EQ(got, c.numbers) << c.text;
        EXPECT_EQ(sc.pos, c.stop) << c.text;
    }
}

TEST(Scanner, OverlongNumbersAreNotRead) {
    const std::string okay = "0." + std::string(Scanner::maxNumberBytes - 3, '0') + "1";
    Scanner a(okay);
    EXPECT_TRUE(a.number().has_value());
    const std::string tooLong = okay + "1";
    Scanner b(tooLong);
    EXPECT_FALSE(b.number().has_value());
    EXPECT_EQ(b.pos, 0u);
}

// A number too long to read is skipped whole: its tail never becomes a
// coordinate of its own.
TEST(SVGPathParse, OverlongNumbersAreSkippedWhole) {
    const std::string fives(260, '5');
    struct Case {
        std::string d;
        std::vector<Point> anchors;
    };
    const Case cases[] = {
        {"M0 0L2." + fives + " 7", {{0, 0}}},
        {"M0 0L2." + fives + " 7 8 9", {{0, 0}, {7, 8}}},
        {"M0 0L1 " + fives + " 3 4", {{0, 0}, {3, 4}}},
        {"M0 0H" + fives + "e5 2", {{0, 0}, {2, 0}}},
        {"M0 0C1 1 2 2 " + fives + " 3 4 5 6 7 8 9", {{0, 0}, {7, 8}}},
        {"M0 0A1 1 0 0 1 " + fives + " 1Z", {{0, 0}}},
        // The move fails, so the line starts at the origin.
        {"M" + std::string(100000, '1') + " 0 L1 1", {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        const QList<SubPath> r = SVGPath::parse(c.d);
        std::vector<Point> all;
        for (const SubPath& s : r)
            for (const Point& p : anchors(s))
                all.push_back(p);
        EXPECT_EQ(all, c.anchors) << c.d.substr(0, 40);
    }
}

TEST(SVGPathParse, StraightCommandsAndRepeats) {
    struct Case {
        const char* d;
        std::vector<std::vector<Point>> anchors;
        std::vector<bool> closed;
    };
    const Case cases[] = {
        {"", {}, {}},
        {" ,\t\n", {}, {}},
        {"M5 5", {{{5, 5}}}, {false}},
        {"M0 0 L10 0 10 10 Z", {{{0, 0}, {10, 0}, {10, 10}}}, {true}},
        {"M10 10 20 20", {{{10, 10}, {20, 20}}}, {false}},
        {"m1 1 2 2", {{{1, 1}, {3, 3}}}, {false}},
        {"M0 0 L10 0 L0 0 Z", {{{0, 0}, {10, 0}}}, {true}},
        {"M0 0 Z L10 10", {{{0, 0}}, {{0, 0}, {10, 10}}}, {true, false}},
        {"M0 0 L5 5 Z 7 8", {{{0, 0}, {5, 5}}}, {true}},
        {"M0 0 L1.5.5", {{{0, 0}, {1.5, 0.5}}}, {false}},
        {"M0 0 L1e 5", {{{0, 0}}}, {false}},
        {"M0 0 L10 x 20 30 40", {{{0, 0}, {20, 30}}}, {false}},
        {"M1 2 H5 V7 h-1 v-1", {{{1, 2}, {5, 2}, {5, 7}, {4, 7}, {4, 6}}}, {false}},
        {"M1 1 h2 3", {{{1, 1}, {3, 1}, {6, 1}}}, {false}},
        {"M1 1 l1 1 m5 5 l1 1", {{{1, 1}, {2, 2}}, {{7, 7}, {8, 8}}}, {false, false}},
        {"L5 5", {{{0, 0}, {5, 5}}}, {false}},
        {"M2 2 L4 4 z l1 0", {{{2, 2}, {4, 4}}, {{2, 2}, {3, 2}}}, {true, false}},
        {"x M1 1", {{{1, 1}}}, {false}},
        {"M 1 x 3 4", {{{3, 4}}}, {false}},
        {"M0 0 H1 x 2", {{{0, 0}, {1, 0}, {2, 0}}}, {false}},
        {"M0 0L1 0 M", {{{0, 0}, {1, 0}}}, {false}},
        {"M1e999 0 L2 2", {{{999, 0}, {2, 2}}}, {false}},
        {"M inf 1 2 -inf 3 4", {{{1, 2}, {3, 4}}}, {false}},
        // After the failed "M", the "a" of "nan" is read as an arc that never completes.
        {"Mnan 1 2 3 4", {}, {}},
    };
    for (const Case& c : cases) {
        const QList<SubPath> r = SVGPath::parse(QString::fromLatin1(c.d));
        ASSERT_EQ(std::size_t(r.size()), c.anchors.size()) << c.d;
        for (qsizetype k = 0; k < r.size(); ++k) {
            EXPECT_EQ(anchors(r[k]), c.anchors[k]) << c.d;
            EXPECT_EQ(r[k].closed, c.closed[k]) << c.d;
            for (const PathNode& n : r[k].nodes)
                EXPECT_TRUE(isCorner(n)) << c.d;
        }
    }
}

TEST(SVGPathParse, CurvesReflectOnlyTheirOwnKind) {
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0 C0 10 10 10 10 0 S20 -10 20 0"));
        ASSERT_EQ(r.size(), 1);
        ASSERT_EQ(r[0].nodes.size(), 3);
        EXPECT_EQ(r[0].nodes[1].o, Point(10, -10));
        EXPECT_EQ(r[0].nodes[2].i, Point(20, -10));
    }
    {
        // A cubic raised from the quadratic (10,0)-(15,-10)-(20,0).
        const auto r = SVGPath::parse(QStringLiteral("M0 0 Q5 10 10 0 T20 0"));
        ASSERT_EQ(r[0].nodes.size(), 3);
        const Segment s = segments(r[0])[1];
        EXPECT_NEAR(bezier(s, 0.5).y, -5, 1e-12); // the quadratic's midpoint
        EXPECT_NEAR(s.c1.x, 10 + 2.0 / 3 * 5, 1e-12);
        EXPECT_NEAR(s.c1.y, -20.0 / 3, 1e-12);
    }
    {
        // After a line there is nothing to reflect: "T" and "S" use the current point.
        const auto r = SVGPath::parse(QStringLiteral("M0 0 L10 0 T20 0 S30 5 40 0"));
        const auto s = segments(r[0]);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[1].c1, Point(10, 0));
        EXPECT_NE(s[1].c2, s[1].p1);      // a curve, though straight to the eye
        EXPECT_EQ(s[2].c1, Point(20, 0)); // "T" is not a cubic: "S" does not reflect it
    }
    {
        const auto r = SVGPath::parse(QStringLiteral("M1 1 c1 1 2 2 3 0 s1 1 2 0 q1 1 2 0 t2 0"));
        const auto s = segments(r[0]);
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(s[0].p1, Point(4, 1));
        EXPECT_EQ(s[1].c1, Point(5, -1)); // 2·(4,1) − (3,3)
        EXPECT_EQ(s[1].p1, Point(6, 1));
        EXPECT_EQ(s[3].p1, Point(10, 1));
    }
}

TEST(SVGPathParse, ClosingCurveGivesItsHandleToTheFirstNode) {
    const auto r = SVGPath::parse(QStringLiteral("M0 0 L10 0 C10 10 3 4 0 0 Z"));
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(r[0].nodes.size(), 2);
    EXPECT_EQ(r[0].nodes[0].i, Point(3, 4));
    EXPECT_TRUE(r[0].closed);
}

TEST(SVGPathParse, Arcs) {
    auto maxRadiusError = [](const QList<SubPath>& r, Point centre, double radius) {
        double worst = 0;
        for (const auto& s : segments(r[0]))
            for (int t = 0; t <= 32; ++t)
                worst = std::max(worst, std::abs(distance(bezier(s, t / 32.0), centre) - radius));
        return worst;
    };
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0A10 10 0 0120 0"));
        ASSERT_EQ(r.size(), 1);
        ASSERT_EQ(r[0].nodes.size(), 3); // a half circle in two pieces
        EXPECT_EQ(r[0].nodes.last().p, Point(20, 0));
        EXPECT_LT(maxRadiusError(r, {10, 0}, 10), 0.01);
        // Sweep flag 1 runs clockwise on screen (y down): through (10, -10).
        EXPECT_NEAR(r[0].nodes[1].p.x, 10, 1e-9);
        EXPECT_NEAR(r[0].nodes[1].p.y, -10, 1e-9);
    }
    {
        // The radii are scaled up to 10 so that the arc reaches its end.
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A5 5 0 0 1 20 0"));
        ASSERT_EQ(r[0].nodes.size(), 3);
        EXPECT_LT(maxRadiusError(r, {10, 0}, 10), 0.01);
    }
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A0 5 0 0 1 20 0"));
        EXPECT_EQ(anchors(r[0]), (std::vector<Point>{{0, 0}, {20, 0}}));
        EXPECT_TRUE(isCorner(r[0].nodes[1]));
    }
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A5 5 0 0 1 0 0"));
        EXPECT_EQ(r[0].nodes.size(), 1);
    }
    {
        // Large arc of a circle of radius 10 through three quarters: three pieces.
        const auto r = SVGPath::parse(QStringLiteral("M10 0 a10 10 0 1 0 -10 10"));
        EXPECT_EQ(r[0].nodes.size(), 4);
        EXPECT_EQ(r[0].nodes.last().p, Point(0, 10));
        EXPECT_LT(maxRadiusError(r, {0, 0}, 10), 0.01);
    }
    {
        // A rotated ellipse: the pieces of the conversion, ending exactly on E.
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A20 10 30 1 1 15 5"));
        const auto pieces = SVGPath::arcToCubics({0, 0}, {15, 5}, 20, 10, 30, true, true);
        ASSERT_EQ(r[0].nodes.size(), pieces.size() + 1);
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            EXPECT_EQ(r[0].nodes[k].o, pieces[k].c1);
            EXPECT_EQ(r[0].nodes[k + 1].i, pieces[k].c2);
            EXPECT_EQ(r[0].nodes[k + 1].p, pieces[k].end);
        }
        EXPECT_EQ(r[0].nodes.last().p, Point(15, 5));
    }
    // Flags are single bytes and need nothing after them.
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A10 10 0 1120 5"));
        EXPECT_EQ(anchors(r[0]).back(), Point(20, 5));
    }
    // A bad flag fails the arc; its repeats then swallow what follows.
    {
        const auto r = SVGPath::parse(QStringLiteral("M0 0 A10 10 0 2 1 20 0 L5 5"));
        EXPECT_EQ(anchors(r[0]), (std::vector<Point>{{0, 0}}));
    }
}

TEST(SVGPathArc, PiecesLieOnTheEllipse) {
    struct Case {
        Point from, to;
        double rx, ry, rotation;
        bool large, sweep;
    };
    const Case cases[] = {
        {{0, 0}, {20, 0}, 10, 10, 0, false, true},   {{0, 0}, {20, 0}, 10, 10, 0, false, false},
        {{0, 0}, {15, 5}, 20, 10, 30, true, true},   {{0, 0}, {15, 5}, 20, 10, 30, false, true},
        {{3, -4}, {-7, 2}, 6, 13, -75, true, false}, {{0, 0}, {1, 1}, -3, 2, 400, false, false},
    };
    for (const Case& c : cases) {
        const auto pieces =
            SVGPath::arcToCubics(c.from, c.to, c.rx, c.ry, c.rotation, c.large, c.sweep);
        ASSERT_FALSE(pieces.isEmpty());
        EXPECT_LE(pieces.size(), 4);
        EXPECT_EQ(pieces.last().end, c.to);
        // Every piece's middle point lies on an ellipse with the radii (scaled
        // equally when too small): measure in the ellipse's own frame with the
        // centre fitted from the two ends of the whole arc and one midpoint.
        const double phi = c.rotation * std::numbers::pi / 180;
        auto local = [&](Point p) {
            return Point(std::cos(phi) * p.x + std::sin(phi) * p.y,
                         -std::sin(phi) * p.x + std::cos(phi) * p.y);
        };
        // Solve for the centre (cx, cy) and scale s from the start point and
        // two piece ends in the rotated frame: ((x−cx)/rx)² + ((y−cy)/ry)² = s².
        std::vector<Point> pts{local(c.from)};
        Point prev = c.from;
        for (const auto& piece : pieces) {
            const Segment seg{prev, piece.c1, piece.c2, piece.end};
            pts.push_back(local(bezier(seg, 0.5)));
            prev = piece.end;
        }
        pts.push_back(local(c.to));
        const double rx = std::abs(c.rx), ry = std::abs(c.ry);
        // Subtracting the equation at pts[0] from the others gives a linear
        // system in cx and cy; two equations suffice.
        auto row = [&](Point p) {
            const Point q = pts[0];
            return std::array<double, 3>{
                -2 * (p.x - q.x) / (rx * rx), -2 * (p.y - q.y) / (ry * ry),
                -((p.x * p.x - q.x * q.x) / (rx * rx) + (p.y * p.y - q.y * q.y) / (ry * ry))};
        };
        const auto r1 = row(pts[1]), r2 = row(pts.back());
        const double det = r1[0] * r2[1] - r1[1] * r2[0];
        ASSERT_NE(det, 0);
        const double cx = (r1[2] * r2[1] - r1[1] * r2[2]) / det;
        const double cy = (r1[0] * r2[2] - r1[2] * r2[0]) / det;
        auto level = [&](Point p) { return std::hypot((p.x - cx) / rx, (p.y - cy) / ry); };
        const double s = level(pts[0]);
        EXPECT_GE(s, 1 - 1e-9); // radii only ever grow
        for (const Point& p : pts)
            EXPECT_NEAR(level(p), s, 1e-3 * s);
    }
    EXPECT_TRUE(SVGPath::arcToCubics({0, 0}, {1, 0}, 0, 5, 0, false, false).isEmpty());
    EXPECT_TRUE(SVGPath::arcToCubics({1, 1}, {1, 1}, 5, 5, 0, false, false).isEmpty());
    EXPECT_TRUE(SVGPath::arcToCubics({0, 0}, {1, 0}, 1e300, 5, 0, false, false).isEmpty());
}

TEST(SVGPathParse, HugeValuesNeverGiveNonFiniteCoordinates) {
    for (const char* d :
         {"M1e308 0 l1e308 0 L1 1", "M-1e308 0 Q1e308 0 1 1 L1 1",
          "M0 0 A1e300 1e300 0 1 1 1e300 -1e300 L1 1",
          "M1e308 1e308 C-1e308 -1e308 1e308 1e308 0 0 S1e308 -1e308 1 1",
          "M0 0 A1e-300 1e-300 0 0 1 1e300 0 L1 1", "M0 0 h1e308 h1e308 v1e308 v1e308"}) {
        const auto r = SVGPath::parse(QString::fromLatin1(d));
        ASSERT_FALSE(r.isEmpty()) << d;
        for (const SubPath& s : r)
            for (const PathNode& n : s.nodes)
                EXPECT_TRUE(n.p.isFinite() && n.i.isFinite() && n.o.isFinite()) << d;
    }
    // The dropped relative line leaves the rest readable.
    const auto r = SVGPath::parse(QStringLiteral("M1e308 0 l1e308 0 L1 1"));
    EXPECT_EQ(anchors(r[0]).back(), Point(1, 1));
}

TEST(SVGPathWrite, Numbers) {
    struct Case {
        int decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {{3, 1.5, "1.5"},   {3, 2, "2"},           {3, 1234.5678, "1234.568"},
                          {3, -0.0001, "0"}, {3, 0.1 + 0.2, "0.3"}, {0, 10, "10"},
                          {3, -0.0004, "0"}, {2, -1.005, "-1"},     {5, 1e-5, "0.00001"}};
    for (const Case& c : cases) {
        const QList<SubPath> one{SubPath{{PathNode::corner({c.value, 0})}, false}};
        EXPECT_EQ(SVGPath::write(one, c.decimals), QString("M%1 0").arg(c.text)) << c.text;
    }
}

// Values whose fixed text would be too long for the reader are written in
// the shortest form, and read back equal.
TEST(SVGPathWrite, EveryWrittenNumberReadsBack) {
    for (const double v : {1e300, -1.7976931348623157e308, 1e256, 123456789e250}) {
        const QList<SubPath> one{SubPath{{PathNode::corner({v, 1})}, false}};
        const QString text = SVGPath::write(one, 5);
        const QList<SubPath> back = SVGPath::parse(text);
        ASSERT_EQ(back.size(), 1) << v;
        EXPECT_EQ(back[0].nodes[0].p, Point(v, 1)) << text.toStdString();
    }
}

TEST(SVGPathWrite, Commands) {
    const QList<SubPath> square{SubPath{{PathNode::corner({0, 0}), PathNode::corner({100, 0}),
                                         PathNode::corner({100, 100}), PathNode::corner({0, 100})},
                                        true}};
    EXPECT_EQ(SVGPath::write(square, 3), QStringLiteral("M0 0L100 0L100 100L0 100L0 0Z"));
    const QList<SubPath> mixed{
        SubPath{{PathNode({0, 0}, {-5, -5}, {1, 2}), PathNode({10, 0}, {9, 3}, {11, 11})}, false},
        SubPath{}, SubPath{{PathNode::corner({7, 7})}, true},
        SubPath{{PathNode::corner({1, 1})}, false}};
    EXPECT_EQ(SVGPath::write(mixed, 1), QStringLiteral("M0 0C1 2 9 3 10 0M7 7ZM1 1"));
    EXPECT_EQ(SVGPath::write({}, 3), QString());
}

TEST(SVGPathWrite, RoundTripKeepsGeometry) {
    const std::vector<std::string> corpus = test::pathDataCorpus();
    ASSERT_GE(corpus.size(), 30u);
    for (const std::string& d : corpus) {
        const QList<SubPath> first = SVGPath::parse(d);
        ASSERT_FALSE(first.isEmpty()) << d;
        for (int decimals : {3, 6}) {
            const QString text = SVGPath::write(first, decimals);
            const QList<SubPath> second = SVGPath::parse(text);
            // Each written number is off by at most half a unit of the last
            // decimal; a Bézier point is a convex mix of them.
            const double bound = 0.5 * std::pow(10.0, -decimals) * std::sqrt(2.0) + 1e-9;
            EXPECT_LE(geometryDistance(first, second), bound) << d << " -> " << text.toStdString();
            // Writing what was read back gives the same text again.
            EXPECT_EQ(SVGPath::write(SVGPath::parse(text), decimals), text) << d;
        }
    }
}
