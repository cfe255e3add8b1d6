// Artboards through pointer input: the artboard tool's click and drag,
// "Artboard N" naming, moving an artboard by its label with the unlocked
// items standing on it, corner resizing, labels, the size badge text and
// the context menu's selection rules.

#include "PointerSupport.h"

#include <QMenu>

namespace kestrova::test {
namespace {

// Sends clicks, drags and right clicks to a canvas with a Letter artboard at (0, 0) and a second
// one at x 700, then reads back the drawing, the selection and the undo names. The fixture is
// built anew for each test with three items, one locked and one mostly on the second artboard, so
// a move shows which items follow. The tests rely on view and world points being equal at the
// start. `letter` keeps the first artboard as it was before any input, for comparison after a move
// or undo.
class BoardsOnCanvasTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        onLetter = rect(100, 100, 60, 40, red);
        locked = rect(200, 200, 60, 40, blue);
        locked.locked = true;
        onOther = rect(680, 100, 100, 40, red); // mostly on the second artboard
        prepare({onLetter, locked, onOther}, [](Drawing& d) {
            // With guides and grid off a drag ends exactly at the given coordinates; a snap would
            // shift the rectangles compared in the tests.
            d.smartGuides = false;
            d.snapToGrid = false;
            Board second;
            second.name = "Second";
            second.rect = Rect(700, 0, 300, 300);
            d.boards.append(second);
        });
        letter = doc->drawing.boards.first();
    }
    // A point inside an artboard's label, in view coordinates.
    Point labelPoint(const Board& b) const {
        const QRectF r = canvas->boardLabelRect(b);
        // Three in from the left edge is inside even the narrowest label, which is 24 wide.
        return {r.left() + 3, r.center().y()};
    }
    Item onLetter, locked, onOther;
    Board letter;
};

TEST_F(BoardsOnCanvasTest, ClickWithTheToolAddsANumberedArtboardOfTheLastSize) {
    canvas->setTool(Tool::board);
    // Two artboards exist, so the new one is number 3. The click is right of the second, which
    // ends at x 1000, and becomes the new top left corner.
    click(1100, 50);
    ASSERT_EQ(doc->drawing.boards.size(), 3);
    const Board added = doc->drawing.boards.last();
    EXPECT_EQ(added.name, "Artboard 3");
    EXPECT_EQ(added.rect, Rect(1100, 50, 300, 300)); // the last one's size
    EXPECT_EQ(doc->selectedBoard(), added.id);
    EXPECT_EQ(undoName(), "Add Artboard");
    EXPECT_EQ(canvas->tool(), Tool::select);

    // Without any artboard: "Artboard 1", Letter sized.
    doc->change("Clear", [](Drawing& d) { d.boards.clear(); });
    settle();
    // The first click went back to the select tool, so the artboard tool has to be chosen again.
    canvas->setTool(Tool::board);
    click(10, 20);
    ASSERT_EQ(doc->drawing.boards.size(), 1);
    EXPECT_EQ(doc->drawing.boards.first().name, "Artboard 1");
    EXPECT_EQ(doc->drawing.boards.first().rect, Rect(10, 20, 612, 792));
}

TEST_F(BoardsOnCanvasTest, DraggingTheToolUpLeftGivesAPositiveSize) {
    canvas->setTool(Tool::board);
    press(1200, 500);
    dragTo(1100, 450);
    EXPECT_EQ(doc->drawing.boards.last().rect, Rect(1100, 450, 100, 50));
    // Half a point wide and without height: each side is raised to 1, so no empty artboard comes
    // out of a tiny drag.
    dragTo(1200.5, 500);
    EXPECT_EQ(doc->drawing.boards.last().rect.size, (Size{1, 1}));
    // The sides would be 100 and 20; Shift makes a square of the longer one. The fixed corner is
    // still the press point, whatever the earlier moves of this drag gave.
    dragTo(1300, 520, shiftKey);
    EXPECT_EQ(doc->drawing.boards.last().rect, Rect(1200, 500, 100, 100));
    release();
    EXPECT_EQ(undoName(), "Add Artboard");
}

TEST_F(BoardsOnCanvasTest, LabelDragMovesTheArtboardWithItsUnlockedItemsOnly) {
    doc->setSelection({onLetter.id});
    const Point p = labelPoint(letter);
    press(p.x, p.y);
    EXPECT_EQ(doc->selectedBoard(), letter.id);
    EXPECT_TRUE(doc->selection().isEmpty());
    dragTo(p.x + 40, p.y + 20);
    release();
    EXPECT_EQ(undoName(), "Move Artboard");
    EXPECT_EQ(doc->drawing.boards.first().rect, Rect(40, 20, 612, 792));
    EXPECT_EQ(origin(onLetter.id), (Point{140, 120}));
    EXPECT_EQ(origin(locked.id), (Point{200, 200}));
    // This item starts at x 680, past the Letter artboard's right edge at 612, so it does not
    // belong to the move.
    EXPECT_EQ(origin(onOther.id), (Point{680, 100}));

    // Shift keeps the axis the pointer moved further along.
    press(p.x + 40, p.y + 20);
    // The pointer goes 10 across and 30 down, so only the 30 counts: y becomes 20 + 30 = 50 and x
    // stays 40.
    dragTo(p.x + 50, p.y + 50, shiftKey);
    release();
    EXPECT_EQ(doc->drawing.boards.first().rect.origin, (Point{40, 50}));
    // One undo for each drag; a step takes back the artboard and its items together.
    doc->undoManager()->undo();
    doc->undoManager()->undo();
    EXPECT_EQ(doc->drawing.boards.first().rect, letter.rect);
    EXPECT_EQ(origin(onLetter.id), (Point{100, 100}));
}

TEST_F(BoardsOnCanvasTest, LaterLabelsWinAndDoubleClickZooms) {
    // Both artboards now have the same top left corner, so their labels overlap and the one later
    // in the list must be hit.
    doc->change("Overlap", [&](Drawing& d) { d.boards[1].rect = Rect(0, 0, 300, 300); });
    settle();
    const Board second = doc->drawing.boards[1];
    const Point p = labelPoint(second);
    EXPECT_EQ(canvas->boardLabelAt(p)->id, second.id);
    click(p.x, p.y);
    press(p.x, p.y, {}, 2);
    release();
    EXPECT_EQ(doc->selectedBoard(), second.id);
    EXPECT_NE(canvas->zoom(), 1);
}

TEST_F(BoardsOnCanvasTest, CornersResizeTheSelectedArtboardOnly) {
    // Unselected: the corner at (612, 792) is an ordinary press.
    EXPECT_FALSE(canvas->boardHandleAt({612, 792}).has_value());
    doc->setSelectedBoard(letter.id);
    settle();
    // The press is 3 and 4 away from the corner and still takes it; 2 is the lower right handle.
    EXPECT_EQ(canvas->boardHandleAt({615, 796}), 2);
    press(615, 796);
    dragTo(400, 500);
    // The corner goes to the pointer itself: the 3 and 4 by which the press missed it are not
    // carried along.
    EXPECT_EQ(doc->drawing.boards.first().rect, Rect(0, 0, 400, 500));
    dragTo(400, 500, shiftKey);
    EXPECT_EQ(doc->drawing.boards.first().rect, Rect(0, 0, 500, 500));
    // The pointer passes the fixed corner (0, 0), which then becomes the lower right one, so the
    // size stays positive.
    dragTo(-100, -50);
    EXPECT_EQ(doc->drawing.boards.first().rect, Rect(-100, -50, 100, 50));
    release();
    EXPECT_EQ(undoName(), "Resize Artboard");
    EXPECT_EQ(origin(onLetter.id), (Point{100, 100})); // items stay
}

TEST_F(BoardsOnCanvasTest, LabelsAndBadgeText) {
    Board narrow;
    narrow.name = "A rather long artboard name";
    narrow.rect = Rect(0, 0, 10, 10);
    EXPECT_EQ(canvas->boardLabelRect(narrow).width(), 24);
    narrow.rect = Rect(0, 0, 2000, 10);
    EXPECT_GT(canvas->boardLabelRect(narrow).width(), 100);

    // At 72 points an inch, 612 / 72 = 8.5 and 8.5 × 25.4 = 215.9. Points are written without a
    // unit.
    const std::pair<Unit, QString> table[] = {
        {Unit::inch, "8.5 × 11 in"}, {Unit::mm, "215.9 × 279.4 mm"}, {Unit::pt, "612 × 792"}};
    for (const auto& [unit, text] : table) {
        doc->change("Unit", [&](Drawing& d) { d.unit = unit; });
        EXPECT_EQ(canvas->boardSizeText(letter), text);
    }
    doc->setSelectedBoard(letter.id);
    frame(); // draws labels, frame, handles and badge without failing
}

TEST_F(BoardsOnCanvasTest, RightClickSelectionRules) {
    int menus = 0;
    QMenu menu;
    canvas->contextMenuProvider = [&] {
        ++menus;
        return &menu;
    };
    doc->setSelection({onLetter.id, onOther.id});
    // The point hits one of two selected items, so the whole selection stays for the menu.
    EXPECT_EQ(canvas->contextMenuAt({120, 120}), &menu);
    EXPECT_EQ(doc->selection(), (QList<Uuid>{onLetter.id, onOther.id}));
    canvas->contextMenuAt({230, 220}); // the locked item is not hit
    EXPECT_TRUE(doc->selection().isEmpty());
    canvas->contextMenuAt({120, 120});
    EXPECT_EQ(doc->selection(), QList<Uuid>{onLetter.id});
    doc->setSelectedBoard(letter.id);
    // No item is here, only the artboard's own area, and the artboard stays selected.
    canvas->contextMenuAt({400, 600});
    EXPECT_EQ(doc->selectedBoard(), letter.id);
    // The provider is asked once for each right click, also where no item was hit.
    EXPECT_EQ(menus, 4);
}

TEST_F(BoardsOnCanvasTest, RightClickEndsTextEditing) {
    Item t = text("Roboto", "", 24, {300, 500});
    add({t});
    canvas->beginTextEdit(t.id, std::nullopt, true);
    ASSERT_TRUE(canvas->mode.isText());
    canvas->contextMenuAt({120, 120});
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_FALSE(doc->drawing.find(t.id).has_value()); // an empty text goes
    EXPECT_EQ(doc->selection(), QList<Uuid>{onLetter.id});
}

} // namespace
} // namespace kestrova::test
