// Snapping while moving: smart guides pull edges and centres within 5 view
// points (strictly), the grid takes each axis no guide took, ties keep the
// first line found, and the lines come from artboards and visible,
// unhidden top-level items.

#include "PointerSupport.h"

namespace kestrova::test {
namespace {

using Segment = SmartGuides::Segment;

class SmartGuidesTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        target = rect(200, 100, 50, 50, red);
        moving = rect(300, 300, 40, 40, blue);
    }
    void prepareWith(const std::function<void(Drawing&)>& settings) {
        prepare({target, moving}, [&](Drawing& d) {
            d.boards.clear();
            settings(d);
        });
    }
    // Drags `moving` by its centre to put its top-left corner at (x, y).
    void dragMovingTo(double x, double y) {
        const Point from = canvas->toView({320, 320});
        const Point to = canvas->toView({320 + x - 300, 320 + y - 300});
        press(from.x, from.y);
        dragTo(to.x, to.y);
    }
    // Ends the drag and undoes it, so the next starts from the same place.
    void releaseAndUndo() {
        release();
        doc->undoManager()->undo();
    }
    Item target, moving;
};

TEST_F(SmartGuidesTest, AnEdgeWithinFivePointsJumpsOntoTheLineWithAGuide) {
    prepareWith([](Drawing&) {});
    dragMovingTo(254.9, 330);
    EXPECT_EQ(origin(moving.id), (Point{250, 330}));
    ASSERT_EQ(canvas->guides.size(), 1);
    EXPECT_EQ(canvas->guides[0], (Segment{{250, 100}, {250, 370}})); // spans both
    releaseAndUndo();
    EXPECT_TRUE(canvas->guides.isEmpty());

    dragMovingTo(255, 330); // exactly 5: no pull
    EXPECT_EQ(origin(moving.id), (Point{255, 330}));
    EXPECT_TRUE(canvas->guides.isEmpty());
    releaseAndUndo();

    canvas->setViewport(2, canvas->origin()); // 5 view points are 2.5 world points now
    dragMovingTo(252.6, 330);
    EXPECT_NEAR(origin(moving.id).x, 252.6, 1e-9);
    releaseAndUndo();
}

TEST_F(SmartGuidesTest, TheGridTakesTheAxesNoGuideTook) {
    prepareWith([](Drawing& d) {
        d.snapToGrid = true;
        d.gridSize = 9;
    });
    dragMovingTo(254, 313);
    EXPECT_EQ(origin(moving.id), (Point{250, 315})); // x to the guide, y to the grid
    releaseAndUndo();

    doc->change("Guides off", [](Drawing& d) { d.smartGuides = false; });
    settle();
    dragMovingTo(254, 313);
    EXPECT_EQ(origin(moving.id), (Point{252, 315})); // both to the grid
    EXPECT_TRUE(canvas->guides.isEmpty());
    releaseAndUndo();

    doc->change("Grid 0", [](Drawing& d) { d.gridSize = 0; }); // grid off
    settle();
    dragMovingTo(254.5, 313.5);
    EXPECT_EQ(origin(moving.id), (Point{254.5, 313.5}));
    releaseAndUndo();
}

TEST_F(SmartGuidesTest, ShiftMovesIgnoreGuidesAndGrid) {
    prepareWith([](Drawing& d) { d.snapToGrid = true; });
    press(320, 320);
    dragTo(274.9, 321, shiftKey);
    EXPECT_NEAR(origin(moving.id).x, 300 - std::hypot(45.1, 1), 1e-9);
    EXPECT_NEAR(origin(moving.id).y, 300, 1e-9);
    EXPECT_TRUE(canvas->guides.isEmpty());
    release();
}

TEST_F(SmartGuidesTest, TiesKeepArtboardsBeforeItems) {
    Drawing drawing;
    drawing.boards = {Board{Uuid::create(), "A", Rect(0, 0, 47, 10), RGBA{1, 1, 1, 1}}};
    drawing.items = {rect(53, 200, 200, 10, red)};
    const SmartGuides snapping(drawing, 1, Rect(0, 0, 700, 500));
    QList<Segment> guides;
    // The left edge 50 is 3 from the artboard's right edge 47 and 3 from
    // the item's left edge 53; the right edge 150 is also 3 from 153.
    const Point delta = snapping.snapMove({0, 0}, Rect(50, 500, 100, 10), {}, guides);
    EXPECT_EQ(delta, (Point{-3, 0}));
}

TEST_F(SmartGuidesTest, LinesComeFromArtboardsAndVisibleUnhiddenTopLevelItems) {
    Drawing drawing;
    const Board board{Uuid::create(), "A", Rect(0, 0, 100, 100), RGBA{1, 1, 1, 1}};
    drawing.boards = {board};
    Item hidden = rect(10, 10, 10, 10, red);
    hidden.hidden = true;
    Item locked = rect(20, 20, 10, 10, red);
    locked.locked = true;
    Item far = rect(5000, 10, 10, 10, red);
    Item group;
    group.kind = Kind::group({rect(30, 30, 10, 10, red)});
    Item excluded = rect(40, 40, 10, 10, red);
    drawing.items = {hidden, locked, far, group, excluded};
    const SmartGuides snapping(drawing, 1, Rect(0, 0, 700, 500));

    const SmartGuides::Lines lines = snapping.snapLines({excluded.id});
    EXPECT_EQ(lines.boxes, (QList<Rect>{board.rect, Rect(20, 20, 10, 10), Rect(30, 30, 10, 10)}));
    EXPECT_EQ(lines.xs, (QList<double>{0, 50, 100, 20, 25, 30, 30, 35, 40}));
    EXPECT_EQ(snapping.snapLines({board.id, excluded.id}).boxes.size(), 2);
}

TEST_F(SmartGuidesTest, PointsSnapPerAxisAndAppendLongGuides) {
    Drawing drawing;
    drawing.boards = {Board{Uuid::create(), "A", Rect(0, 0, 100, 100), RGBA{1, 1, 1, 1}}};
    drawing.snapToGrid = true;
    drawing.gridSize = 9;
    const SmartGuides snapping(drawing, 1, Rect(0, 0, 700, 500));
    QList<Segment> guides{{{1, 1}, {2, 2}}};
    // x near the artboard's middle; y to the grid, after the guide was
    // placed.
    EXPECT_EQ(snapping.snapPoint({52, 31}, {}, guides), (Point{50, 27}));
    ASSERT_EQ(guides.size(), 2); // the earlier guide stays
    EXPECT_EQ(guides[1], (Segment{{50, 31 - 2000}, {50, 31 + 2000}}));

    drawing.smartGuides = false;
    const SmartGuides gridOnly(drawing, 1, Rect(0, 0, 700, 500));
    guides.clear();
    // Halves away from zero, negative coordinates included.
    EXPECT_EQ(gridOnly.snapPoint({-4.5, 4.5}, {}, guides), (Point{-9, 9}));
    EXPECT_EQ(gridOnly.snapPoint({-13, 13}, {}, guides), (Point{-9, 9}));
    EXPECT_TRUE(guides.isEmpty());
}

TEST_F(SmartGuidesTest, AStartWithoutBoundsIsNotSnapped) {
    Drawing drawing;
    drawing.snapToGrid = true;
    const SmartGuides snapping(drawing, 1, Rect(0, 0, 700, 500));
    QList<Segment> guides{{{1, 1}, {2, 2}}};
    EXPECT_EQ(snapping.snapMove({3.3, 4.4}, Rect::null(), {}, guides), (Point{3.3, 4.4}));
    EXPECT_TRUE(guides.isEmpty());
}

} // namespace
} // namespace kestrova::test
