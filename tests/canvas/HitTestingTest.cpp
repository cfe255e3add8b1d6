// What lies under the pointer: items from the top, open groups and deep
// hits, hidden and locked items, marquees that touch, and the selection
// frame's handles in their order of priority.

#include "PointerSupport.h"

#include <numbers>

namespace kestrova::test {
namespace {

using HandleHit = CanvasView::HandleHit;

class HitTestingTest : public PointerTest {};

TEST_F(HitTestingTest, TheTopmostVisibleUnlockedItemIsHit) {
    Item low = rect(100, 100, 100, 100, red);
    Item high = rect(150, 150, 100, 100, blue);
    Item hidden = rect(100, 100, 200, 200, black);
    hidden.hidden = true;
    Item locked = rect(100, 100, 200, 200, black);
    locked.locked = true;
    prepare({low, high, locked, hidden});

    EXPECT_EQ(canvas->hitTest({175, 175}, false), high.id);
    EXPECT_EQ(canvas->hitTest({175, 175}, true), high.id);
    EXPECT_EQ(canvas->hitTest({120, 120}, false), low.id);
    EXPECT_EQ(canvas->hitTest({280, 280}, false), std::nullopt);
    EXPECT_EQ(canvas->hitTest({280, 280}, true), std::nullopt);
    // Within 4 view points outside the edge, and scaled by the zoom.
    EXPECT_EQ(canvas->hitTest({97, 120}, false), low.id);
    canvas->setViewport(4, canvas->origin());
    EXPECT_EQ(canvas->hitTest({97, 120}, false), std::nullopt);
}

TEST_F(HitTestingTest, GroupsOpenAlongTheSelectedItemsAncestry) {
    Item leaf = rect(100, 100, 50, 50, red);
    Item sibling = rect(200, 100, 50, 50, red);
    Item innerGroup;
    innerGroup.kind = Kind::group({leaf});
    Item outer;
    outer.kind = Kind::group({innerGroup, sibling});
    prepare({outer});

    EXPECT_EQ(canvas->hitTest({120, 120}, false), outer.id);
    EXPECT_EQ(canvas->hitTest({120, 120}, true), leaf.id); // never a group
    doc->setSelection({sibling.id});
    EXPECT_EQ(canvas->hitTest({120, 120}, false), innerGroup.id);
    doc->setSelection({innerGroup.id});
    EXPECT_EQ(canvas->hitTest({120, 120}, false), innerGroup.id);
    EXPECT_EQ(canvas->hitTest({220, 120}, false), sibling.id);
}

TEST_F(HitTestingTest, MarqueeCatchesTouchingTopLevelItemsOnly) {
    Item box = rect(100, 100, 50, 50, red);
    Item hidden = rect(100, 100, 50, 50, red);
    hidden.hidden = true;
    Item locked = rect(100, 100, 50, 50, red);
    locked.locked = true;
    Item member = rect(300, 300, 10, 10, red);
    Item group;
    group.kind = Kind::group({member});
    // A horizontal line: its bounds are almost flat.
    Item line = shape(
        Kind::path({SubPath{{PathNode::corner({400, 100}), PathNode::corner({500, 100})}, false}}),
        AffineTransform(), std::nullopt);
    prepare({box, hidden, locked, group, line});

    canvas->marqueeSelect({0, 0}, {100, 100}, {}); // touches a corner
    EXPECT_EQ(doc->selection(), QList<Uuid>{box.id});
    canvas->marqueeSelect({305, 305}, {290, 290}, {});
    EXPECT_EQ(doc->selection(), QList<Uuid>{group.id});
    canvas->marqueeSelect({450, 90}, {460, 110}, {box.id});
    EXPECT_EQ(doc->selection(), (QList<Uuid>{box.id, line.id}));
    canvas->marqueeSelect({0, 0}, {99.9, 99.9}, {});
    EXPECT_TRUE(doc->selection().isEmpty());
}

TEST_F(HitTestingTest, FramesOfSingleItemsGroupsAndSeveral) {
    Item turned = rect(0, 0, 72, 36, red);
    turned.transform = AffineTransform::scale(2, 1) *
                       AffineTransform::rotation(std::numbers::pi / 6) *
                       AffineTransform::translation(100, 100);
    Item other = rect(300, 300, 10, 20, red);
    Item group;
    group.kind = Kind::group({rect(10, 10, 10, 10, red), rect(40, 50, 10, 10, red)});

    const SelFrame single = CanvasView::frame({turned});
    EXPECT_EQ(single.local, Rect(0, 0, 72, 36));
    EXPECT_EQ(single.transform, turned.transform);
    ASSERT_TRUE(single.single);
    EXPECT_NEAR(single.corners()[1].x, 100 + 144 * std::cos(std::numbers::pi / 6), 1e-9);

    const SelFrame ofGroup = CanvasView::frame({group});
    EXPECT_FALSE(ofGroup.single);
    EXPECT_EQ(ofGroup.local, Rect(10, 10, 40, 50));
    EXPECT_TRUE(ofGroup.transform.isIdentity());

    EXPECT_EQ(CanvasView::frame({other, group}).local, Rect(10, 10, 300, 310));
    EXPECT_EQ(CanvasView::frame({}).local, Rect(0, 0, 0, 0));
}

// Handles of a 100 × 60 frame at (100, 100), in priority order.
TEST_F(HitTestingTest, HandlesAnswerInTheirOrderOfPriority) {
    Item box = rect(100, 100, 100, 60, red);
    prepare({box});
    doc->setSelection({box.id});
    struct Case {
        Point p;
        std::optional<HandleHit> expected;
    };
    const Case cases[] = {
        {{104, 104}, HandleHit{0, false}},   // corner within 6 beats the edges
        {{200, 160}, HandleHit{4, false}},   // bottom-right corner
        {{150, 103}, HandleHit{1, false}},   // anywhere along the top edge
        {{120, 104}, HandleHit{1, false}},   // off the midpoint, still the edge
        {{203.5, 130}, HandleHit{3, false}}, // right edge from outside
        {{150, 164.5}, std::nullopt},        // 4.5 from the bottom edge
        {{90, 90}, HandleHit{0, true}},      // ring outside the top-left corner
        {{210, 170}, HandleHit{4, true}},    // ring outside the bottom-right
        {{110, 110}, std::nullopt},          // same distance, inside: nothing
        {{80, 80}, std::nullopt},            // beyond 20 points
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas->handleAt(c.p), c.expected) << c.p.x << ", " << c.p.y;

    // A press on a handle wins over the item under it and starts a resize.
    press(150, 103);
    ASSERT_TRUE(canvas->drag);
    EXPECT_TRUE(std::holds_alternative<DragCase::Resize>(*canvas->drag));
    release();
    EXPECT_EQ(undoCount(), 1); // nothing changed
    press(90, 90);
    ASSERT_TRUE(canvas->drag);
    EXPECT_TRUE(std::holds_alternative<DragCase::Rotate>(*canvas->drag));
    release();
}

TEST_F(HitTestingTest, SmallAndFlatFramesDropEdgeHandles) {
    Item small = rect(100, 100, 11, 11, red);
    Item flat = shape(
        Kind::path({SubPath{{PathNode::corner({300, 100}), PathNode::corner({400, 100})}, false}}),
        AffineTransform(), std::nullopt);
    prepare({small, flat});

    doc->setSelection({small.id});
    EXPECT_EQ(canvas->handleAt({105.5, 103}), std::nullopt); // no edge under 12 view points
    EXPECT_EQ(canvas->handleAt({101, 101}), (HandleHit{0, false}));
    EXPECT_EQ(canvas->handleAt({92, 92}), (HandleHit{0, true}));
    canvas->setViewport(2, canvas->origin()); // 22 view points: edges now
    EXPECT_EQ(canvas->handleAt({211, 203}), (HandleHit{1, false}));

    canvas->setViewport(1, canvas->origin());
    doc->setSelection({flat.id});
    EXPECT_EQ(canvas->handleAt({350, 101}), std::nullopt); // no top or bottom edge
    EXPECT_EQ(canvas->handleAt({300, 101}), (HandleHit{0, false}));
}

TEST_F(HitTestingTest, HandlesFollowARotatedItemAndIgnoreLockedSelections) {
    Item turned = rect(0, 0, 100, 60, red);
    turned.transform =
        AffineTransform::rotation(std::numbers::pi / 2) * AffineTransform::translation(200, 100);
    prepare({turned});
    doc->setSelection({turned.id});
    // Local (100, 0), the top-right corner, turns to world (200, 200).
    EXPECT_EQ(canvas->handleAt({200, 200}), (HandleHit{2, false}));
    EXPECT_EQ(canvas->handleAt({300, 200}), std::nullopt);

    doc->change("Lock", [&](Drawing& d) { d.update(turned.id, [](Item& i) { i.locked = true; }); });
    EXPECT_EQ(canvas->handleAt({200, 200}), std::nullopt);
    doc->setSelection({Uuid::create()});
    EXPECT_EQ(canvas->handleAt({200, 200}), std::nullopt);
}

} // namespace
} // namespace kestrova::test
