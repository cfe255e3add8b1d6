/*
 * Checks hit testing, world paths and bounds of drawn items, and above all that remembered results
 * never differ from freshly computed ones. Many tests ask the shared Geometry, which the fixture
 * resets before each test, so counts of cached entries start from zero. The cache tests edit one
 * item and keep its identity, then compare the answer with that of an emptied or newly built
 * Geometry. Others build their own Geometry on a local NotificationCenter, so that a posted
 * notification or a comparison stays apart from the shared one. Expected numbers are worked out by
 * hand from simple shapes.
 */
#include "pathops/Geometry.h"

#include "ArtFixtures.h"
#include "model/CornerRounding.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrova {
namespace {

using namespace artfixtures;

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { Geometry::resetShared(); }
    // Fetched anew at each use, so a test that calls resetShared() halfway holds no reference from
    // before the reset.
    Geometry& geo() { return Geometry::shared(); }
};

// Without a fill, a point well inside the shape is no hit, which leaves only the outline band to
// answer.
Item bare(Kind kind, AffineTransform t = {}) {
    Item item = shape(std::move(kind), t);
    item.fill.reset();
    return item;
}

// The point (5, 5) is 5 units from each edge of the child and the tolerance is 1, so only the
// child's fill can give the hit. The group holds its own copy of the child, so hiding has to be
// tried once on the group and once on a child put into a new group.
TEST_F(GeometryTest, HiddenItemsAndGroupsAreNeverHit) {
    Item child = shape(Kind::rect(10, 10));
    Item group = bare(Kind::group({child}));
    group.hidden = true;
    EXPECT_FALSE(geo().hit(group, {5, 5}, 1));
    group.hidden = false;
    EXPECT_TRUE(geo().hit(group, {5, 5}, 1));
    Item hiddenChild = child;
    hiddenChild.hidden = true;
    EXPECT_FALSE(geo().hit(bare(Kind::group({hiddenChild})), {5, 5}, 1));
}

// With a tolerance of 3 the band around the edge x = 100 ends at 103: 102.7 hits and 103.3 misses.
// At the corner, (102, -2) is about 2.83 away and hits, while (102.5, -2.5) is about 3.54 away and
// misses. A square corner would wrongly take the second, as each offset alone is below 3.
TEST_F(GeometryTest, UnfilledShapesAreHitAlongTheirOutlineWithinTheTolerance) {
    const Item r = bare(Kind::rect(100, 50));
    const double tol = 3;
    EXPECT_FALSE(geo().hit(r, {50, 25}, tol));
    EXPECT_TRUE(geo().hit(r, {100 + 0.9 * tol, 25}, tol));
    EXPECT_TRUE(geo().hit(r, {50, -0.9 * tol}, tol));
    EXPECT_FALSE(geo().hit(r, {100 + 1.1 * tol, 25}, tol));
    // Round joins: near a corner the band is a quarter disc.
    EXPECT_TRUE(geo().hit(r, {102, -2}, tol));
    EXPECT_FALSE(geo().hit(r, {102.5, -2.5}, tol));
}

// The centre lies inside both squares, so its winding number is 2: a hole under even-odd, filled
// under non-zero. The tested points lie far further from any edge than the tolerance, so the
// outline band can't decide the answer.
TEST_F(GeometryTest, FillFollowsTheFillRule) {
    // Two nested squares in the same direction; gap 20, tolerance 1.
    Item item = pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z");
    item.evenOdd = true;
    EXPECT_FALSE(geo().hit(item, {50, 50}, 1));
    EXPECT_TRUE(geo().hit(item, {15, 50}, 1));
    item.evenOdd = false;
    EXPECT_TRUE(geo().hit(item, {50, 50}, 1));
    // An open path fills as if closed.
    EXPECT_TRUE(geo().hit(pathItem("M0 0 H100 V100"), {70, 30}, 0.5));
}

// The band reaches the larger of half the stroke width and the tolerance, not their sum. Width 10
// with tolerance 1 reaches 5, so 105.2 misses although 5 + 1 would include it; tolerance 6 reaches
// 6 and takes 105.8.
TEST_F(GeometryTest, StrokeWidthWidensTheBandWhenWiderThanTwiceTheTolerance) {
    Item r = bare(Kind::rect(100, 100));
    r.stroke = RGBA{0, 0, 0, 1};
    r.strokeWidth = 10;
    EXPECT_TRUE(geo().hit(r, {104.9, 50}, 1));
    EXPECT_FALSE(geo().hit(r, {105.2, 50}, 1));
    EXPECT_TRUE(geo().hit(r, {105.8, 50}, 6));
    // The stroke scales with the transform's x axis.
    r.transform = AffineTransform::scale(2, 2);
    // Scaled by 2, the edge lies at 200 and the half width becomes 10, so the band ends at 210.
    EXPECT_TRUE(geo().hit(r, {209.8, 50}, 1));
}

TEST_F(GeometryTest, TextAndPicturesAreHitInsideTheirGrownBox) {
    Item pic = shape(Kind::image(ImageSpec{QByteArray(), 40, 20}));
    pic.fill.reset();
    EXPECT_TRUE(geo().hit(pic, {41, 10}, 2));
    pic.transform = AffineTransform::scale(4, 4);
    // One local unit outside the box is 4 world units; tol/s = 0.5.
    EXPECT_FALSE(geo().hit(pic, {164, 40}, 2));
    // In local units 161 is 40.25, within the 0.5 allowed beyond 40. The miss at 164 is local x =
    // 41, the same local point that hit before scaling.
    EXPECT_TRUE(geo().hit(pic, {161, 40}, 2));
}

TEST_F(GeometryTest, WorldPathIsTheSameObjectWhileTheItemIsUnchanged) {
    Item item = shape(Kind::ellipse(30, 20), AffineTransform::translation(5, 5));
    // Held by value, so it can still be compared after the cache has replaced its entry.
    const Path first = *geo().worldPath(item);
    EXPECT_TRUE(geo().worldPath(item)->sharesStorage(first));
    item.fill = RGBA{1, 0, 0, 1};
    EXPECT_TRUE(geo().worldPath(item)->sharesStorage(first));
    Item moved = item;
    moved.transform = AffineTransform::translation(6, 5);
    EXPECT_FALSE(geo().worldPath(moved)->sharesStorage(first));
    Item resized = item;
    resized.kind = Kind::ellipse(31, 20);
    EXPECT_FALSE(geo().worldPath(resized)->sharesStorage(first));
    // The copies share the item's identity, so a change replaces the one entry instead of adding
    // another.
    EXPECT_EQ(geo().pathCount(), 1);
}

TEST_F(GeometryTest, PicturesAndGroupsHaveNoPath) {
    EXPECT_FALSE(geo().worldPath(shape(Kind::image(ImageSpec{QByteArray(), 1, 1}))));
    EXPECT_FALSE(geo().worldPath(shape(Kind::group({shape(Kind::rect(1, 1))}))));
    EXPECT_TRUE(geo().worldSubPaths(shape(Kind::group({shape(Kind::rect(1, 1))})), true).isEmpty());
    // Asking for a path that can't exist leaves no entry behind, not even for the group's child.
    EXPECT_EQ(geo().pathCount(), 0);
}

TEST_F(GeometryTest, Bounds) {
    // A horizontal line has no height, so its bounds are widened by 0.01 on either side: 10 - 0.01
    // = 9.99, height 0.02.
    EXPECT_EQ(geo().worldBounds(pathItem("M0 10 H100")), Rect(0, 9.99, 100, 0.02));
    Item hidden = shape(Kind::rect(5, 5));
    hidden.hidden = true;
    EXPECT_TRUE(geo().worldBounds(shape(Kind::group({hidden}))).isNull());
    EXPECT_TRUE(geo().worldBounds(shape(Kind::group({}))).isNull());
    EXPECT_TRUE(geo().bounds({}).isNull());
    // A negative width extends to the left of the origin, and the bounds come back with a positive
    // width.
    EXPECT_EQ(geo().localBounds(shape(Kind::rect(-20, 10))), Rect(-20, 0, 20, 10));
    EXPECT_EQ(geo().localBounds(shape(Kind::path({}))), Rect(0, 0, 0, 0));
    // Tight bounds of a rotated ellipse (not its control points).
    const Rect rotated =
        geo().worldBounds(shape(Kind::ellipse(100, 100), AffineTransform::rotation(0.7)));
    // The ellipse is a circle of diameter 100, so its true width is the same at any angle.
    EXPECT_NEAR(rotated.width(), 100, 0.01);
    // bounds(of:) unites hidden items too.
    const Rect all =
        geo().bounds({shape(Kind::rect(10, 10)), [] {
                          Item far = shape(Kind::rect(10, 10), AffineTransform::translation(90, 0));
                          far.hidden = true;
                          return far;
                      }()});
    EXPECT_EQ(all, Rect(0, 0, 100, 10));
}

TEST_F(GeometryTest, RememberedBoundsFollowEveryChange) {
    // The same ids throughout: each answer must be that of a fresh cache.
    Item a = shape(Kind::rect(10, 10));
    Item b = shape(Kind::ellipse(20, 10), AffineTransform::translation(30, 0));
    Item group = bare(Kind::group({a, b}));
    EXPECT_EQ(geo().worldBounds(group), Rect(0, 0, 50, 10));
    EXPECT_EQ(geo().groupBoundsCount(), 1);
    struct Case {
        const char* what;
        std::function<void(Item&, Item&)> edit;
    };
    const QList<Case> cases{
        {"a child moved",
         [](Item& x, Item&) { x.transform = AffineTransform::translation(-5, 2); }},
        {"a child resized", [](Item&, Item& y) { y.kind = Kind::ellipse(40, 30); }},
        {"a child hidden", [](Item&, Item& y) { y.hidden = true; }},
        {"a child given a corner radius", [](Item& x, Item&) { x.kind = Kind::rect(10, 10, 4); }},
        {"a child rotated", [](Item& x, Item&) { x.transform = AffineTransform::rotation(0.5); }},
    };
    // Edits add up from case to case. The fresh answers after the reset fill the cache again, so
    // the next edit once more meets remembered bounds of the state before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(a, b);
        // The group holds copies, so it must be given the edited children again; assigning only
        // its kind leaves the rest of the group as it was.
        group.kind = Kind::group({a, b});
        const Rect remembered = geo().worldBounds(group);
        const Rect leaf = geo().worldBounds(a);
        Geometry::resetShared();
        EXPECT_EQ(remembered, geo().worldBounds(group));
        EXPECT_EQ(leaf, geo().worldBounds(a));
    }
    // Asked again unchanged, the very same answer.
    EXPECT_EQ(geo().worldBounds(group), geo().worldBounds(group));
}

TEST_F(GeometryTest, BoundsOfACurvedPathFollowItsMovesAsAFreshCacheFindsThem) {
    // Curves whose extremes lie between their ends, turned and scaled: each
    // move below is asked after the bounds before it were found.
    Item item = pathItem("M0 0 C40 -30 80 60 120 10 C90 70 20 80 0 0 Z");
    item.transform = AffineTransform(0.8, 0.6, -0.6, 0.8, 10, 20);
    struct Step {
        const char* what;
        std::function<void(AffineTransform&)> edit;
    };
    // All steps but the turn leave the four linear entries of the transform alone and change only
    // the offset. The turn does the opposite, so bounds that were merely shifted along would be
    // wrong there.
    const QList<Step> steps{
        {"nudged right", [](AffineTransform& t) { t.tx += 1; }},
        {"moved by parts of a point", [](AffineTransform& t) { t = t.translatedBy(-3.3, 7.25); }},
        {"moved far", [](AffineTransform& t) { t = t.translatedBy(1e4, -2e4); }},
        {"turned in place",
         [](AffineTransform& t) { t = AffineTransform(0.6, 0.8, -0.8, 0.6, t.tx, t.ty); }},
        {"nudged down", [](AffineTransform& t) { t.ty += 1; }},
    };
    // Fills the cache first, so that even the first step is a change to a known item.
    geo().worldBounds(item);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit(item.transform);
        const Rect remembered = geo().worldBounds(item);
        Geometry fresh;
        const Rect found = fresh.worldBounds(item);
        // Compared within 1e-9, not exactly, because reaching the same bounds by another route may
        // round differently; at offsets near 2e4 doubles are only some 4e-12 apart.
        EXPECT_NEAR(remembered.minX(), found.minX(), 1e-9);
        EXPECT_NEAR(remembered.minY(), found.minY(), 1e-9);
        EXPECT_NEAR(remembered.maxX(), found.maxX(), 1e-9);
        EXPECT_NEAR(remembered.maxY(), found.maxY(), 1e-9);
    }
}

TEST_F(GeometryTest, KeptOutlinesFollowEveryChangeOfAnItem) {
    // One id throughout, edited as resize and rotate steps and panel edits
    // do: each world path and bound must be that of a fresh cache.
    NotificationCenter center;
    // Declared after the centre it is given, and so destroyed before it.
    Geometry kept(center);
    Item item = shape(Kind::ellipse(20, 10), AffineTransform::translation(3, 4));
    const AffineTransform turned =
        AffineTransform::rotation(0.3) * AffineTransform::translation(10, -2);
    const struct {
        const char* what;
        Kind kind;
        AffineTransform transform;
    } steps[] = {
        {"moved", Kind::ellipse(20, 10), AffineTransform::translation(7, 1)},
        {"scaled", Kind::ellipse(20, 10), AffineTransform::scale(1.5, 0.5)},
        {"rotated", Kind::ellipse(20, 10), turned},
        {"another size, same place", Kind::ellipse(30, 12), turned},
        {"another size, moved", Kind::ellipse(8, 40), AffineTransform::translation(1, 1)},
        {"a rectangle", Kind::rect(8, 40), AffineTransform::translation(1, 1)},
        {"rounded", Kind::rect(8, 40, 3), AffineTransform::translation(1, 1)},
        {"rounded, rotated", Kind::rect(8, 40, 3), turned},
        {"square corners, rotated back", Kind::rect(8, 40), AffineTransform::rotation(-0.2)},
        {"a path", pathItem("M0 0 L10 0 L5 8 Z").kind, turned},
        {"the path moved", pathItem("M0 0 L10 0 L5 8 Z").kind, AffineTransform::translation(-4, 9)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        item.kind = step.kind;
        item.transform = step.transform;
        const std::optional<Path> path = kept.worldPath(item);
        const Rect bounds = kept.worldBounds(item);
        Geometry fresh(center);
        EXPECT_EQ(path, fresh.worldPath(item));
        EXPECT_EQ(bounds, fresh.worldBounds(item));
    }
}

TEST_F(GeometryTest, CornerRadiusIsMeasuredInWorldUnits) {
    Item item = pathItem("M0 0 H50 V50 H0 Z", AffineTransform::scale(2, 2));
    item.cornerRadius = 5;
    const QList<SubPath> world = geo().worldSubPaths(item, true);
    ASSERT_EQ(world.size(), 1);
    // A 100-wide square with corners of radius 5: area 100² − (4 − π)·25.
    EXPECT_NEAR(areaOf(world), 10000 - (4 - M_PI) * 25, 0.5);
    EXPECT_NEAR(areaOf(geo().worldSubPaths(item, false)), 10000, 0.01);
    // The world path is the rounded outline.
    EXPECT_FALSE(geo().worldPath(item)->contains({0.3, 0.3}));
    EXPECT_TRUE(geo().worldPath(item)->contains({2, 2}));
}

TEST_F(GeometryTest, FontsChangedEmptiesEveryCache) {
    NotificationCenter center;
    Geometry local(center);
    Item r = shape(Kind::rect(10, 10));
    local.worldPath(r);
    local.hit(bare(Kind::rect(10, 10)), {0, 5}, 1);
    local.worldBounds(bare(Kind::group({r})));
    // One path is for r and one for the item that was hit; the group's copy of r uses r's entry.
    EXPECT_EQ(local.pathCount(), 2);
    EXPECT_EQ(local.hitOutlineCount(), 1);
    EXPECT_EQ(local.groupBoundsCount(), 1);
    center.post(Notifications::fontsChanged);
    // Read straight after the post, so the caches must be emptied before post() returns.
    EXPECT_EQ(local.pathCount(), 0);
    EXPECT_EQ(local.groupBoundsCount(), 0);
    EXPECT_EQ(local.hitOutlineCount(), 0);
    EXPECT_EQ(local.layoutCount(), 0);
}

TEST_F(GeometryTest, HitOutlinesAreBoundedAndRebuiltWhenTheWidthDrifts) {
    // Each call makes a new item, which gets an outline of its own. The count may pass the limit
    // by one, since the limit is looked at before an outline is added.
    for (int i = 0; i < Geometry::maxHitOutlines + 1; ++i)
        geo().hit(bare(Kind::rect(10, 10)), {0, 5}, 1);
    EXPECT_EQ(geo().hitOutlineCount(), Geometry::maxHitOutlines + 1);
    geo().hit(bare(Kind::rect(10, 10)), {0, 5}, 1);
    // The next new item finds the cache over its limit, so all outlines are dropped and only its
    // own remains.
    EXPECT_EQ(geo().hitOutlineCount(), 1);
}

TEST_F(GeometryTest, BadInputGivesEmptyAnswers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Item nanItem = shape(Kind::rect(10, 10), AffineTransform(nan, 0, 0, 1, 0, 0));
    EXPECT_FALSE(geo().worldPath(nanItem));
    EXPECT_TRUE(geo().worldSubPaths(nanItem, true).isEmpty());
    EXPECT_TRUE(geo().worldBounds(nanItem).isNull());
    EXPECT_FALSE(geo().hit(nanItem, {5, 5}, 1));
    Item nanText =
        shape(Kind::image(ImageSpec{QByteArray(), 10, 10}), AffineTransform(1, 0, 0, 1, inf, 0));
    EXPECT_TRUE(geo().worldBounds(nanText).isNull());
    EXPECT_FALSE(geo().hit(nanText, {5, 5}, 1));
    // A singular transform and a zero-size shape answer without dividing by zero.
    const Item flat =
        bare(Kind::image(ImageSpec{QByteArray(), 10, 10}), AffineTransform(0, 0, 0, 0, 3, 3));
    // The zero matrix collapses the whole picture onto (3, 3), which still counts as a hit within
    // the tolerance.
    EXPECT_TRUE(geo().hit(flat, {3, 3}, 1));
    EXPECT_FALSE(geo().hit(bare(Kind::rect(0, 0)), {50, 50}, 1));
    EXPECT_TRUE(geo().hit(bare(Kind::rect(0, 0)), {0.5, 0}, 1));
    // Huge coordinates and a NaN point.
    const Item huge = shape(Kind::ellipse(1e300, 1e300));
    // Only the NaN point has a required answer; the two calls after it merely have to return, so
    // their results are discarded.
    EXPECT_FALSE(geo().hit(huge, {nan, 0}, 1));
    (void)geo().hit(huge, {1e299, 1e299}, 1);
    (void)geo().worldBounds(huge);
}

} // namespace
} // namespace kestrova
