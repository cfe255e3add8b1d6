// Transform, nudge, flip and align of the selection.
#include "EditFixtures.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs transformSelection, nudge, flip and align on small trees and compares the resulting
// transforms, bounds, undo steps, notifications and beeps with values worked out by hand. Each
// test builds a TreeDoc, whose history starts empty, selects items by name, calls the command on
// t.doc and reads the items back by name. Names within a tree have to be unique, because the
// lookup returns the first match. Whole-number translations are compared exactly, while bounds and
// rotated items go through near or EXPECT_NEAR.
class TransformTest : public EditTest {
protected:
    Rect boundsOf(const TreeDoc& t, const QString& name) { return bounds(t.item(name)); }
};

AffineTransform at(double x, double y) {
    return AffineTransform::translation(x, y);
}

} // namespace

// ---- transform and nudge ---------------------------------------------------

TEST_F(TransformTest, NudgeMovesEverySelectedItemLockedAndHiddenOnesToo) {
    Item locked = rectItem("L", 10, 10, at(100, 0));
    locked.locked = true;
    Item hidden = rectItem("H", 10, 10, at(200, 0));
    hidden.hidden = true;
    TreeDoc t({rectItem("A", 10, 10), locked, hidden, rectItem("B", 10, 10, at(300, 0))});
    t.select({"A", "L", "H"});
    // Created after the selection is made, so the "S" of that change is not recorded and the
    // string below holds only what the nudge posts.
    Recorder rec(t.doc);
    t.doc.nudge(5, -2);
    // Three items move but drawingChanged is posted once, and the selection is not posted at all.
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(t.undoName(), "Nudge");
    EXPECT_EQ(t.selected(), "A L H");
    EXPECT_EQ(t.item("A").transform, at(5, -2));
    EXPECT_EQ(t.item("L").transform, at(105, -2));
    EXPECT_EQ(t.item("H").transform, at(205, -2));
    EXPECT_EQ(t.item("B").transform, at(300, 0));
    // TreeDoc::undo() closes the open undo group first, so the nudge is a finished step by the
    // time it is undone.
    t.undo();
    EXPECT_EQ(t.item("A").transform, at(0, 0));
    EXPECT_EQ(t.selected(), "A L H");
}

TEST_F(TransformTest, NothingToMoveMakesNoStep) {
    Item invisible = rectItem("i", 10, 10);
    invisible.hidden = true;
    TreeDoc t({rectItem("A", 10, 10), group("Empty", {invisible})});
    Recorder rec(t.doc);
    t.doc.nudge(1, 1); // nothing selected
    t.select({"A"});
    // Drops the "S" that selecting A posted.
    rec.take();
    t.doc.nudge(0, 0);
    // A group whose children are all hidden has no bounds.
    t.select({"Empty"});
    rec.take();
    t.doc.flip(true);
    t.doc.nudge(3, 3);
    // Covers only the flip and the nudge of the Empty group, since each take() before it threw
    // away the earlier posts. The step count below covers all four commands.
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(feedback.beeps, 0);
}

TEST_F(TransformTest, BadTransformsChangeNothing) {
    // Finite entries are not enough for a usable transform. The determinant of a scale is the
    // product of its factors: 1e-200 twice gives 1e-400, which underflows to 0 like the flattening
    // scale, and 1e300 twice gives 1e600, which overflows to infinity.
    const std::vector<std::pair<const char*, AffineTransform>> cases = {
        {"NaN move", at(notANumber, 0)},
        {"infinite move", at(0, infinity)},
        {"absurd move", at(1e300, 0)},
        {"out of range", at(2e7, 0)},
        {"flattening scale", AffineTransform::scale(0, 1)},
        {"underflowing scale", AffineTransform::scale(1e-200, 1e-200)},
        {"overflowing scale", AffineTransform::scale(1e300, 1e300)},
        {"NaN rotation", AffineTransform::rotation(notANumber)},
    };
    for (const auto& [label, transform] : cases) {
        SCOPED_TRACE(label);
        // A new document for each case, so the step count belongs to that case alone.
        TreeDoc t({rectItem("A", 10, 10, at(20, 20))});
        const Drawing before = t.doc.drawing;
        t.select({"A"});
        // A plain copy for the lambda to capture, because C++17 does not allow a structured
        // binding in a capture list.
        const AffineTransform m = transform;
        t.doc.transformSelection("Move", [m](const Rect&) { return m; });
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.steps(), 0);
    }
    // Scaling a zero-width selection to a width divides by zero.
    TreeDoc line({shapeItem(
        "line",
        Kind::path({SubPath{{PathNode::corner({0, 0}), PathNode::corner({0, 50})}, false}}))});
    line.select({"line"});
    line.doc.transformSelection(
        "Width", [](const Rect& b) { return AffineTransform::scale(30 / (b.width() - 0.02), 1); });
    EXPECT_EQ(line.steps(), 0);
}

TEST_F(TransformTest, AnItemOutOfRangeMayComeBackButNotGoFurther) {
    TreeDoc t({rectItem("A", 10, 10, at(3e7, 0))});
    t.select({"A"});
    // A starts outside the range. This nudge would take it from 3e7 to 3.1e7, further out, so it
    // is refused and the transform stays as it was.
    t.doc.nudge(1e6, 0);
    EXPECT_EQ(t.item("A").transform, at(3e7, 0));
    // 3e7 - 2.5e7 = 5e6 lies within the range again, so the move is accepted although it starts
    // from a position outside.
    t.doc.nudge(-2.5e7, 0);
    EXPECT_EQ(t.item("A").transform, at(5e6, 0));
}

TEST_F(TransformTest, ALeafFlattenedAlreadyStillMovesWithTheRest) {
    // A transform that scales one axis to 0 can come from a file.
    TreeDoc t({rectItem("flat", 10, 10, AffineTransform::scale(0, 1) * at(50, 0)),
               rectItem("A", 10, 10)});
    t.select({"flat", "A"});
    t.doc.nudge(5, 5);
    // The left factor of a product applies first. The nudge is added after the flattening scale,
    // so 50 + 5 = 55 survives in x instead of being scaled to 0.
    EXPECT_EQ(t.item("flat").transform, AffineTransform::scale(0, 1) * at(55, 5));
    EXPECT_EQ(t.item("A").transform, at(5, 5));
}

TEST_F(TransformTest, TheCallerGetsTheUnionBoundsAndNamesTheStep) {
    TreeDoc t({rectItem("A", 10, 10, at(0, 0)), rectItem("B", 20, 30, at(50, 100))});
    t.select({"B", "A"});
    Rect seen;
    // The callback has to run before transformSelection returns, since it fills a local by
    // reference that is read right afterwards.
    t.doc.transformSelection("Move", [&](const Rect& b) {
        seen = b;
        return at(-b.minX() + 1, 0);
    });
    // A covers 0 to 10 on both axes and B covers 50 to 70 by 100 to 130, so the union is 70 wide
    // and 130 high. Its minX of 0 makes the callback return a move by 1.
    EXPECT_TRUE(near(seen, Rect(0, 0, 70, 130)));
    EXPECT_EQ(t.undoName(), "Move");
    EXPECT_EQ(t.item("A").transform, at(1, 0));
    EXPECT_EQ(t.item("B").transform, at(51, 100));
}

TEST_F(TransformTest, AGroupAndItsChildSelectedMoveTheChildTwice) {
    TreeDoc t({group("G", {rectItem("a", 10, 10), rectItem("b", 10, 10, at(20, 0))}, at(7, 7))});
    t.select({"G", "a"});
    t.doc.nudge(10, 0);
    // a moves by 10 as a child of G and by 10 again as a selected item: 0 + 10 + 10 = 20. b moves
    // only with the group: 20 + 10 = 30.
    EXPECT_EQ(t.item("a").transform, at(20, 0));
    EXPECT_EQ(t.item("b").transform, at(30, 0));
    // The group's own transform stays.
    EXPECT_EQ(t.item("G").transform, at(7, 7));
}

TEST_F(TransformTest, NudgesInsideAGestureMakeOneStepAtItsEnd) {
    TreeDoc t({rectItem("A", 10, 10)});
    t.select({"A"});
    Recorder rec(t.doc);
    t.doc.beginGesture();
    for (int k = 0; k < 3; ++k)
        t.doc.nudge(1, 0);
    // The drawing changes and is announced at each nudge, so views can follow the gesture. Only
    // the undo step waits for endGesture.
    EXPECT_EQ(rec.take(), "DDD");
    EXPECT_EQ(t.steps(), 0);
    t.doc.endGesture("Nudge");
    EXPECT_EQ(t.steps(), 1);
    EXPECT_EQ(t.item("A").transform, at(3, 0));
    // One undo takes back all three nudges, from 3 to 0.
    t.undo();
    EXPECT_EQ(t.item("A").transform, at(0, 0));
}

// ---- flip ------------------------------------------------------------------

TEST_F(TransformTest, FlippingARotatedItemMirrorsItInItsOwnBounds) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        // A right triangle, turned by 30°: its mirror image has the same
        // bounds but not the same corners.
        const Item triangle =
            shapeItem("T",
                      Kind::path({SubPath{{PathNode::corner({0, 0}), PathNode::corner({60, 0}),
                                           PathNode::corner({0, 20})},
                                          true}}),
                      AffineTransform::rotation(0.5236) * at(100, 200));
        TreeDoc t({triangle});
        t.select({"T"});
        const Rect before = boundsOf(t, "T");
        t.doc.flip(horizontal);
        EXPECT_EQ(t.undoName(), horizontal ? "Flip Horizontal" : "Flip Vertical");
        const Item flipped = t.item("T");
        EXPECT_TRUE(near(boundsOf(t, "T"), before, 1e-9));
        // A mirror reverses orientation, which turns the determinant of a pure rotation from 1 to
        // -1. Equal bounds alone would also hold for an item that was never flipped.
        EXPECT_LT(flipped.transform.determinant(), 0);
        // Each corner lands on its mirror image about the bounds' centre line.
        for (Point p : {Point(0, 0), Point(60, 0), Point(0, 20)}) {
            // Both transforms map the same local corners, so this check depends on the flip going
            // into the transform and leaving the path nodes as they are.
            const Point was = triangle.transform.map(p);
            const Point now = flipped.transform.map(p);
            if (horizontal) {
                EXPECT_NEAR(now.x, 2 * before.midX() - was.x, 1e-9);
                EXPECT_NEAR(now.y, was.y, 1e-9);
            } else {
                EXPECT_NEAR(now.x, was.x, 1e-9);
                EXPECT_NEAR(now.y, 2 * before.midY() - was.y, 1e-9);
            }
        }
        // Flipping twice gives the item back.
        t.doc.flip(horizontal);
        const AffineTransform back = t.item("T").transform;
        // Entries a and c are at most 1 in size while the offsets are in the hundreds, so the
        // offsets get a wider tolerance for rounding.
        EXPECT_NEAR(back.a, triangle.transform.a, 1e-12);
        EXPECT_NEAR(back.c, triangle.transform.c, 1e-12);
        EXPECT_NEAR(back.tx, triangle.transform.tx, 1e-9);
        EXPECT_NEAR(back.ty, triangle.transform.ty, 1e-9);
    }
}

TEST_F(TransformTest, FlippingTwoItemsSwapsTheirPlaces) {
    TreeDoc t({rectItem("A", 10, 10, at(0, 0)), rectItem("B", 30, 10, at(100, 5))});
    t.select({"A", "B"});
    t.doc.flip(true);
    // The union spans 0 to 130 in x, so x becomes 130 - x: A's 0 to 10 turns into 120 to 130 and
    // B's 100 to 130 into 0 to 30. B keeps its y of 5.
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(120, 0, 10, 10)));
    EXPECT_TRUE(near(boundsOf(t, "B"), Rect(0, 5, 30, 10)));
}

TEST_F(TransformTest, FlippingAGroupMirrorsItsChildrenAndKeepsItsOwnTransform) {
    TreeDoc t({group("G", {rectItem("a", 10, 10), rectItem("b", 10, 10, at(40, 0))}, at(3, 3))});
    t.select({"G"});
    t.doc.flip(false);
    EXPECT_EQ(t.item("G").transform, at(3, 3));
    EXPECT_EQ(t.item("a").transform.d, -1);
    EXPECT_EQ(t.item("b").transform.d, -1);
    // The children span 0 to 50 by 0 to 10. The group's own offset of 3 does not enter its bounds.
    EXPECT_TRUE(near(boundsOf(t, "G"), Rect(0, 0, 50, 10)));
}

TEST_F(TransformTest, TextKeepsItsSettingsAndKerningThroughAFlip) {
    TextSpec textItemSpec = textSpec("AVA", 40);
    textItemSpec.kerning = std::map<std::int64_t, double>{{1, -80}};
    TreeDoc t({textItem("T", textItemSpec, at(10, 10))});
    t.select({"T"});
    const Rect before = boundsOf(t, "T");
    t.doc.flip(true);
    // Comparing the whole spec shows that the flip is held by the item's transform and not by the
    // text's settings.
    EXPECT_EQ(*t.item("T").kind.asText(), textItemSpec);
    EXPECT_TRUE(near(boundsOf(t, "T"), before, 1e-6));
}

// ---- align -----------------------------------------------------------------

TEST_F(TransformTest, OneItemAlignsToTheBoardItMostlyOverlaps) {
    TreeDoc t({rectItem("A", 40, 20, at(100, 300))});
    t.select({"A"});
    Recorder rec(t.doc);
    t.doc.align(AlignEdge::left);
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(t.undoName(), "Align");
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(0, 300, 40, 20)));
    // The board is 612 wide and 792 high and y grows downwards, so the bottom edge gives 792 - 20
    // = 772. The centre below gives 306 - 20 = 286.
    t.doc.align(AlignEdge::bottom);
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(0, 772, 40, 20)));
    t.doc.align(AlignEdge::centerH);
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(286, 772, 40, 20)));
}

TEST_F(TransformTest, OnATieTheEarlierBoardWins) {
    // A spans 592 to 632 in x, so the boards meeting at 612 each hold 20 × 20 of it. The first one
    // gives 612 - 40 = 572, while the second would give 912 - 40 = 872.
    TreeDoc t({rectItem("A", 40, 20, at(592, 10))});
    Board second;
    second.name = "Second";
    second.rect = Rect(612, 0, 300, 300);
    t.doc.drawing.boards.append(second);
    t.select({"A"});
    t.doc.align(AlignEdge::right);
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(572, 10, 40, 20)));
}

TEST_F(TransformTest, OneItemOnNoBoardOrWithoutBoundsBeeps) {
    Item invisible = rectItem("i", 10, 10);
    invisible.hidden = true;
    TreeDoc t({rectItem("A", 10, 10, at(-500, -500)), group("Empty", {invisible})});
    for (const QString name : {"A", "Empty"}) {
        t.select({name});
        t.doc.align(AlignEdge::left);
    }
    // One beep for A, which touches no board, and one for the group, whose only child is hidden.
    EXPECT_EQ(feedback.beeps, 2);
    EXPECT_EQ(t.steps(), 0);
    // Nothing selected: no beep.
    t.doc.setSelection({});
    t.doc.align(AlignEdge::left);
    EXPECT_EQ(feedback.beeps, 2);
}

TEST_F(TransformTest, SeveralItemsAlignToTheirUnion) {
    // The union is 70 wide and 140 high, with its centre at (35, 70). Centring subtracts half of
    // each item's size: 35 - 5 = 30 for A and 35 - 10 = 25 for B in x, and 70 - 20 = 50 for C in
    // y.
    struct Case {
        AlignEdge edge;
        Rect a, b, c; // expected bounds
    };
    // A (0,0 10×10), B (50,40 20×20), C (20,100 10×40).
    const std::vector<Case> cases = {
        {AlignEdge::left, Rect(0, 0, 10, 10), Rect(0, 40, 20, 20), Rect(0, 100, 10, 40)},
        {AlignEdge::right, Rect(60, 0, 10, 10), Rect(50, 40, 20, 20), Rect(60, 100, 10, 40)},
        {AlignEdge::centerH, Rect(30, 0, 10, 10), Rect(25, 40, 20, 20), Rect(30, 100, 10, 40)},
        {AlignEdge::top, Rect(0, 0, 10, 10), Rect(50, 0, 20, 20), Rect(20, 0, 10, 40)},
        {AlignEdge::bottom, Rect(0, 130, 10, 10), Rect(50, 120, 20, 20), Rect(20, 100, 10, 40)},
        {AlignEdge::centerV, Rect(0, 65, 10, 10), Rect(50, 60, 20, 20), Rect(20, 50, 10, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        TreeDoc t({rectItem("A", 10, 10), rectItem("B", 20, 20, at(50, 40)),
                   rectItem("C", 10, 40, at(20, 100))});
        // The selection order differs from the drawing order, and the expected bounds do not
        // depend on it.
        t.select({"C", "A", "B"});
        t.doc.align(c.edge);
        EXPECT_TRUE(near(boundsOf(t, "A"), c.a));
        EXPECT_TRUE(near(boundsOf(t, "B"), c.b));
        EXPECT_TRUE(near(boundsOf(t, "C"), c.c));
        // Aligned already: no second step.
        const int steps = t.steps();
        t.doc.align(c.edge);
        EXPECT_EQ(t.steps(), steps);
    }
}

TEST_F(TransformTest, RotatedItemsAlignByTheirWorldBounds) {
    TreeDoc t({rectItem("A", 40, 10, AffineTransform::rotation(0.7) * at(100, 100)),
               rectItem("B", 10, 10, at(0, 0))});
    t.select({"A", "B"});
    t.doc.align(AlignEdge::left);
    // B already sits at 0 and is the leftmost, so A has to move until its turned outline, not its
    // local origin, touches 0.
    EXPECT_NEAR(boundsOf(t, "A").minX(), 0, 1e-9);
    // Only moved: its rotation stays.
    EXPECT_NEAR(t.item("A").transform.a, std::cos(0.7), 1e-15);
}

TEST_F(TransformTest, AnItemWithoutBoundsStaysAmongAlignedItems) {
    Item invisible = rectItem("i", 10, 10, at(5, 5));
    invisible.hidden = true;
    TreeDoc t({rectItem("A", 10, 10, at(100, 0)), rectItem("B", 10, 10, at(200, 0)),
               group("Empty", {invisible})});
    t.select({"A", "B", "Empty"});
    t.doc.align(AlignEdge::right);
    // Only A and B form the union, 100 to 210, so A's right edge goes to 210 and its left edge to
    // 200.
    EXPECT_TRUE(near(boundsOf(t, "A"), Rect(200, 0, 10, 10)));
    EXPECT_EQ(t.item("i").transform, at(5, 5));
    // An offset computed from missing bounds could be infinite or NaN, and would reach the child
    // through its group.
    EXPECT_TRUE(t.item("i").transform.isFinite());
}

TEST_F(TransformTest, AlignMovesAChildWithItsSelectedGroupAndByItsOwnOffset) {
    TreeDoc t({group("G", {rectItem("a", 10, 10, at(30, 0)), rectItem("b", 10, 10, at(60, 0))}),
               rectItem("X", 10, 10, at(0, 0))});
    t.select({"G", "a", "X"});
    // Offsets come from the bounds before anything moves. By then G's move has already brought a
    // to 0, yet a's own offset is still -30, which puts it at -30.
    t.doc.align(AlignEdge::left);
    // G moves by -30 (its left edge 30 to 0), a by G's -30 and its own -30.
    EXPECT_EQ(t.item("b").transform, at(30, 0));
    EXPECT_EQ(t.item("a").transform, at(-30, 0));
    EXPECT_EQ(t.item("X").transform, at(0, 0));
}
