// Adding, editing and deleting artboards, and the items that belong to one.
#include "EditFixtures.h"

#include "document/PanelEdits.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs the document's artboard commands and checks the resulting boards, the undo steps and the
// notices sent to listeners. A test builds a TreeDoc, which starts with one board named Letter,
// 612 × 792 at the origin, and then calls addBoard, deleteBoard or updateBoard. The selected board
// is the state these calls share: it gives a new board its size and is the one that is deleted or
// edited. Where a Recorder is used, it notes D for a drawing change and S for a selection change,
// and take returns the notes so far and clears them.
class BoardTest : public EditTest {
protected:
    // The id stays as Board creates it. Tests select boards by that id, so it has to differ from
    // board to board.
    static Board board(const QString& name, Rect rect) {
        Board b;
        b.name = name;
        b.rect = rect;
        return b;
    }
    static QStringList boardNames(const Document& doc) {
        QStringList names;
        for (const Board& b : doc.drawing.boards)
            names.append(b.name);
        return names;
    }
    // Passes the edit's own name along, which becomes the name of the undo step.
    static void run(Document& doc, const BoardEdit& e) { doc.updateBoard(e.name, e.edit); }
};

} // namespace

TEST_F(BoardTest, AddPlacesAWhiteBoardRightOfTheOthersAndSelectsIt) {
    TreeDoc t(letters("A"));
    t.select({"A"});
    // Made after the selection, so that its notice is not among those compared below.
    Recorder rec(t.doc);
    t.doc.addBoard();
    // The drawing first, then the emptied item selection and the artboard.
    EXPECT_EQ(rec.take(), "DSS");
    EXPECT_EQ(t.undoName(), "Add Artboard");
    ASSERT_EQ(t.doc.drawing.boards.size(), 2);
    const Board& added = t.doc.drawing.boards[1];
    EXPECT_EQ(added.name, "Artboard 2");
    // Letter ends at 612 and the new board starts 108 further on. Its size is copied from Letter,
    // the last board in the list.
    EXPECT_EQ(added.rect, Rect(720, 0, 612, 792));
    EXPECT_EQ(added.color, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(t.doc.selectedBoard(), added.id);
    EXPECT_TRUE(t.doc.selection().isEmpty());

    // Undo removes it and, since the drawing lacks it, deselects it.
    t.undo();
    EXPECT_EQ(boardNames(t.doc), QStringList{"Letter"});
    EXPECT_FALSE(t.doc.selectedBoard());
    // The item selection that addBoard emptied comes back with the undo.
    EXPECT_EQ(t.selected(), "A");
    t.redo();
    EXPECT_EQ(t.doc.drawing.boards.size(), 2);
    // Redo restores the same board, id included, rather than making a new one.
    EXPECT_EQ(t.doc.drawing.boards[1].id, added.id);
}

TEST_F(BoardTest, TheNewSizeComesFromTheSelectedBoardElseTheLast) {
    TreeDoc t;
    // Boards appended straight to the drawing bypass the commands, so they select nothing.
    t.doc.drawing.boards.append(board("Square", Rect(720, 0, 864, 864)));
    t.doc.drawing.boards.append(board("Small", Rect(1656, 0, 100, 50)));
    // Square is selected but Small is last, so 864 × 864 can come from the selection alone.
    t.doc.setSelectedBoard(t.doc.drawing.boards[1].id);
    t.doc.addBoard();
    EXPECT_EQ(t.doc.drawing.boards.last().rect.size, Size(864, 864));
    // addBoard selected its new board; without this the size would again come from the selection.
    t.doc.setSelectedBoard(std::nullopt);
    t.doc.addBoard();
    // The last one in the list is the one just added.
    EXPECT_EQ(t.doc.drawing.boards.last().rect.size, Size(864, 864));
    // Removes both added boards so that Small is last again and gives 100 × 50.
    t.doc.drawing.boards.removeLast();
    t.doc.drawing.boards.removeLast();
    t.doc.setSelectedBoard(std::nullopt);
    t.doc.addBoard();
    EXPECT_EQ(t.doc.drawing.boards.last().rect.size, Size(100, 50));
}

TEST_F(BoardTest, WithoutBoardsTheFirstIsLetterAtTheOrigin) {
    TreeDoc t;
    t.doc.drawing.boards.clear();
    t.doc.addBoard();
    ASSERT_EQ(t.doc.drawing.boards.size(), 1);
    // The number is the count of boards after adding, so an empty drawing starts at 1.
    EXPECT_EQ(t.doc.drawing.boards[0].name, "Artboard 1");
    EXPECT_EQ(t.doc.drawing.boards[0].rect, Rect(0, 0, 612, 792));
}

TEST_F(BoardTest, AGivenRectangleIsTakenWhole) {
    TreeDoc t;
    // The rectangle overlaps Letter and differs from it in size; neither its place nor its size is
    // adjusted.
    t.doc.addBoard(Rect(-50, 30, 200, 100));
    EXPECT_EQ(t.doc.drawing.boards.last().rect, Rect(-50, 30, 200, 100));
}

TEST_F(BoardTest, BadRectanglesAddNothing) {
    // Besides NaN, infinity and sizes that are not positive, finite numbers that are too large are
    // refused, whether as a size (1e300) or as a position (5e7).
    const std::vector<Rect> bad = {Rect(notANumber, 0, 10, 10),
                                   Rect(0, 0, infinity, 10),
                                   Rect(0, 0, 0, 10),
                                   Rect(0, 0, 10, -10),
                                   Rect(0, 0, 1e300, 1e300),
                                   Rect(5e7, 0, 10, 10),
                                   Rect::null()};
    for (const Rect& r : bad) {
        SCOPED_TRACE(::testing::PrintToString(r.origin.x) + " " +
                     ::testing::PrintToString(r.size.width));
        TreeDoc t(letters("A"));
        t.select({"A"});
        Recorder rec(t.doc);
        t.doc.addBoard(r);
        // A refused rectangle sends no notice and leaves the item selection alone, which a
        // successful add would have emptied.
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.doc.drawing.boards.size(), 1);
        EXPECT_EQ(t.selected(), "A");
    }
}

TEST_F(BoardTest, NamesCountTheBoardsAndMayRepeat) {
    TreeDoc t;
    t.doc.addBoard();
    t.doc.addBoard();
    EXPECT_EQ(boardNames(t.doc), (QStringList{"Letter", "Artboard 2", "Artboard 3"}));
    // The latest board is the selected one after adding, so the middle one has to be picked for
    // deletion.
    t.doc.setSelectedBoard(t.doc.drawing.boards[1].id);
    t.doc.deleteBoard();
    // Two boards are left, so the next is number 3 although that name is already in use.
    t.doc.addBoard();
    EXPECT_EQ(boardNames(t.doc), (QStringList{"Letter", "Artboard 3", "Artboard 3"}));
}

TEST_F(BoardTest, DeleteRemovesTheSelectedBoardAndKeepsEveryItem) {
    TreeDoc t({rectItem("A", 10, 10)});
    const Drawing before = t.doc.drawing;
    Recorder rec(t.doc);
    t.doc.deleteBoard(); // nothing selected
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);

    const Uuid letter = t.doc.drawing.boards[0].id;
    t.doc.setSelectedBoard(letter);
    // Discards the notice caused by selecting the board, leaving those of the deletion.
    rec.take();
    t.doc.deleteBoard();
    EXPECT_EQ(rec.take(), "DS");
    EXPECT_EQ(t.undoName(), "Delete Artboard");
    EXPECT_TRUE(t.doc.drawing.boards.isEmpty());
    // A lay on the deleted board and stays in the drawing: items are not owned by boards.
    EXPECT_EQ(t.doc.drawing.items, before.items);
    EXPECT_FALSE(t.doc.selectedBoard());

    // Undo brings it back in its place without selecting it.
    t.undo();
    EXPECT_EQ(t.doc.drawing, before);
    EXPECT_FALSE(t.doc.selectedBoard());
}

TEST_F(BoardTest, DeletingABoardThatIsGoneOnlyDeselects) {
    TreeDoc t;
    // A fresh id that no board has: the selection may name a board the drawing lacks. Deleting
    // then clears it without a drawing change or an undo step.
    t.doc.setSelectedBoard(Uuid::create());
    Recorder rec(t.doc);
    t.doc.deleteBoard();
    EXPECT_EQ(rec.take(), "S");
    EXPECT_EQ(t.steps(), 0);
}

TEST_F(BoardTest, PanelEditsChangeTheSelectedBoard) {
    TreeDoc t;
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    struct Case {
        BoardEdit edit;
        Board expected;
    };
    Board letter = t.doc.drawing.boards[0];
    // Builds the expected board from a copy of the original, id included, so comparing whole
    // boards also shows that the other fields did not change.
    auto with = [&](auto change) {
        Board b = letter;
        change(b);
        return b;
    };
    const std::vector<Case> cases = {
        {BoardEdits::rename("Sheet"), with([](Board& b) { b.name = "Sheet"; })},
        {BoardEdits::colour({1, 0.5, 0, 1}), with([](Board& b) {
             b.color = {1, 0.5, 0, 1};
         })},
        {BoardEdits::size({300, 200}), with([](Board& b) { b.rect = Rect(0, 0, 300, 200); })},
        {BoardEdits::rotate(), with([](Board& b) { b.rect = Rect(0, 0, 792, 612); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit.name.toStdString());
        Recorder rec(t.doc);
        run(t.doc, c.edit);
        // An edit keeps the board selected and so sends no selection notice.
        EXPECT_EQ(rec.take(), "D");
        EXPECT_EQ(t.undoName(), c.edit.name);
        EXPECT_EQ(t.doc.drawing.boards[0], c.expected);
        EXPECT_EQ(t.doc.selectedBoard(), letter.id);
        // Puts the original back, since the next case's expected board is derived from it too.
        t.undo();
        EXPECT_EQ(t.doc.drawing.boards[0], letter);
    }
}

TEST_F(BoardTest, EditsThatChangeNothingOrHaveNoBoardMakeNoStep) {
    TreeDoc t;
    run(t.doc, BoardEdits::rename("Sheet")); // nothing selected
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    // The name and the size equal what the board already has, so no undo step is made.
    run(t.doc, BoardEdits::rename("Letter"));
    run(t.doc, BoardEdits::size({612, 792}));
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(t.doc.drawing.boards[0].name, "Letter");
}

TEST_F(BoardTest, BadSizesAndColoursChangeNothing) {
    TreeDoc t;
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    const Drawing before = t.doc.drawing;
    // Sizes must be finite, positive and not too large, and colour parts must be numbers within
    // range; 2 is too much for red.
    for (const BoardEdit& e :
         {BoardEdits::size({notANumber, 10}), BoardEdits::size({0, 10}), BoardEdits::size({-5, 10}),
          BoardEdits::size({1e300, 1e300}), BoardEdits::size({infinity, 10}),
          BoardEdits::colour({notANumber, 0, 0, 1}), BoardEdits::colour({2, 0, 0, 1})}) {
        run(t.doc, e);
        EXPECT_EQ(t.doc.drawing, before) << e.name.toStdString();
    }
    // A caller's edit cannot change which board it is.
    t.doc.updateBoard("Rename", [](Board& b) {
        // The document puts the old id back and still accepts the new name.
        b.id = Uuid::create();
        b.name = "Renamed";
    });
    EXPECT_EQ(t.doc.drawing.boards[0].id, before.boards[0].id);
    EXPECT_EQ(t.doc.drawing.boards[0].name, "Renamed");
    // The one step is the renaming; the refused edits above made none.
    EXPECT_EQ(t.steps(), 1);
}

TEST_F(BoardTest, ItemsBelongToTheBoardTheyOverlapMost) {
    // mostlyRight spans 580 to 680, 32 of it on the left board and 68 on the right. The item tie
    // spans 576 to 648, 36 on each, and goes to the board earlier in the list. The item off
    // touches neither board.
    TreeDoc t({rectItem("mostlyRight", 100, 10, AffineTransform::translation(580, 0)),
               rectItem("tie", 72, 10, AffineTransform::translation(576, 100)),
               rectItem("off", 10, 10, AffineTransform::translation(-500, -500)),
               group("G", {rectItem("g", 10, 10, AffineTransform::translation(800, 0))}),
               rectItem("left", 10, 10, AffineTransform::translation(5, 5))});
    // Starts exactly where Letter ends, so that one item can overlap both.
    t.doc.drawing.boards.append(board("Right", Rect(612, 0, 612, 792)));
    // An item hidden at the top level counts; a group of hidden children
    // has no bounds and belongs to none.
    Item hidden = rectItem("hidden", 10, 10, AffineTransform::translation(50, 50));
    hidden.hidden = true;
    Item invisible = rectItem("i", 10, 10);
    invisible.hidden = true;
    t.doc.drawing.items.append(hidden);
    t.doc.drawing.items.append(group("Empty", {invisible}));

    // Names the items of board k in drawing order, so the comparisons below check the order as
    // well.
    auto on = [&](int k) {
        QStringList names;
        for (const Item& item : t.doc.items(t.doc.drawing.boards[k]))
            names.append(item.name);
        return names.join(' ').toStdString();
    };
    EXPECT_EQ(on(0), "tie left hidden");
    EXPECT_EQ(on(1), "mostlyRight G");
}
