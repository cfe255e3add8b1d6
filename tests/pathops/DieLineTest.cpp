#include "pathops/DieLine.h"

#include "ArtFixtures.h"
#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <iomanip>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace kestrova {
namespace {

using namespace artfixtures;
using PathOps::dieLine;

const char* bar = "M0 0 H100 V50 H0 Z";
const char* leftCircle = "M0 20 A20 20 0 1 0 40 20 A20 20 0 1 0 0 20 Z";
const char* rightCircle = "M50 20 A20 20 0 1 0 90 20 A20 20 0 1 0 50 20 Z";
const char* holedSquare = "M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z";

// The die line's construction step by step, straight through the clipping
// library's own offsets with round joins finer than the die line's (arcs
// within 0.002), on the same finely flattened ink: grown by distance +
// smooth, shrunk by smooth, outer rings kept unless holes are. No thinning,
// no splitting into parts, none of the die line's own offsetting.
PolygonList plainConstruction(const QList<Item>& items, double d, double s, bool keepHoles) {
    namespace CL = ClipperLib;
    constexpr double scale = 1e4;
    PolygonList ink = PathOps::inkArea(items);
    if (!keepHoles) ink = PathOps::outsides(ink);
    CL::Paths r;
    for (const Polygon& ring : ink) {
        CL::Path path;
        for (Point p : ring)
            path.emplace_back(CL::cInt(std::llround(p.x * scale)),
                              CL::cInt(std::llround(p.y * scale)));
        r.push_back(std::move(path));
    }
    auto grow = [&](const CL::Paths& paths, double delta) {
        CL::ClipperOffset offset(2, 0.002 * scale);
        offset.AddPaths(paths, CL::jtRound, CL::etClosedPolygon);
        CL::Paths out;
        offset.Execute(out, delta * scale);
        return out;
    };
    r = grow(r, d + s);
    if (s > 0) r = grow(r, -s);
    PolygonList out;
    for (const CL::Path& path : r) {
        // Outer rings run positively in the library's results.
        if (!keepHoles && !CL::Orientation(path)) continue;
        Polygon ring;
        for (const CL::IntPoint& q : path)
            ring.push_back({double(q.X) / scale, double(q.Y) / scale});
        out.push_back(std::move(ring));
    }
    return out;
}

// Whether the construction's outlines are decided: growing the art by a
// little more or less (0.04, four times the round joins' tolerance) makes
// as many of them.
bool decided(const QList<Item>& items, double d, double s, bool keepHoles, std::size_t outlines) {
    constexpr double margin = 0.04;
    return plainConstruction(items, d + margin, s, keepHoles).size() == outlines &&
           plainConstruction(items, std::max(d - margin, 0.0), s, keepHoles).size() == outlines;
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

// Path data of a circle as four cubic arcs, starting at `start` radians
// and running with increasing angle, coordinates to four decimals.
std::string circlePath(double cx, double cy, double r, double start) {
    const double k = 4.0 / 3 * std::tan(M_PI / 8) * r;
    auto at = [&](double a) { return Point(cx + r * std::cos(a), cy + r * std::sin(a)); };
    auto along = [](double a) { return Point(-std::sin(a), std::cos(a)); };
    std::ostringstream d;
    d << std::fixed << std::setprecision(4);
    d << 'M' << at(start).x << ' ' << at(start).y;
    for (int i = 0; i < 4; ++i) {
        const double a0 = start + i * M_PI / 2, a1 = a0 + M_PI / 2;
        const Point c1 = at(a0) + along(a0) * k, c2 = at(a1) - along(a1) * k, p = at(a1);
        d << " C" << c1.x << ' ' << c1.y << ' ' << c2.x << ' ' << c2.y << ' ' << p.x << ' ' << p.y;
    }
    d << " Z ";
    return d.str();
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

    // Thin and curved art that thinning an outline before growing loses:
    // needles and rules 0.02 to 0.3 wide, hairline slivers between
    // near-duplicate even-odd sub-paths, and pairs of circles (from several
    // starting angles) spaced a little nearer or farther than the spacing
    // at which the die line, grown by distance d and smoothed by s, just
    // bridges them.
    Item thinPiece(double d, double s) {
        const double angle = uniform(0, 6.283), x0 = uniform(0, 120), y0 = uniform(0, 120);
        const AffineTransform t =
            AffineTransform::rotation(angle) * AffineTransform::translation(x0, y0);
        switch (std::uniform_int_distribution<int>(0, 3)(rng_)) {
        case 0: { // a needle
            const double len = uniform(5, 40), w = uniform(0.02, 0.3);
            return polygon({{0, 0},
                            {len / 3, -w / 2},
                            {2 * len / 3, -w / 2},
                            {len, 0},
                            {2 * len / 3, w / 2},
                            {len / 3, w / 2}},
                           t);
        }
        case 1: { // a rule
            const double len = uniform(5, 40), w = uniform(0.02, 0.3);
            return polygon({{0, 0}, {len, 0}, {len, w}, {0, w}}, t);
        }
        case 2: { // a rectangle twice over, the second with its corners moved a hair
            const double w = uniform(5, 30), h = uniform(5, 30);
            auto hair = [&] { return uniform(-0.006, 0.006); };
            return evenOdd(polygons({{{0, 0}, {w, 0}, {w, h}, {0, h}},
                                     {{hair(), hair()},
                                      {w + hair(), hair()},
                                      {w + hair(), h + hair()},
                                      {hair(), h + hair()}}}),
                           t);
        }
        default: { // two circles of radius r
            const double r = uniform(2, 12), grown = r + d + s;
            const double bridging = 2 * std::sqrt(grown * grown - s * s);
            const double spacing = bridging + (uniform(0, 1) < 0.5 ? -1 : 1) * uniform(0.15, 1.5);
            const std::string data = circlePath(0, 0, r, uniform(0, 6.283)) +
                                     circlePath(spacing, 0, r, uniform(0, 6.283));
            return pathItem(data.c_str(), t);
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

// Art whose die line the thinning of the outline before growing used to
// lose: needles and rules thinner than the fitting tolerance, hairline
// slivers left by near-duplicate even-odd sub-paths, and grown circles that
// meet in a waist narrower than that tolerance. Each case holds what the
// plain construction gives, with a clear margin either way.
struct ThinArt {
    const char* name;
    std::string data;
    bool evenOdd;
    double distance, smooth;
    bool keepHoles;
    int outlines;
    Rect bounds;
    double area = 0;               // 0: not checked
    std::optional<Point> inside{}; // a point the die line must enclose
};

std::ostream& operator<<(std::ostream& os, const ThinArt& c) {
    return os << c.name;
}

const ThinArt thinArt[] = {
    {"Needle", "M0 0 L10 -0.02 L20 -0.02 L30 0 L20 0.02 L10 0.02 Z", false, 3, 0, false, 1,
     Rect(-3, -3.02, 36, 6.04)},
    {"FineRule", "M0 0 L10 -0.1 L20 -0.1 L30 0 L20 0.1 L10 0.1 Z", false, 3, 15, false, 1,
     Rect(-3, -3.1, 36, 6.2)},
    {"SquareAndRule", "M0 0 H20 V20 H0 Z M21 10 L31 9.9 L41 9.9 L51 10 L41 10.1 L31 10.1 Z", false,
     3, 15, false, 1, Rect(-3, -3, 57, 26)},
    {"Hairlines", "M0 0 H30 V20 H0 Z M0 -0.004 L30 0.004 L29.996 20 L0 20 Z", true, 3, 0, true, 1,
     Rect(-3, -3, 36, 26)},
    {"TwoCircles", circlePath(0, 0, 10, M_PI / 3) + circlePath(47.1, 0, 10, M_PI / 3), false, 3, 15,
     false, 1, Rect(-13, -13, 73.1, 26), 0, Point(23.55, 0)},
    {"FourCircles",
     circlePath(0, 0, 10, M_PI / 3) + circlePath(47.1, 0, 10, M_PI / 3) +
         circlePath(47.1, 47.1, 10, M_PI / 3) + circlePath(0, 47.1, 10, M_PI / 3),
     false, 3, 15, false, 1, Rect(-13, -13, 73.1, 73.1), 3952, Point(23.55, 23.55)},
};

class DieLineOfThinArt : public ::testing::TestWithParam<ThinArt> {
protected:
    void SetUp() override { Geometry::resetShared(); }
};

TEST_P(DieLineOfThinArt, KeepsThePlainConstructionsOutlines) {
    const ThinArt& c = GetParam();
    Item art = pathItem(c.data.c_str());
    art.evenOdd = c.evenOdd;
    const PolygonList ink = PathOps::inkArea({art});
    // The rings lie where the construction's do, within its round joins'
    // tolerance of 0.01.
    const PolygonList rings = PathOps::dieLineRegion({art}, c.distance, c.smooth, c.keepHoles);
    ASSERT_EQ(rings.size(), std::size_t(c.outlines));
    Rect ringBounds = Rect::null();
    for (const Polygon& ring : rings)
        ringBounds = ringBounds.united(Rect::bounding(ring));
    EXPECT_TRUE(near(ringBounds, c.bounds, 0.05))
        << ringBounds.minX() << " " << ringBounds.minY() << " " << ringBounds.maxX() << " "
        << ringBounds.maxY();
    EXPECT_GE(clearance(rings, ink), c.distance - 0.02);

    if (c.inside) {
        EXPECT_TRUE(regionContains(rings, *c.inside));
    }

    // Fitted, the die line keeps the distance less the fitting tolerance;
    // its sides lie within that tolerance of the rings' (and its curves may
    // stray a little further between the points it was fitted to).
    const double t = PathOps::dieLineTolerance(c.smooth);
    const QList<SubPath> line = dieLine({art}, c.distance, c.smooth, c.keepHoles);
    ASSERT_EQ(line.size(), c.outlines);
    const Rect b = boundsOf(line);
    for (auto [side, expected] : {std::pair{b.minX(), c.bounds.minX()},
                                  {b.minY(), c.bounds.minY()},
                                  {b.maxX(), c.bounds.maxX()},
                                  {b.maxY(), c.bounds.maxY()}})
        EXPECT_NEAR(side, expected, t + 0.05);
    EXPECT_GE(clearance(line, ink), c.distance - t);
    if (c.area > 0) {
        EXPECT_NEAR(areaOf(line), c.area, 0.005 * c.area);
    }
    if (c.inside) {
        EXPECT_TRUE(regionContains(PathOps::flattenedPolygons(line), *c.inside));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DieLineOfThinArt, ::testing::ValuesIn(thinArt),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever makes the die line fast (splitting the art into parts, leaving
// out buried parts) keeps its rings the distance away from the ink, less the
// round joins' tolerance, and, wherever the construction's outlines are
// decided, as many as the plain construction has. Fitted, the die line keeps
// the distance less the fitting tolerance (the fitter holds its tolerance at
// the points, and between them its curves may stray a little further), and
// stays within 0.3 of the plain construction. The first twelve scenes hold
// outlines that touch or nearly touch themselves, the others thin and
// curved art as well.
TEST_F(DieLineTest, StaysOutsideAndCloseToThePlainConstructionOnTrickyArt) {
    constexpr double fitterStray = 0.15;
    constexpr unsigned scenes = 32;
    unsigned undecided = 0;
    for (unsigned seed = 1; seed <= scenes; ++seed) {
        TrickyArt gen(seed);
        const bool thin = seed > 12;
        double d = 0, s = 0;
        if (thin) {
            d = gen.uniform(0.5, 9);
            s = seed % 2 ? gen.uniform(0, 15) : 0;
        }
        // The eighth scenes crowd enough pieces, each moved into a cell of
        // a grid, to be split into parts and to bury some of them.
        const bool crowded = seed % 8 == 0;
        QList<Item> art;
        for (int k = 0; k < (crowded ? 110 : 8); ++k) {
            Item item = thin && k % 4 != 3 ? gen.thinPiece(d, s) : gen.piece();
            if (crowded)
                item.transform =
                    item.transform * AffineTransform::translation(35.0 * (k % 11), 35.0 * (k / 11));
            art.append(item);
        }
        if (!thin) {
            d = gen.uniform(0.5, 9);
            s = seed % 2 ? gen.uniform(0, 8) : 0;
        }
        const bool keepHoles = seed % 4 >= 2;
        const double t = PathOps::dieLineTolerance(s);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << d << ", smooth " << s
                                        << ", holes kept " << keepHoles);
        const PolygonList ink = PathOps::inkArea(art);
        const PolygonList plain = plainConstruction(art, d, s, keepHoles);
        const PolygonList rings = PathOps::dieLineRegion(art, d, s, keepHoles);
        EXPECT_GE(clearance(rings, ink), d - 0.02);
        const QList<SubPath> line = dieLine(art, d, s, keepHoles);
        EXPECT_GE(clearance(line, ink), d - t - fitterStray);
        if (!decided(art, d, s, keepHoles, plain.size())) {
            ++undecided;
            continue;
        }
        EXPECT_EQ(rings.size(), plain.size());

        // Rings too small to fit are dropped from both.
        PolygonList plainFitted;
        for (const Polygon& ring : plain)
            if (PathOps::fitClosed(ring, t)) plainFitted.push_back(ring);
        EXPECT_EQ(line.size(), qsizetype(plainFitted.size()));
        EXPECT_LE(outlineDistance(line, plainFitted), 0.3);
    }
    // Nearly every scene is decided: the outline counts were compared.
    EXPECT_LE(undecided, scenes / 8);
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
