/*
 * Checks the path operations on shapes whose areas, bounds and ring counts can be worked out by
 * hand, and the region operations against one plain operation on the whole region. Items from the
 * art fixtures are turned into polygon regions or subpaths, and the results are measured rather
 * than compared point by point, since curves are flattened to chords. Geometry and the traced
 * picture outlines are state shared between calls, so the fixture clears both before each of its
 * tests. The region tests at the end run without that fixture.
 */
#include "pathops/PathOps.h"

#include "ArtFixtures.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"
#include "pathops/RegionOps.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <random>

namespace kestrova {
namespace {

using namespace artfixtures;
using namespace PathOps;

// The tests that count traced outlines expect to start from none, so what an earlier test left
// behind has to go first.
class PathOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Geometry::resetShared();
        clearPictureOutlines();
    }
};

// The position is carried by the transform and not by the rectangle, so each use also checks that
// transforms are applied.
Item square(double x, double y, double side) {
    return shape(Kind::rect(side, side), AffineTransform::translation(x, y));
}

TEST_F(PathOpsTest, LeavesSkipHiddenChildrenAndPictures) {
    Item hidden = square(0, 0, 10);
    hidden.hidden = true;
    const Item pic = shape(Kind::image(ImageSpec{QByteArray(), 5, 5}));
    const Item ellipse = shape(Kind::ellipse(10, 5));
    const Item group = shape(Kind::group({hidden, pic, shape(Kind::group({ellipse}))}));
    const QList<Item> got = leaves(group);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].id, ellipse.id);
    // The hidden flag is looked at only for children: a hidden item passed in itself is still its
    // own leaf. inkArea() differs and gives nothing for it.
    ASSERT_EQ(leaves(hidden).size(), 1);
    EXPECT_TRUE(leaves(pic).isEmpty());
}

TEST_F(PathOpsTest, AreaOfShapes) {
    EXPECT_TRUE(area(pathItem("M0 0 L100 0")).empty());
    // An open path is closed for its area: the triangle has 100 × 50 / 2 = 2500.
    EXPECT_NEAR(regionArea(area(pathItem("M0 0 L100 0 L100 50"))), 2500, 1e-6);
    EXPECT_TRUE(area(shape(Kind::image(ImageSpec{QByteArray(), 5, 5}))).empty());
    // Chords within 0.01 of the curve lose at most perimeter × 0.01.
    EXPECT_NEAR(regionArea(area(shape(Kind::ellipse(20, 20)))), M_PI * 100, 20 * M_PI * 0.01);
    // The list form unites overlapping leaves, each under its own rule.
    Item holed = pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z");
    // Both squares run the same way round, so under the non-zero rule the inner one would be
    // filled. Even-odd makes it a hole of 40 × 40 = 1600.
    holed.evenOdd = true;
    EXPECT_NEAR(regionArea(area(QList<Item>{holed})), 10000 - 1600, 1e-6);
    // The small square lies wholly inside the hole and gives 100 back: 8400 + 100 = 8500.
    EXPECT_NEAR(regionArea(area(QList<Item>{holed, square(40, 40, 10)})), 10000 - 1500, 1e-6);
}

TEST_F(PathOpsTest, CombineFoldsTheOtherItemsIntoTheFirst) {
    const Item a = square(0, 0, 10), b = square(5, 0, 10), c = square(0, 5, 10);
    EXPECT_TRUE(combine(BoolOp::union_, {}).isEmpty());
    struct Case {
        BoolOp op;
        QList<Item> items;
        double area;
        int shapes;
    };
    // b is a moved 5 to the right and c is a moved 5 down the y axis. Taking both from a leaves
    // the 5 × 5 corner at the origin, and all three share the 5 × 5 corner opposite. Excluding a
    // and b leaves two separate 5 × 10 strips, hence two shapes.
    const Case cases[] = {
        {BoolOp::subtract, {a}, 100, 1},      {BoolOp::union_, {a, b}, 150, 1},
        {BoolOp::subtract, {a, b, c}, 25, 1}, {BoolOp::intersect, {a, b, c}, 25, 1},
        {BoolOp::exclude, {a, b}, 100, 2},
    };
    for (const Case& k : cases) {
        const QList<SubPath> got = combine(k.op, k.items);
        EXPECT_EQ(got.size(), k.shapes) << int(k.op);
        EXPECT_NEAR(areaOf(got), k.area, 1e-3) << int(k.op);
        for (const SubPath& sub : got)
            EXPECT_TRUE(sub.closed);
    }
}

TEST_F(PathOpsTest, OutlineStrokeOfOpenAndClosedPaths) {
    Item line = pathItem("M0 0 L100 0");
    line.strokeWidth = 4;
    QList<SubPath> band = outlineStroke(line);
    ASSERT_EQ(band.size(), 1);
    // Two units to each side and none beyond the ends, so the caps are butt caps.
    EXPECT_TRUE(near(boundsOf(band), Rect(0, -2, 100, 4), 1e-3));
    // Under an uneven scale the band keeps one width: 4 times 2, the mean of 3 and 1, is 8. The
    // geometric mean would give about 6.9.
    line.transform = AffineTransform::scale(3, 1);
    band = outlineStroke(line);
    EXPECT_TRUE(near(boundsOf(band), Rect(0, -4, 300, 8), 1e-3));
    Item box = square(0, 0, 50);
    box.strokeWidth = 2;
    const QList<SubPath> ring = outlineStroke(box);
    EXPECT_EQ(ring.size(), 2);
    // Miter joins keep square corners: 52² − 48².
    EXPECT_NEAR(areaOf(ring), 52 * 52 - 48 * 48, 1e-3);
    box.strokeWidth = 0;
    EXPECT_TRUE(outlineStroke(box).isEmpty());
}

TEST_F(PathOpsTest, OffsetAreaGrowsAndShrinks) {
    const Item sq = square(0, 0, 10);
    // The square's centre is only 5 from its sides, so shrinking by 6 leaves nothing.
    EXPECT_TRUE(offsetArea({sq}, -6, true).isEmpty());
    const QList<SubPath> round = offsetArea({sq}, 2, true);
    EXPECT_TRUE(near(boundsOf(round), Rect(-2, -2, 14, 14), 1e-3));
    // Each rounded corner loses r² − πr²/4 of the 14 × 14 square, four of them (4 − π) × r² with r
    // = 2, which leaves about 192.57. The tolerance is the perimeter of 56 times the chord error
    // of 0.01.
    EXPECT_NEAR(areaOf(round), 14 * 14 - (4 - M_PI) * 4, 56 * 0.01);
    const QList<SubPath> miter = offsetArea({sq}, 2, false);
    EXPECT_NEAR(areaOf(miter), 14 * 14, 1e-3);
    EXPECT_NEAR(areaOf(offsetArea({sq}, -2, false)), 36, 1e-3);
}

TEST_F(PathOpsTest, InkAreaCountsFillsStrokesAndBareShapes) {
    Item filled = square(0, 0, 50);
    EXPECT_NEAR(regionArea(inkArea({filled})), 2500, 1e-6);
    Item bare = filled;
    // With neither a fill nor a stroke width nothing would be painted, yet the shape counts with
    // its whole inside.
    bare.fill.reset();
    bare.stroke = RGBA{0, 0, 0, 1};
    bare.strokeWidth = 0;
    EXPECT_NEAR(regionArea(inkArea({bare})), 2500, 1e-6);
    bare.strokeWidth = 4;
    // Once the stroke has a width only the band counts, 2 to each side of the outline: 54² − 46² =
    // 800, as an outer ring and a hole.
    const PolygonList band = inkArea({bare});
    EXPECT_EQ(band.size(), 2);
    EXPECT_NEAR(regionArea(band), 54 * 54 - 46 * 46, 0.01);
    Item both = bare;
    both.fill = grey;
    // The fill covers the band's hole, so the full 54 × 54 remains.
    EXPECT_NEAR(regionArea(inkArea({both})), 54 * 54, 0.01);
    Item hidden = filled;
    hidden.hidden = true;
    EXPECT_TRUE(inkArea({hidden}).empty());
    EXPECT_TRUE(inkArea({shape(Kind::group({hidden}))}).empty());
}

TEST_F(PathOpsTest, PictureOutlinesAreTracedOnceAndFollowTheTransform) {
    Item opaque = picture(opaqueImage(), 100, 50, AffineTransform::translation(10, 0));
    EXPECT_TRUE(near(Rect::bounding(imageArea(opaque).at(0)), Rect(10, 0, 100, 50), 1e-9));
    Item seeThrough = picture(seeThroughImage(), 360, 360);
    const PolygonList disc = imageArea(seeThrough);
    ASSERT_EQ(disc.size(), 1);
    EXPECT_NEAR(regionArea(disc), M_PI * 108 * 108, 0.01 * M_PI * 108 * 108);
    EXPECT_EQ(pictureOutlineCount(), 2);
    // Moving the picture must not trace it again: the stored outline is independent of the
    // transform, which is applied on each call. The disc of radius 108 is centred in the 360
    // frame, so its left edge is at 180 − 108 = 72, and at 172 after the move.
    seeThrough.transform = AffineTransform::translation(100, 0);
    const Rect moved = Rect::bounding(imageArea(seeThrough).at(0));
    EXPECT_NEAR(moved.minX(), 172, 0.5);
    EXPECT_EQ(pictureOutlineCount(), 2);
    EXPECT_TRUE(imageArea(square(0, 0, 5)).empty());
    // Other bytes of the same length under the same id are not the traced
    // picture: these are undecodable, so the frame counts.
    Item replaced = seeThrough;
    replaced.transform = {};
    replaced.kind =
        Kind::image(ImageSpec{QByteArray(seeThrough.kind.asImage()->data.size(), 'x'), 360, 360});
    // A stale outline would be 216 wide, twice the disc's radius, so the width tells the two
    // apart.
    EXPECT_NEAR(Rect::bounding(imageArea(replaced).at(0)).width(), 360, 1e-9);
    // A fully transparent picture has no ink.
    QImage clear(20, 20, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it has to be filled before use.
    clear.fill(Qt::transparent);
    EXPECT_TRUE(imageArea(picture(clear, 20, 20)).empty());
}

TEST_F(PathOpsTest, OutsidesDropsHoles) {
    const Polygon outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Listed the other way round from outer: the signed areas are +10000 and −1600, and the
    // opposite sign marks the hole.
    const Polygon hole{{30, 30}, {30, 70}, {70, 70}, {70, 30}};
    const PolygonList got = outsides({outer, hole});
    ASSERT_EQ(got.size(), 1);
    EXPECT_NEAR(regionArea(got), 10000, 1e-9);
    EXPECT_TRUE(outsides({}).empty());
    // Rings without area have no direction to tell outsides from holes by, so they come back
    // unchanged.
    const PolygonList flat{{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {0, 5}}};
    EXPECT_EQ(outsides(flat), flat);
}

TEST_F(PathOpsTest, NestingDepths) {
    auto box = [](double side) { return rectSubPaths(side, side, 0).front(); };
    QList<SubPath> subs{box(100), box(50), box(10),
                        SVGPath::parse(std::string_view("M0 0 L10 10")).front()};
    // The moves centre all three boxes on (50, 50): 25 to 75 lies inside 0 to 100, and 45 to 55
    // inside both. The depth is the number of boxes around each, 0, 1 and 2, and the two-point
    // line gets no entry.
    subs[1] = applying({subs[1]}, AffineTransform::translation(25, 25)).front();
    subs[2] = applying({subs[2]}, AffineTransform::translation(45, 45)).front();
    const std::vector<NestingEntry> got = nesting(subs);
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[std::size_t(i)].depth, i);
        EXPECT_EQ(got[std::size_t(i)].path, subs[i]);
    }
    // The smaller box comes first and stays first: entries follow the input order, not the size.
    QList<SubPath> apart{applying({box(10)}, AffineTransform::translation(50, 0)).front(), box(20)};
    const std::vector<NestingEntry> flat = nesting(apart);
    ASSERT_EQ(flat.size(), 2);
    EXPECT_EQ(flat[0].depth, 0);
    EXPECT_EQ(flat[1].depth, 0);
    EXPECT_EQ(flat[0].path, apart[0]);
}

TEST_F(PathOpsTest, BadInputGivesEmptyResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One item has a coordinate that is not a number, the other a size far beyond any usable
    // range. Both must come out as empty results from every operation in the loop.
    const Item nanItem = shape(Kind::rect(10, 10), AffineTransform(1, 0, 0, 1, nan, 0));
    const Item huge = shape(Kind::rect(1e30, 1e30));
    for (const Item& item : {nanItem, huge}) {
        EXPECT_TRUE(area(item).empty());
        EXPECT_TRUE(combine(BoolOp::union_, {item, item}).isEmpty());
        EXPECT_TRUE(offsetArea({item}, 3, true).isEmpty());
        EXPECT_TRUE(inkArea({item}).empty());
    }
    EXPECT_TRUE(offsetArea({square(0, 0, 10)}, nan, true).isEmpty());
    // All points lie within 0.001 of each other, too little to fit a path to.
    EXPECT_TRUE(fit({{{0, 0}, {0, 0}, {0.001, 0}}}).isEmpty());
}

} // namespace
} // namespace kestrova

namespace kestrova {
namespace {

using namespace artfixtures;

// Offsetting a region of many parts piece by piece gives the region one
// offset of the whole gives.
TEST(RegionOpsTest, OffsetOfManyPartsMatchesOneOffset) {
    // No fixture runs for this suite, so the shared geometry is reset here.
    Geometry::resetShared();
    std::mt19937 rng(5);
    // The standard fixes the generator's numbers but not how a distribution turns them into
    // doubles, so the layout can vary between libraries. The test therefore compares two results
    // with each other and not with fixed numbers.
    std::uniform_real_distribution<double> pos(0, 400), size(3, 25);
    QList<Item> items;
    for (int i = 0; i < 400; ++i)
        items.append(
            shape(i % 2 ? Kind::ellipse(size(rng), size(rng)) : Kind::rect(size(rng), size(rng)),
                  AffineTransform::translation(pos(rng), pos(rng))));
    // Placed at x = 500, clear of the crowd, which ends by 425. Its 40 wide hole narrows to 28
    // when grown by 6 and widens to 44 when shrunk by 2, so it survives both offsets.
    Item holed =
        pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z", AffineTransform::translation(500, 0));
    holed.evenOdd = true;
    items.append(holed);
    const PolygonList region = PathOps::area(items);
    for (double delta : {6.0, -2.0}) {
        const PolygonList whole =
            PathOps::offset(region, PathOps::Join::round, PathOps::End::polygon, delta);
        const PolygonList parts = PathOps::offsetRound(region, delta);
        // The area covered by just one of the two results, so parts that are missing and parts
        // that are extra both count.
        const double differ =
            regionArea(PathOps::boolean(BoolOp::exclude, PathOps::FillRule::nonZero, whole, parts));
        EXPECT_LT(differ, 1e-3 * regionArea(whole)) << delta;
    }
    // Components keep each hole with the ring around it.
    const std::vector<PolygonList> parts = PathOps::components(PathOps::area(holed));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].size(), 2);
}

// Growing a crowd of small parts, most of them buried inside the others'
// growth, gives the same outline, hole included, as one offset of the whole:
// squares, and a crowd of round parts large enough to be offset in dozens of
// leaves shared between threads.
TEST(RegionOpsTest, GrowingACrowdGivesTheOutlineOfOneOffset) {
    struct Crowd {
        int rows;
        int sides; // of each part, a square or a polygon round a circle
    };
    for (const Crowd crowd : {Crowd{30, 4}, Crowd{44, 24}}) {
        PolygonList region;
        // Centres the gap: with 30 rows it covers indices 13 to 17, with 44 rows 20 to 24. For the
        // squares it is about 38 wide, so growing by 6 from each side still leaves about 26 open.
        const int gap = crowd.rows / 2 - 2;
        for (int i = 0; i < crowd.rows; ++i)
            for (int j = 0; j < crowd.rows; ++j) {
                // A gap five parts wide stays open as a hole.
                if (i >= gap && i < gap + 5 && j >= gap && j < gap + 5) continue;
                const double x = 7.0 * i + (j % 3) * 0.4, y = 7.0 * j;
                Polygon part;
                for (int k = 0; k < crowd.sides; ++k) {
                    // The half step turns the four-sided part into an upright square: 2.83 × cos
                    // 45° is about 2, so it spans about 4 of the pitch of 7. The 3 left between
                    // neighbours closes at both deltas, as even 2.5 from each side makes 5.
                    const double a = 2 * std::numbers::pi * (k + 0.5) / crowd.sides;
                    part.push_back({x + 2 + 2.83 * std::cos(a), y + 2 + 2.83 * std::sin(a)});
                }
                region.push_back(std::move(part));
            }
        region = PathOps::unite(region, PathOps::FillRule::nonZero);
        for (double delta : {6.0, 2.5}) {
            const PolygonList whole =
                PathOps::offset(region, PathOps::Join::round, PathOps::End::polygon, delta);
            const PolygonList grown = PathOps::offsetRound(region, delta);
            ASSERT_EQ(grown.size(), whole.size()) << crowd.sides << " " << delta;
            // Checked both ways, since a ring piece missing from one result shows only when the
            // other's points are measured against it. Distances go to the boundary, not to the
            // nearest point, because the two may divide their arcs differently.
            for (const auto& [a, b] : {std::pair{&grown, &whole}, std::pair{&whole, &grown}})
                for (const Polygon& ring : *a)
                    for (Point p : ring)
                        ASSERT_LT(distanceToBoundary(p, *b), 0.02)
                            << crowd.sides << " " << delta << " " << p.x << "," << p.y;
        }
    }
}

// Uniting regions takes rings far from other regions over as they are and
// still gives the union of everything: overlaps merged, an island inside
// another region's hole kept, a region that is not normalised cleaned up.
TEST(RegionOpsTest, UnitingRegionsGivesTheUnionOfAll) {
    // Hides the Item helper of the same name: regions are built from bare polygons here.
    auto square = [](double x, double y, double s) {
        return Polygon{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    };
    auto unite = [](const PolygonList& p) { return PathOps::unite(p, PathOps::FillRule::nonZero); };
    std::vector<PolygonList> regions{
        unite({square(0, 0, 10)}),  // alone
        unite({square(20, 0, 10)}), // overlaps the next
        unite({square(25, 5, 10)}), //
        PathOps::boolean(BoolOp::subtract, PathOps::FillRule::nonZero, {square(50, 0, 30)},
                         {square(55, 5, 20)}),        // a frame ...
        unite({square(60, 10, 5)}),                   // ... with an island in its hole
        {{{100, 0}, {110, 10}, {110, 0}, {100, 10}}}, // a bow tie, not normalised
        {},
    };
    // One flag per region, in the same order. Only the bow tie has 0: its edges cross at (105, 5)
    // and its signed area is 0, so it cannot be taken over as it is.
    const std::vector<char> normalised{1, 1, 1, 1, 1, 0, 1};
    PolygonList all;
    for (const PolygonList& r : regions)
        all.insert(all.end(), r.begin(), r.end());
    const PolygonList expected = unite(all);
    const PolygonList united = PathOps::uniteRegions(regions, normalised);
    EXPECT_EQ(united.size(), expected.size());
    EXPECT_NEAR(regionArea(united), regionArea(expected), 1e-6);
    // Equal ring counts and areas could still lie in different places; the area covered by only
    // one of the two shows that.
    EXPECT_LT(
        regionArea(PathOps::boolean(BoolOp::exclude, PathOps::FillRule::nonZero, united, expected)),
        1e-6);
    // One hole, running the other way round from the outer rings.
    auto holes = [](const PolygonList& region) {
        // The ring with the largest area has to be an outer one, since a hole is smaller than the
        // ring around it. Its sign gives the outer direction, and a negative product marks a ring
        // running the other way.
        double largest = 0;
        for (const Polygon& ring : region)
            if (std::abs(PathOps::signedArea(ring)) > std::abs(largest))
                largest = PathOps::signedArea(ring);
        return std::count_if(region.begin(), region.end(), [&](const Polygon& ring) {
            return PathOps::signedArea(ring) * largest < 0;
        });
    };
    // The hole is the frame's; the island inside it runs like the outer rings and is not counted.
    EXPECT_EQ(holes(united), 1);
}

} // namespace
} // namespace kestrova
