#include "pathops/DieLine.h"

#include "ArtFixtures.h"
#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

namespace kestrova {
namespace {

using namespace artfixtures;
using PathOps::dieLine;

const char* bar = "M0 0 H100 V50 H0 Z";
const char* leftCircle = "M0 20 A20 20 0 1 0 40 20 A20 20 0 1 0 0 20 Z";
const char* rightCircle = "M50 20 A20 20 0 1 0 90 20 A20 20 0 1 0 50 20 Z";
const char* holedSquare = "M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z";

// The die line's construction step by step through the plain offsets, on the
// same ink: grown by distance + smooth, shrunk by smooth, outer rings kept
// unless holes are. No thinning, no splitting into parts.
PolygonList plainConstruction(const QList<Item>& items, double d, double s, bool keepHoles) {
    using namespace PathOps;
    PolygonList r = inkArea(items);
    if (!keepHoles) r = outsides(r);
    r = offset(r, Join::round, End::polygon, d + s);
    if (s > 0) r = offset(r, Join::round, End::polygon, -s);
    if (!keepHoles) r = outsides(r);
    return r;
}

// The largest distance from a point of either outline to the other.
double outlineDistance(const QList<SubPath>& line, const PolygonList& region) {
    double worst = 0;
    for (Point p : samples(line, 8))
        worst = std::max(worst, distanceToBoundary(p, region));
    const PolygonList cut = PathOps::flattenedPolygons(line);
    for (const Polygon& poly : region)
        for (Point p : poly)
            worst = std::max(worst, distanceToBoundary(p, cut));
    return worst;
}

// Every point of the rings, and the middle of every edge.
Polygon ringSamples(const PolygonList& rings) {
    Polygon out;
    for (const Polygon& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            out.push_back(ring[i]);
            out.push_back((ring[i] + ring[(i + 1) % ring.size()]) * 0.5);
        }
    return out;
}

// The smallest distance from the points to the ink; negative when one of
// them lies inside the ink.
double clearance(const Polygon& points, const PolygonList& ink) {
    double least = std::numeric_limits<double>::infinity();
    for (Point p : points) {
        const double d = distanceToBoundary(p, ink);
        least = std::min(least, regionContains(ink, p) ? -d : d);
    }
    return least;
}

double clearance(const QList<SubPath>& line, const PolygonList& ink) {
    return clearance(samples(line, 8), ink);
}

double clearance(const PolygonList& rings, const PolygonList& ink) {
    return clearance(ringSamples(rings), ink);
}

// Random art that thinning an outline trips over: outlines that touch or
// nearly touch themselves. Each piece is a path item (or a ring with a hole),
// rotated and placed at random over a small mat.
class TrickyArt {
public:
    explicit TrickyArt(unsigned seed) : rng_(seed) {}

    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }

    Item piece() {
        const double angle = uniform(0, 6.283), x0 = uniform(0, 120), y0 = uniform(0, 120);
        const AffineTransform t =
            AffineTransform::rotation(angle) * AffineTransform::translation(x0, y0);
        switch (std::uniform_int_distribution<int>(0, 6)(rng_)) {
        case 0: { // a bar whose top edge runs out to a sliver and back over itself
            const double w = uniform(2, 8), h = uniform(10, 40), x = uniform(0.3, 0.7) * w;
            const double e = uniform(0, 0.01), len = uniform(0.1, 2);
            return polygon({{0, uniform(0, 0.05)},
                            {x, e},
                            {x - len, 0},
                            {x + uniform(0.05, 0.5), 0},
                            {x, e},
                            {w, uniform(0, 0.1)},
                            {w, h},
                            {0, h}},
                           t);
        }
        case 1: { // a ring whose end runs back over its start
            const double w = uniform(3, 30), h = uniform(3, 30), gap = uniform(0, 0.05);
            return polygon({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, gap}, {uniform(0.2, 0.9) * w, gap}},
                           t);
        }
        case 2: { // an edge that goes out and comes back almost along itself
            const double w = uniform(3, 30), h = uniform(3, 30), len = uniform(0.5, 6);
            const double a = uniform(-1, 1), gap = uniform(0.001, 0.05);
            return polygon({{0, 0},
                            {w / 2, 0},
                            {w / 2 + len * std::sin(a), -len * std::cos(a)},
                            {w / 2 + gap, 0},
                            {w, 0},
                            {w, h},
                            {0, h}},
                           t);
        }
        case 3: { // two blocks joined by a narrow neck
            const double w = uniform(2, 15), h = uniform(2, 15), neck = uniform(0.005, 0.1);
            const double len = uniform(0.1, 4), y = uniform(0, h - neck);
            return polygon({{0, 0},
                            {w, 0},
                            {w, y},
                            {w + len, y},
                            {w + len, 0},
                            {2 * w + len, 0},
                            {2 * w + len, h},
                            {w + len, h},
                            {w + len, y + neck},
                            {w, y + neck},
                            {w, h},
                            {0, h}},
                           t);
        }
        case 4: { // a frame whose wall is a narrow neck on one side
            const double w = uniform(6, 30), h = uniform(6, 30), wall = uniform(1, 3);
            const double neck = uniform(0.005, 0.1);
            return evenOdd(
                polygons(
                    {{{0, 0}, {w, 0}, {w, h}, {0, h}},
                     {{wall, neck}, {w - wall, neck}, {w - wall, h - wall}, {wall, h - wall}}}),
                t);
        }
        case 5: { // a C whose mouth is a narrow gap
            const double w = uniform(6, 30), h = uniform(6, 30), wall = uniform(1, 3);
            const double gap = uniform(0.005, 0.1), x = uniform(wall, w - wall - gap);
            return polygon({{0, 0},
                            {x, 0},
                            {x, wall},
                            {wall, wall},
                            {wall, h - wall},
                            {w - wall, h - wall},
                            {w - wall, wall},
                            {x + gap, wall},
                            {x + gap, 0},
                            {w, 0},
                            {w, h},
                            {0, h}},
                           t);
        }
        default: { // an ellipse, finely flattened curves next to the sharp pieces
            return shape(Kind::ellipse(uniform(2, 30), uniform(2, 30)), t);
        }
        }
    }

private:
    static Item polygon(const Polygon& points, AffineTransform t) { return polygons({points}, t); }

    static Item polygons(const PolygonList& rings, AffineTransform t = {}) {
        std::ostringstream d;
        d.precision(17);
        for (const Polygon& ring : rings) {
            for (std::size_t i = 0; i < ring.size(); ++i)
                d << (i == 0 ? 'M' : 'L') << ring[i].x << ' ' << ring[i].y << ' ';
            d << "Z ";
        }
        return pathItem(d.str().c_str(), t);
    }

    static Item evenOdd(Item item, AffineTransform t) {
        item.transform = t;
        item.evenOdd = true;
        return item;
    }

    std::mt19937 rng_;
};

class DieLineTest : public ::testing::Test {
protected:
    void SetUp() override { Geometry::resetShared(); }
};

TEST_F(DieLineTest, GrowsByTheDistanceOnEverySide) {
    const QList<SubPath> line = dieLine({pathItem(bar)}, 9, 0, false);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line[0].closed);
    EXPECT_TRUE(near(boundsOf(line), Rect(-9, -9, 118, 68), 0.1));
}

TEST_F(DieLineTest, GapsStayUnlessSmoothingBridgesThem) {
    const QList<Item> circles{pathItem(leftCircle), pathItem(rightCircle)};
    EXPECT_EQ(dieLine(circles, 3, 0, false).size(), 2);
    const QList<SubPath> bridged = dieLine(circles, 3, 5, false);
    ASSERT_EQ(bridged.size(), 1);
    EXPECT_TRUE(near(boundsOf(bridged), Rect(-3, -3, 96, 46), 0.15));
}

TEST_F(DieLineTest, HolesAreFilledUnlessKept) {
    Item square = pathItem(holedSquare);
    square.evenOdd = true;
    const QList<SubPath> filled = dieLine({square}, 3, 1, false);
    ASSERT_EQ(filled.size(), 1);
    // A smooth outline stays small: four edges and four arcs.
    EXPECT_LT(filled[0].nodes.size(), 13);
    const QList<SubPath> kept = dieLine({square}, 3, 1, true);
    ASSERT_EQ(kept.size(), 2);
    // The inner outline lies inside the hole, 3 away from its edges.
    const Rect outer = boundsOf({kept[0]}).united(boundsOf({kept[1]}));
    const Rect inner = boundsOf({kept[0]}).width() < boundsOf({kept[1]}).width()
                           ? boundsOf({kept[0]})
                           : boundsOf({kept[1]});
    EXPECT_TRUE(near(outer, Rect(-3, -3, 106, 106), 0.1));
    EXPECT_TRUE(near(inner, Rect(33, 33, 34, 34), 0.15));
}

TEST_F(DieLineTest, StrokesCountAsInk) {
    Item segment = pathItem("M0 0 H100");
    segment.fill.reset();
    segment.stroke = RGBA{0, 0, 0, 1};
    segment.strokeWidth = 4;
    const QList<SubPath> line = dieLine({segment}, 3, 0, false);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(near(boundsOf(line), Rect(-3, -5, 106, 10), 0.15));
}

TEST_F(DieLineTest, HugsTheVisiblePixelsOfASeeThroughPicture) {
    const Item pic = picture(seeThroughImage(), 360, 360, AffineTransform::translation(500, 0));
    const QList<SubPath> line = dieLine({pic}, 9, 3, false);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(near(boundsOf(line), Rect(563, 63, 234, 234), 0.5)) << boundsOf(line).minX();
    // Every point of the die line is 9 from the disc (radius 108 around (680, 180)).
    for (Point p : samples(line))
        EXPECT_NEAR(distance(p, {680, 180}), 117, 0.5);
}

TEST_F(DieLineTest, GoesRoundTheFrameOfAnOpaquePicture) {
    const Item pic = picture(opaqueImage(), 100, 100);
    const QList<SubPath> line = dieLine({pic}, 3, 0, false);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(near(boundsOf(line), Rect(-3, -3, 106, 106), 0.1));
}

TEST_F(DieLineTest, NothingWithoutInk) {
    Item hidden = shape(Kind::rect(50, 50));
    hidden.hidden = true;
    Item bareLine = pathItem("M0 0 H100");
    bareLine.fill.reset();
    const QList<QList<Item>> cases{{}, {hidden}, {bareLine}};
    for (const QList<Item>& items : cases)
        EXPECT_TRUE(dieLine(items, 5, 2, false).isEmpty()) << items.size();
}

TEST_F(DieLineTest, NegativeOrNonNumericSettingsCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [d, s] : {std::pair{-5.0, -2.0}, std::pair{nan, nan}}) {
        const QList<SubPath> line = dieLine({shape(Kind::rect(100, 100))}, d, s, false);
        ASSERT_EQ(line.size(), 1);
        EXPECT_EQ(line[0].nodes.size(), 4);
        EXPECT_TRUE(near(boundsOf(line), Rect(0, 0, 100, 100), 0.01));
    }
}

TEST_F(DieLineTest, ConvexArtIsGrownWithRoundCornersWhateverTheSmoothing) {
    for (double s : {0.0, 4.0}) {
        const QList<SubPath> line = dieLine({shape(Kind::rect(100, 100))}, 5, s, false);
        ASSERT_EQ(line.size(), 1);
        EXPECT_TRUE(near(boundsOf(line), Rect(-5, -5, 110, 110), 0.05));
        // Corner arcs of radius 5 around the square's corners.
        const double area = 110 * 110 - 4 * 25 + 25 * M_PI;
        EXPECT_NEAR(areaOf(line), area, 1.0);
        for (Point p : samples(line)) {
            const Point c{std::clamp(p.x, 0.0, 100.0), std::clamp(p.y, 0.0, 100.0)};
            EXPECT_NEAR(distance(p, c), 5, 0.06);
        }
    }
}

TEST_F(DieLineTest, SmoothingBridgesGapsNarrowerThanTwiceDistancePlusSmooth) {
    const QList<Item> squares{shape(Kind::rect(10, 10)),
                              shape(Kind::rect(10, 10), AffineTransform::translation(14, 0))};
    EXPECT_EQ(dieLine(squares, 1, 2, false).size(), 1);
    EXPECT_EQ(dieLine(squares, 1, 0, false).size(), 2);
}

TEST_F(DieLineTest, FittingToleranceFollowsTheSmoothing) {
    EXPECT_DOUBLE_EQ(PathOps::dieLineTolerance(1), 0.06);
    EXPECT_DOUBLE_EQ(PathOps::dieLineTolerance(5), 0.1);
    EXPECT_DOUBLE_EQ(PathOps::dieLineTolerance(20), 0.3);
}

TEST_F(DieLineTest, BadGeometryGivesNoResultAndNoCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Item nanItem = shape(Kind::rect(10, 10), AffineTransform(nan, 0, 0, 1, 0, 0));
    Item huge = shape(Kind::rect(1e300, 1e300));
    Item zero = shape(Kind::rect(0, 0));
    Item emptyPicture = picture(QImage(), 100, 100);
    emptyPicture.kind = Kind::image(ImageSpec{QByteArray(), 0, 0});
    Item corrupt = shape(Kind::image(ImageSpec{QByteArray("\x89PNG\r\n\x1a\ngarbage", 16), 0, 0}));
    for (const Item& item : {nanItem, huge, zero, emptyPicture, corrupt})
        EXPECT_TRUE(dieLine({item}, 8.5, 5.7, false).isEmpty());
    // Huge art next to sound art leaves the sound part's die line or nothing,
    // never a crash.
    (void)dieLine({huge, shape(Kind::rect(10, 10))}, 3, 0, false);
}

TEST_F(DieLineTest, ACorruptPictureOfSomeSizeCountsAsItsFrame) {
    Item corrupt = shape(Kind::image(ImageSpec{QByteArray("not a picture"), 40, 20}));
    const QList<SubPath> line = dieLine({corrupt}, 2, 0, false);
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(near(boundsOf(line), Rect(-2, -2, 44, 24), 0.1));
}

// A tall bar whose top edge runs out to a sliver and back over itself: the
// outline touches itself, and thinning it must not let it cross itself, or
// growing cuts a slit into the die line that shrinking widens into a bay.
TEST_F(DieLineTest, SelfTouchingOutlinesDoNotCutIntoTheArt) {
    const Item sliverBar = pathItem("M0 0.0357 L1.1679 0.0045 L0.8794 0 L1.3377 0 L1.1679 0.0045 "
                                    "L2.942 0.0975 L2.942 40 L0 40 Z");
    const PolygonList ink = PathOps::inkArea({sliverBar});
    for (auto [d, s] : {std::pair{8.5, 0.0}, std::pair{3.0, 5.7}})
        for (bool keepHoles : {false, true}) {
            const QList<SubPath> line = dieLine({sliverBar}, d, s, keepHoles);
            ASSERT_EQ(line.size(), 1) << d << " " << s;
            EXPECT_GE(clearance(line, ink), d - PathOps::dieLineTolerance(s)) << d << " " << s;
            EXPECT_LE(outlineDistance(line, plainConstruction({sliverBar}, d, s, keepHoles)), 0.3)
                << d << " " << s;
        }
}

// Whatever makes the die line fast (thinning the art's outline, splitting it
// into parts, leaving out buried parts) keeps its rings the distance away
// from the ink, less the fitting tolerance, and as many as the plain
// construction has. Fitted, the die line stays within 0.3 of the plain
// construction; the fitter holds its tolerance at the points, and between
// them its curves may stray a little further.
TEST_F(DieLineTest, StaysOutsideAndCloseToThePlainConstructionOnTrickyArt) {
    constexpr double fitterStray = 0.15;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        TrickyArt gen(seed);
        // The eighth scene crowds enough pieces, each moved into a cell of
        // a grid, to be split into parts and to bury some of them.
        const bool crowded = seed % 8 == 0;
        QList<Item> art;
        for (int k = 0; k < (crowded ? 110 : 8); ++k) {
            Item item = gen.piece();
            if (crowded)
                item.transform =
                    item.transform * AffineTransform::translation(35.0 * (k % 11), 35.0 * (k / 11));
            art.append(item);
        }
        const double d = gen.uniform(0.5, 9);
        const double s = seed % 2 ? gen.uniform(0, 8) : 0;
        const bool keepHoles = seed % 4 >= 2;
        const double t = PathOps::dieLineTolerance(s);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << d << ", smooth " << s
                                        << ", holes kept " << keepHoles);
        const PolygonList ink = PathOps::inkArea(art);
        const PolygonList plain = plainConstruction(art, d, s, keepHoles);
        const PolygonList rings = PathOps::dieLineRegion(art, d, s, keepHoles);
        EXPECT_EQ(rings.size(), plain.size());
        EXPECT_GE(clearance(rings, ink), d - t);

        // Rings too small to fit are dropped from both.
        PolygonList plainFitted;
        for (const Polygon& ring : plain)
            if (PathOps::fitClosed(ring, t)) plainFitted.push_back(ring);
        const QList<SubPath> line = dieLine(art, d, s, keepHoles);
        EXPECT_EQ(line.size(), qsizetype(plainFitted.size()));
        EXPECT_GE(clearance(line, ink), d - t - fitterStray);
        EXPECT_LE(outlineDistance(line, plainFitted), 0.3);
    }
}

// Random art: ellipses, rectangles and stroked open paths, rotated and
// scaled. Without smoothing every point of the die line lies exactly the
// distance from the ink; with smoothing at least the distance and at most
// distance + smooth. The ink always lies inside the die line.
TEST_F(DieLineTest, StaysTheDistanceOutsideRandomArt) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> pos(0, 300), size(4, 60), angle(0, 6.28), unit(0, 1);
    for (int round = 0; round < 4; ++round) {
        QList<Item> art;
        for (int k = 0; k < 12; ++k) {
            const AffineTransform t = AffineTransform::rotation(angle(rng)) *
                                      AffineTransform::translation(pos(rng), pos(rng));
            const double pick = unit(rng);
            if (pick < 0.4) {
                art.append(shape(Kind::ellipse(size(rng), size(rng)), t));
            } else if (pick < 0.7) {
                art.append(shape(Kind::rect(size(rng), size(rng), unit(rng) * 6), t));
            } else {
                Item stroked = shape(
                    Kind::path(SVGPath::parse(std::string_view("M0 0 C20 -30 40 30 60 0 L80 20"))),
                    t);
                stroked.fill.reset();
                stroked.stroke = RGBA{0, 0, 0, 1};
                stroked.strokeWidth = 1 + unit(rng) * 5;
                art.append(stroked);
            }
        }
        const PolygonList ink = PathOps::inkArea(art);
        ASSERT_FALSE(ink.empty());
        const double d = 3 + 4 * unit(rng);
        const double s = round % 2 ? 5.7 : 0;
        const QList<SubPath> line = dieLine(art, d, s, /*keepHoles*/ round >= 2);
        ASSERT_FALSE(line.isEmpty());
        const double tol = PathOps::dieLineTolerance(s) + 0.05;
        for (Point p : samples(line)) {
            ASSERT_FALSE(regionContains(ink, p)) << p.x << "," << p.y;
            const double dist = distanceToBoundary(p, ink);
            EXPECT_GE(dist, d - tol);
            EXPECT_LE(dist, (s > 0 ? d + s : d) + tol);
        }
        // Every ink point lies inside some outline of the die line.
        const PolygonList cut = PathOps::flattenedPolygons(line);
        for (const Polygon& poly : ink)
            for (std::size_t i = 0; i < poly.size(); i += 7)
                ASSERT_TRUE(regionContains(cut, poly[i]));
    }
}

} // namespace
} // namespace kestrova
