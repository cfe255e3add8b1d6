// Text items in the geometry cache and the die line, with Roboto loaded by
// file into a font store of the test's own.

#include "pathops/DieLine.h"
#include "pathops/Geometry.h"

#include "ArtFixtures.h"
#include "text/TextLayout.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace artfixtures;

// The tests share one process-wide geometry cache, reached through geo(), while each test has its
// own font store. Text goes in as items and is checked through bounds, hits, world paths and die
// lines. Cache counts therefore depend on what is already held when a test starts.
class TextGeometryTest : public ::testing::Test {
protected:
    Geometry& geo() { return Geometry::shared(); }
    RobotoStore fonts;
};

TEST_F(TextGeometryTest, TextIsHitInsideItsBoxGrownByTheTolerance) {
    const Item item = text("Hi", 100);
    const Rect box = geo().localBounds(item);
    ASSERT_GT(box.width(), 50);
    EXPECT_DOUBLE_EQ(box.height(), 120);
    EXPECT_TRUE(geo().layout(*item.kind.asText())->loaded());
    EXPECT_TRUE(geo().hit(item, {box.maxX() + 1, 60}, 2));
    // The tolerance is in world units and does not grow with the item. At scale 4 the same local
    // point, 1 beyond the box, lies 4 away, outside the tolerance of 2.
    Item scaled = item;
    scaled.transform = AffineTransform::scale(4, 4);
    EXPECT_FALSE(geo().hit(scaled, {4 * (box.maxX() + 1), 240}, 2));
}

TEST_F(TextGeometryTest, EmptyTextIsAtLeastOneWide) {
    EXPECT_EQ(geo().localBounds(text("")).width(), 1);
}

TEST_F(TextGeometryTest, WorldPathHoldsTheGlyphsInsideTheBox) {
    const Item item = text("Ho", 50, AffineTransform::translation(10, 20));
    const Rect world = geo().worldBounds(item);
    const Rect box = geo().localBounds(item).applying(item.transform);
    EXPECT_TRUE(box.contains(world));
    EXPECT_GT(world.width(), 40);
    // The counter of the o is a hole under the non-zero rule of the glyphs.
    EXPECT_EQ(geo().worldSubPaths(item, true).size(), 3);
}

TEST_F(TextGeometryTest, LayoutsAreSharedAndBounded) {
    const TextSpec first = *text("a").kind.asText();
    EXPECT_EQ(geo().layout(first), geo().layout(first));
    // Each pass asks for a different spec, so with the first layout the cache ends one above
    // maxLayouts.
    for (int i = 1; i <= Geometry::maxLayouts; ++i)
        geo().layout(*text("", 10 + i).kind.asText());
    EXPECT_EQ(geo().layoutCount(), Geometry::maxLayouts + 1);
    // The next new layout finds the cache over its limit, which empties it before the insert,
    // leaving 1.
    geo().layout(*text("", 5).kind.asText());
    EXPECT_EQ(geo().layoutCount(), 1);
}

TEST_F(TextGeometryTest, FontsChangedRebuildsLayouts) {
    const Item item = text("O");
    const TextLayoutPtr before = geo().layout(*item.kind.asText());
    const Path path = *geo().worldPath(item);
    geo().hit(item, {0, 0}, 1);
    NotificationCenter::shared().post(Notifications::fontsChanged);
    EXPECT_EQ(geo().layoutCount(), 0);
    EXPECT_EQ(geo().pathCount(), 0);
    EXPECT_EQ(geo().hitOutlineCount(), 0);
    // Building the path again also lays the text out again, so the layout count goes from 0 to 1.
    EXPECT_FALSE(geo().worldPath(item)->sharesStorage(path));
    EXPECT_EQ(geo().layoutCount(), 1);
    EXPECT_NE(geo().layout(*item.kind.asText()), before);
}

TEST_F(TextGeometryTest, DieLineOfTheLetterOHasNoInnerOutlineUnlessHolesAreKept) {
    const Item o = text("O", 100);
    EXPECT_EQ(PathOps::dieLine({o}, 3, 1, false).size(), 1);
    EXPECT_EQ(PathOps::dieLine({o}, 3, 1, true).size(), 2);
}

} // namespace
} // namespace kestrova
