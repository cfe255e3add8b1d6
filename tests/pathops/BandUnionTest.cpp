// The union made band by band is the union made in one call: on scattered
// and overlapping shapes, rings with holes, self-crossing rings, shapes
// whose edges lie on shared grid lines and bars crossing every band.

#include "pathops/BandUnion.h"
#include "pathops/PathOps.h"

#include "support/CurveMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace kestrova {
namespace {

// A regular polygon of n corners round c, turned by `turn`; reversed, it
// runs the other way round (a hole of a ring around it).
Polygon regular(Point c, double r, int n, double turn = 0, bool reversed = false) {
    Polygon ring;
    for (int k = 0; k < n; ++k) {
        const double a = turn + (reversed ? -1 : 1) * 2 * std::numbers::pi * k / n;
        ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return ring;
}

Polygon box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

struct Art {
    const char* name;
    std::function<PolygonList()> rings;
};

const Art arts[] = {
    {"scatteredTurnedSquares",
     [] {
         std::mt19937 rng(3);
         std::uniform_real_distribution<double> pos(0, 300), size(2, 9), turn(0, 6.28);
         PolygonList rings;
         for (int k = 0; k < 400; ++k)
             rings.push_back(regular({pos(rng), pos(rng)}, size(rng), 4, turn(rng)));
         return rings;
     }},
    {"overlappingCircles",
     [] {
         std::mt19937 rng(4);
         std::uniform_real_distribution<double> pos(0, 300), radius(5, 20);
         PolygonList rings;
         for (int k = 0; k < 60; ++k)
             rings.push_back(regular({pos(rng), pos(rng)}, radius(rng), 48));
         return rings;
     }},
    {"donutsAndAFrameAcrossEverything",
     [] {
         std::mt19937 rng(5);
         std::uniform_real_distribution<double> pos(20, 280), radius(6, 14);
         PolygonList rings{box(0, 0, 300, 300), box(10, 290, 290, 10)};
         for (int k = 0; k < 50; ++k) {
             const Point c{pos(rng), pos(rng)};
             const double r = radius(rng);
             rings.push_back(regular(c, r, 32));
             rings.push_back(regular(c, r / 2, 32, 0, true));
         }
         return rings;
     }},
    {"squaresOnWholePointsSharingEdges",
     [] {
         PolygonList rings;
         for (int i = 0; i < 30; ++i)
             for (int j = 0; j < 30; ++j)
                 if ((i * 7 + j * 3) % 5 != 0)
                     rings.push_back(box(10 * i, 10 * j, 10 * i + 10, 10 * j + 10));
         return rings;
     }},
    {"selfCrossingStars",
     [] {
         std::mt19937 rng(6);
         std::uniform_real_distribution<double> pos(0, 300), radius(5, 25), turn(0, 6.28);
         PolygonList rings;
         for (int k = 0; k < 120; ++k) {
             const Polygon five = regular({pos(rng), pos(rng)}, radius(rng), 5, turn(rng));
             rings.push_back({five[0], five[2], five[4], five[1], five[3]});
         }
         return rings;
     }},
    {"latticeOfBars",
     [] {
         PolygonList rings;
         for (int k = 0; k < 12; ++k) {
             rings.push_back(box(0, 25.3 * k, 300, 25.3 * k + 3.1));
             rings.push_back(regular({25.7 * k + 4, 150}, 3, 6, 0.3));
             rings.push_back(box(25.7 * k, 0, 25.7 * k + 2.2, 300));
         }
         return rings;
     }},
};

class UniteInBands : public ::testing::TestWithParam<Art> {};

TEST_P(UniteInBands, IsTheUnionInOneCall) {
    const PolygonList rings = GetParam().rings();
    const PolygonList whole = PathOps::unite(rings, PathOps::FillRule::nonZero);
    bool banded = false;
    const PolygonList bands = PathOps::uniteInBands(rings, 150, &banded);
    EXPECT_TRUE(banded);
    ASSERT_EQ(bands.size(), whole.size());
    double area = 0, areaOfBands = 0;
    for (const Polygon& ring : whole)
        area += PathOps::signedArea(ring);
    for (const Polygon& ring : bands)
        areaOfBands += PathOps::signedArea(ring);
    // Where the outline crosses a cut it gains a corner, rounded to the
    // grid (1e-4).
    EXPECT_NEAR(areaOfBands, area, 1e-6 * std::abs(area));
    EXPECT_LT(testing::ringGap(bands, whole), 2e-4);
}

INSTANTIATE_TEST_SUITE_P(Arts, UniteInBands, ::testing::ValuesIn(arts),
                         [](const auto& info) { return std::string(info.param.name); });

// Few points, or more bands than make sense, give the one call's answer.
TEST(UniteInBandsEdges, SmallOrEmptyInputIsUnitedInOneCall) {
    bool banded = true;
    EXPECT_TRUE(PathOps::uniteInBands({}, 150, &banded).empty());
    EXPECT_FALSE(banded);
    const PolygonList two{box(0, 0, 10, 10), box(5, 5, 15, 15)};
    EXPECT_EQ(PathOps::uniteInBands(two, 150, &banded),
              PathOps::unite(two, PathOps::FillRule::nonZero));
    EXPECT_FALSE(banded);
    const PolygonList bad{{{0, 0}, {std::nan(""), 1}, {1, 1}}, box(0, 0, 10, 10)};
    EXPECT_EQ(PathOps::uniteInBands(bad, 2, &banded),
              PathOps::unite(bad, PathOps::FillRule::nonZero));
    EXPECT_FALSE(banded);
}

} // namespace
} // namespace kestrova
