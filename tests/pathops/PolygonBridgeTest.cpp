#include "pathops/PolygonBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace kestrova;

namespace {

constexpr double pi = std::numbers::pi;

double signedArea(const Polygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i)
        a += cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Area of a normalised set: outer rings and holes have opposite signs.
double netArea(const PolygonList& set) {
    double a = 0;
    for (const Polygon& p : set)
        a += signedArea(p);
    return std::abs(a);
}

bool ringContains(const Polygon& p, Point q) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

// Even-odd containment: right for normalised sets, whose rings never cross.
bool contains(const PolygonList& set, Point q) {
    bool in = false;
    for (const Polygon& p : set)
        if (ringContains(p, q)) in = !in;
    return in;
}

Polygon rect(double x, double y, double w, double h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

PolygonList boolean(int op, int fill, const PolygonList& subject, const PolygonList& clip) {
    const auto s = PathOps::pack(subject);
    const auto c = PathOps::pack(clip);
    return PathOps::unpack(cc_boolean(op, fill, s.coords.data(), s.counts.data(), s.number(),
                                      c.coords.data(), c.counts.data(), c.number()));
}

PolygonList offset(int join, int end, const PolygonList& set, double delta, double miterLimit = 2) {
    const auto s = PathOps::pack(set);
    return PathOps::unpack(
        cc_offset(join, end, s.coords.data(), s.counts.data(), s.number(), delta, miterLimit));
}

double distanceToSegment(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double l2 = dot(ab, ab);
    const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return distance(p, a + ab * t);
}

// Distance from p to the outline of polygon `ring` (0 on the outline).
double distanceToOutline(Point p, const Polygon& ring) {
    double best = INFINITY;
    for (size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, distanceToSegment(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Every point of every result edge (ends and eleven points between).
template <typename F> void forEachBoundaryPoint(const PolygonList& set, F f) {
    for (const Polygon& p : set)
        for (size_t i = 0; i < p.size(); ++i)
            for (int k = 0; k <= 12; ++k)
                f(lerp(p[i], p[(i + 1) % p.size()], k / 12.0));
}

enum Op { intersect = 0, unite = 1, subtract = 2, exclude = 3 };
enum Join { squareJoin = 0, bevelJoin = 1, roundJoin = 2, miterJoin = 3 };
enum End { polygon = 0, joined = 1, butt = 2, squareEnd = 3, roundEnd = 4 };

} // namespace

TEST(PolygonBridge, PackSkipsShortPolygonsAndUnpackKeepsEmptyOnes) {
    const auto packed = PathOps::pack({{}, {{1, 1}}, {{0, 0}, {1, 0}}});
    EXPECT_EQ(packed.coords, (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(packed.counts, (std::vector<std::int32_t>{2}));

    cc_paths record{static_cast<double*>(std::malloc(16 * 3 + 8)),
                    static_cast<std::int32_t*>(std::malloc(12)), 2};
    const double pts[] = {0, 0, 4, 0, 0, 3};
    std::memcpy(record.points, pts, sizeof pts);
    record.counts[0] = 3;
    record.counts[1] = 0;
    const PolygonList out = PathOps::unpack(record);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Polygon{{0, 0}, {4, 0}, {0, 3}}));
    EXPECT_TRUE(out[1].empty());
}

TEST(PolygonBridge, BooleansByAreaAndContainment) {
    const PolygonList a{rect(0, 0, 10, 10)};
    const PolygonList b{rect(5, 5, 10, 10)};
    struct Case {
        int op;
        double area;
        Point inside, outside;
    };
    const Case cases[] = {
        {intersect, 25, {7, 7}, {2, 2}}, {unite, 175, {2, 2}, {12, 2}},
        {subtract, 75, {2, 2}, {7, 7}},  {exclude, 150, {12, 12}, {7, 7}},
        {7, 150, {2, 2}, {7, 7}}, // every other code is the exclusive or
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const PolygonList r = boolean(c.op, 1, a, b);
        EXPECT_NEAR(netArea(r), c.area, 1e-6);
        EXPECT_TRUE(contains(r, c.inside));
        EXPECT_FALSE(contains(r, c.outside));
    }
}

TEST(PolygonBridge, FillRules) {
    // Two overlapping squares in one subject set, united with nothing.
    const PolygonList twice{rect(0, 0, 10, 10), rect(5, 0, 10, 10)};
    for (int nonZero : {1, -1, 42}) {
        const PolygonList r = boolean(unite, nonZero, twice, {});
        EXPECT_NEAR(netArea(r), 150, 1e-6);
        EXPECT_TRUE(contains(r, {7, 5}));
    }
    const PolygonList evenOdd = boolean(unite, 0, twice, {});
    EXPECT_NEAR(netArea(evenOdd), 100, 1e-6);
    EXPECT_FALSE(contains(evenOdd, {7, 5}));
}

TEST(PolygonBridge, UnionOfOneSquareAndOfTwoOverlapping) {
    const PolygonList one = boolean(unite, 1, {rect(0, 0, 10, 10)}, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 4u);
    EXPECT_NEAR(netArea(one), 100, 1e-9);
    const PolygonList two = boolean(unite, 1, {rect(0, 0, 10, 10)}, {rect(3, 3, 10, 10)});
    EXPECT_EQ(two.size(), 1u);
}

TEST(PolygonBridge, HolesRunOppositeToOuterRings) {
    const PolygonList r = boolean(subtract, 1, {rect(0, 0, 10, 10)}, {rect(2.5, 2.5, 5, 5)});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_LT(signedArea(r[0]) * signedArea(r[1]), 0);
    EXPECT_NEAR(netArea(r), 75, 1e-9);
    EXPECT_FALSE(contains(r, {5, 5}));
    EXPECT_TRUE(contains(r, {1, 5}));
    // Whatever the input direction, results agree on the sign of outer rings.
    Polygon clockwise = rect(20, 0, 10, 10);
    std::reverse(clockwise.begin(), clockwise.end());
    const PolygonList both = boolean(unite, 1, {clockwise, rect(0, 0, 10, 10)}, {});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_GT(signedArea(both[0]) * signedArea(both[1]), 0);
    const Polygon& outer = std::abs(signedArea(r[0])) > std::abs(signedArea(r[1])) ? r[0] : r[1];
    EXPECT_GT(signedArea(both[0]) * signedArea(outer), 0);
}

TEST(PolygonBridge, EmptyAndUnusableInputGiveEmptyResults) {
    cc_paths empty = cc_boolean(unite, 1, nullptr, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_NE(empty.points, nullptr);
    EXPECT_NE(empty.counts, nullptr);
    cc_free(empty);

    EXPECT_TRUE(boolean(unite, 1, {rect(0, 0, 1e30, 1e30)}, {}).empty());
    EXPECT_TRUE(boolean(unite, 1, {rect(0, 0, NAN, 5)}, {}).empty());
    EXPECT_TRUE(offset(roundJoin, polygon, {rect(0, 0, 1e30, 1)}, 1).empty());
    EXPECT_TRUE(offset(roundJoin, polygon, {rect(0, 0, 10, 10)}, INFINITY).empty());
    EXPECT_TRUE(offset(miterJoin, polygon, {rect(0, 0, 10, 10)}, 1e14, 1e9).empty());

    const double pts[] = {0, 0, 10, 0, 10, 10};
    const std::int32_t negative[] = {-3};
    EXPECT_TRUE(
        PathOps::unpack(cc_boolean(unite, 1, pts, negative, 1, nullptr, nullptr, 0)).empty());
    EXPECT_TRUE(
        PathOps::unpack(cc_boolean(unite, 1, pts, nullptr, -1, nullptr, nullptr, 0)).empty());
    EXPECT_TRUE(PathOps::unpack(cc_offset(bevelJoin, polygon, pts, negative, 1, 1, 2)).empty());
    const std::int32_t three[] = {3};
    EXPECT_TRUE(
        PathOps::unpack(cc_boolean(unite, 1, nullptr, three, 1, nullptr, nullptr, 0)).empty());
}

TEST(PolygonBridge, RoundOffsetFollowsTrueArcs) {
    const PolygonList r = offset(roundJoin, polygon, {rect(0, 0, 10, 10)}, 1);
    ASSERT_EQ(r.size(), 1u);
    double minX = INFINITY, maxX = -INFINITY;
    forEachBoundaryPoint(r, [&](Point p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        // The true outline is every point at distance 1 from the square.
        EXPECT_NEAR(distanceToOutline(p, rect(0, 0, 10, 10)), 1, 0.01);
    });
    EXPECT_NEAR(maxX - minX, 12, 1e-4);
    // Chords cut at most 0.01 off the arcs: about (2/3)·0.01·2π of area.
    EXPECT_NEAR(netArea(r), 140 + pi, 0.05);
}

// Round offsets of closed regions: inner corners with room on both edges
// are cut where the offset edges cross, others (short edges, a comb's narrow
// teeth) go through the corner; either way every point of the result lies
// the distance from the region's outline, on the right side of it.
TEST(PolygonBridge, RoundOffsetsOfRegionsKeepTheDistanceEverywhere) {
    Polygon star, circle, comb{{0, 0}, {40, 0}, {40, 10}};
    for (int i = 0; i < 16; ++i) {
        const double a = 2 * pi * i / 16, r = i % 2 ? 8 : 20;
        star.push_back({50 + r * std::cos(a), r * std::sin(a)});
    }
    for (int i = 0; i < 200; ++i)
        circle.push_back({100 + 30 * std::cos(2 * pi * i / 200), 30 * std::sin(2 * pi * i / 200)});
    for (int i = 0; i < 20; ++i) {
        const double x = 39 - 2 * i;
        comb.push_back({x, 10});
        comb.push_back({x, 20 + (i % 3) * 0.3});
        comb.push_back({x - 1, 20 + (i % 3) * 0.3});
        comb.push_back({x - 1, 10});
    }
    comb.push_back({0, 10});
    struct Case {
        Polygon ring;
        double delta;
        std::size_t rings;
    };
    const Case cases[] = {{star, 3, 1},   {star, -2, 1},   {circle, -5, 1}, {circle, 4, 1},
                          {comb, 1.5, 1}, {comb, -0.4, 1}, {comb, -0.6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        const PolygonList r = offset(roundJoin, polygon, {c.ring}, c.delta);
        EXPECT_EQ(r.size(), c.rings);
        forEachBoundaryPoint(r, [&](Point p) {
            EXPECT_NEAR(distanceToOutline(p, c.ring), std::abs(c.delta), 0.011);
            EXPECT_EQ(ringContains(c.ring, p), c.delta < 0);
        });
    }
}

// A needle a few ten-thousandths wide, which the union that made it left
// folded over itself at the grid of four decimals, still gets the round cap
// at its tip; so does a crack into the art, whose cap lies in the art.
TEST(PolygonBridge, RoundOffsetsCapNeedlesWhateverWayTheirTipsFold) {
    const Point tip{56.0299, 115.1029};
    const Polygon needle{
        {57.5170, 115.3204}, {57.5176, 115.3205}, {58.4489, 115.4731}, {56.3306, 129.9540},
        {54.0930, 129.6267}, {56.2087, 115.1633}, {57.5165, 115.3203}, tip};
    const Polygon crack{{0, 0}, {10, 0}, {10, 10}, {5.0002, 10}, {5, 4}, {4.9999, 10}, {0, 10}};
    for (double delta : {1.5, 0.5}) {
        SCOPED_TRACE(delta);
        const PolygonList grown = offset(roundJoin, polygon, {needle}, delta);
        ASSERT_EQ(grown.size(), 1u);
        // The tip's cap reaches the full distance beyond the tip.
        double reach = INFINITY;
        for (const Polygon& ring : grown)
            reach = std::min(reach, distanceToOutline(tip, ring));
        EXPECT_NEAR(reach, delta, 0.011);
        forEachBoundaryPoint(
            grown, [&](Point p) { EXPECT_NEAR(distanceToOutline(p, needle), delta, 0.011); });
        const PolygonList cracked = offset(roundJoin, polygon, {crack}, delta);
        ASSERT_EQ(cracked.size(), 1u);
        // The crack is filled over: the square grown as if it had none.
        const PolygonList square = offset(roundJoin, polygon, {rect(0, 0, 10, 10)}, delta);
        EXPECT_NEAR(netArea(cracked), netArea(square), 0.002);
    }
}

TEST(PolygonBridge, JoinsCutCornersAsTheyShould) {
    // Areas of a 10 × 10 square grown by 1: each convex corner adds a
    // quarter circle (round), a square (miter), its chord triangle (bevel) or
    // a square cut at distance 1 from the corner (square join).
    struct Case {
        int join;
        double area;
    };
    const double squareCut = 1 - std::pow(std::sqrt(2.0) - 1, 2);
    const Case cases[] = {{roundJoin, 140 + pi},
                          {miterJoin, 144},
                          {-5, 144},
                          {bevelJoin, 142},
                          {squareJoin, 140 + 4 * squareCut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        EXPECT_NEAR(netArea(offset(c.join, polygon, {rect(0, 0, 10, 10)}, 1)), c.area, 0.05);
    }
}

TEST(PolygonBridge, BevelCutsConvexCornersAndKeepsConcaveOnesSharp) {
    // An L: a 20 × 20 square without its 10 × 10 top right quarter; (10, 10)
    // is its one concave corner.
    const Polygon ell{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Polygon input = ell;
        if (clockwise) std::reverse(input.begin(), input.end());

        const PolygonList grown = offset(bevelJoin, polygon, {input}, 1);
        ASSERT_EQ(grown.size(), 1u);
        // Mitred L of 384, less a triangle of 0.5 at each of five convex corners.
        EXPECT_NEAR(netArea(grown), 384 - 2.5, 1e-3);
        EXPECT_TRUE(contains(grown, {20.45, 10.45})); // inside the chord x − y = 11
        EXPECT_FALSE(contains(grown, {20.6, 10.6}));  // beyond it
        EXPECT_TRUE(contains(grown, {10.95, 10.95})); // the concave corner stays sharp
        EXPECT_FALSE(contains(grown, {11.05, 11.05}));
        forEachBoundaryPoint(grown, [&](Point p) {
            const double d = distanceToOutline(p, ell);
            EXPECT_GE(d, std::sqrt(0.5) - 1e-3);
            EXPECT_LE(d, 1 + 1e-3);
        });

        const PolygonList shrunk = offset(bevelJoin, polygon, {input}, -1);
        ASSERT_EQ(shrunk.size(), 1u);
        // Mitred inner L of 224 plus the chord triangle at the concave corner.
        EXPECT_NEAR(netArea(shrunk), 224.5, 1e-3);
        EXPECT_TRUE(contains(shrunk, {9.45, 9.45}));
        EXPECT_FALSE(contains(shrunk, {9.6, 9.6}));
        EXPECT_TRUE(contains(shrunk, {1.05, 1.05})); // convex corners sharp
    }
}

TEST(PolygonBridge, BevelOffsetOfRingsWithHoles) {
    const PolygonList frame = boolean(subtract, 1, {rect(0, 0, 30, 30)}, {rect(10, 10, 10, 10)});
    const PolygonList grown = offset(bevelJoin, polygon, frame, 1);
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_LT(signedArea(grown[0]) * signedArea(grown[1]), 0);
    // Outer 32² less its four corner triangles; hole 8² with sharp corners.
    EXPECT_NEAR(netArea(grown), 1024 - 2 - 64, 1e-3);
    const PolygonList shrunk = offset(bevelJoin, polygon, frame, -1);
    // Outer 28²; hole 12² less its four corner triangles.
    EXPECT_NEAR(netArea(shrunk), 784 - (144 - 2), 1e-3);
    // Grown by 6, the hole's cut corners leave a triangle of 2 in each
    // corner of the outer ring shrunk by 6; by 9 nothing is left.
    const PolygonList corners = offset(bevelJoin, polygon, frame, -6);
    EXPECT_EQ(corners.size(), 4u);
    EXPECT_NEAR(netArea(corners), 8, 1e-3);
    EXPECT_TRUE(contains(corners, {6.5, 6.5}));
    EXPECT_TRUE(offset(bevelJoin, polygon, frame, -9).empty());
}

TEST(PolygonBridge, OpenAndJoinedEnds) {
    const PolygonList line{{{0, 0}, {10, 0}}};
    struct Case {
        int join, end;
        double area;
    };
    // A 10-long segment stroked 1 to each side.
    const Case cases[] = {
        {roundJoin, butt, 20},          {roundJoin, squareEnd, 24}, {roundJoin, roundEnd, 20 + pi},
        {roundJoin, -1, 20 + pi},       {bevelJoin, butt, 20},      {bevelJoin, squareEnd, 24},
        {bevelJoin, roundEnd, 20 + pi}, {miterJoin, butt, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.join << "/" << c.end);
        EXPECT_NEAR(netArea(offset(c.join, c.end, line, 1)), c.area, 0.05);
        EXPECT_NEAR(netArea(offset(c.join, c.end, line, -1)), c.area, 0.05);
    }

    // A right-angled polyline: the bevel cuts the outer side of the bend.
    const PolygonList bend{{{0, 0}, {10, 0}, {10, 10}}};
    const PolygonList b = offset(bevelJoin, butt, bend, 1);
    // Two 10 × 2 bands overlapping by 1, plus half the mitre's corner square.
    EXPECT_NEAR(netArea(b), 39.5, 1e-3);
    EXPECT_TRUE(contains(b, {10.45, -0.45}));
    EXPECT_FALSE(contains(b, {10.6, -0.6}));
    EXPECT_NEAR(netArea(offset(miterJoin, butt, bend, 1)), 40, 1e-3);

    // Joined: a closed outline stroked to both sides is a frame with a hole.
    for (int join : {bevelJoin, miterJoin, roundJoin}) {
        SCOPED_TRACE(join);
        const PolygonList f = offset(join, joined, {rect(0, 0, 10, 10)}, 1);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_LT(signedArea(f[0]) * signedArea(f[1]), 0);
        EXPECT_FALSE(contains(f, {5, 5}));
        EXPECT_TRUE(contains(f, {0.5, 5}));
        EXPECT_TRUE(contains(f, {-0.5, 5}));
    }
    EXPECT_NEAR(netArea(offset(bevelJoin, joined, {rect(0, 0, 10, 10)}, 1)), 142 - 64, 1e-3);

    // A lone point (a polyline whose points coincide) becomes a dot.
    const PolygonList dot{{{5, 5}, {5, 5}}};
    EXPECT_NEAR(netArea(offset(bevelJoin, roundEnd, dot, 1)), pi, 0.05);
    EXPECT_NEAR(netArea(offset(bevelJoin, butt, dot, 1)), 4, 1e-9);

    // A round stroke of a polyline stays within 0.01 of its true outline.
    const Polygon zigzag{{0, 0}, {10, 5}, {20, 0}, {30, 8}};
    forEachBoundaryPoint(offset(roundJoin, roundEnd, {zigzag}, 2), [&](Point p) {
        double d = INFINITY;
        for (size_t i = 0; i + 1 < zigzag.size(); ++i)
            d = std::min(d, distanceToSegment(p, zigzag[i], zigzag[i + 1]));
        EXPECT_NEAR(d, 2, 0.01);
    });
}
