// The select tool driven through pointer input structs: clicks, the drag
// threshold, moves and copies as single undo steps, Escape, modifier
// changes while the button is held, marquees and panning.

#include "PointerSupport.h"

namespace kestrova::test {
namespace {

// Plays whole gestures on two items, `a` at (100, 100) and `b` at (300, 200), and compares where
// their transforms put them. The set-up is one closed undo step, so a count of 1 afterwards means
// a gesture left nothing to undo and 2 means it left one step. Items change in the drawing while
// the button is still down, so many tests check positions between drags, and release() then closes
// the undo group. Modifier changes go in through modifiersChanged(), without any pointer movement.
class PointerDispatchTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        // Away from the artboard's lines so that no guide pulls.
        a = rect(100, 100, 60, 40, red);
        b = rect(300, 200, 60, 40, blue);
        // The drawing gets copies. `a` and `b` keep the ids and the starting values, so present
        // positions have to be read through origin().
        prepare({a, b}, [](Drawing& d) { d.smartGuides = false; });
    }
    // Two members side by side, at (500, 100) and (560, 100), in a group.
    Item addGroup() {
        // The group has no transform of its own, so the members keep their world positions.
        // settle() closes the addition as a second undo step, after which the count starts at 2.
        group.kind = Kind::group({member, other});
        add({group});
        settle();
        return group;
    }
    Item a, b;
    Item member = rect(500, 100, 40, 40, red);
    Item other = rect(560, 100, 40, 40, blue);
    Item group;
};

TEST_F(PointerDispatchTest, AClickSelectsWithoutAnUndoStepAndPostsOnce) {
    click(120, 120);
    EXPECT_EQ(doc->selection(), QList<Uuid>{a.id});
    EXPECT_EQ(undoCount(), 1); // only the setup
    // The set-up reset the counter, so this single notification comes from the new selection.
    EXPECT_EQ(drawingChanges, 1);
    EXPECT_FALSE(doc->isGestureOpen());
    EXPECT_FALSE(canvas->drag.has_value());
}

TEST_F(PointerDispatchTest, DragsStartAtThreePointsWithTheFullOffset) {
    press(120, 120);
    // 2.9 points from the press, just short of the threshold of 3.
    dragTo(122.9, 120);
    EXPECT_FALSE(canvas->dragStarted);
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    EXPECT_EQ(canvas->mouseWorld, (Point{122.9, 120})); // followed below the threshold

    dragTo(123, 120);
    EXPECT_TRUE(canvas->dragStarted);
    // The item takes the full 3 points from the press, not only the 0.1 since the last event.
    EXPECT_EQ(origin(a.id), (Point{103, 100}));
    // Once started, small steps count.
    dragTo(121, 120);
    // One point from the press is below the threshold again, yet it moves the item to 101, because
    // the threshold is only tested until the drag has started.
    EXPECT_EQ(origin(a.id), (Point{101, 100}));
    release();
}

TEST_F(PointerDispatchTest, AMoveIsOneMoveStepAndUndoesWhole) {
    drawingChanges = 0;
    press(120, 120);
    for (int x = 130; x <= 200; x += 10)
        dragTo(x, 150);
    EXPECT_EQ(drawingChanges, 8); // one per step
    release();
    // From (120, 120) to (200, 150) is (80, 30), added to the start at (100, 100).
    EXPECT_EQ(origin(a.id), (Point{180, 130}));
    EXPECT_EQ(origin(b.id), (Point{300, 200}));
    EXPECT_EQ(undoCount(), 2);
    EXPECT_EQ(undoName(), "Move");
    doc->undoManager()->undo();
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
}

TEST_F(PointerDispatchTest, AnyItemOfAMultipleSelectionDragsAllOfIt) {
    doc->setSelection({a.id, b.id});
    // `b` is already selected, so a press without Shift keeps both items selected; reducing the
    // selection to `b` here would leave `a` behind.
    press(320, 220);
    dragTo(330, 230);
    release();
    EXPECT_EQ(doc->selection(), (QList<Uuid>{a.id, b.id}));
    EXPECT_EQ(origin(a.id), (Point{110, 110}));
    EXPECT_EQ(origin(b.id), (Point{310, 210}));
}

TEST_F(PointerDispatchTest, OptionDragMovesCopiesAsOneDuplicateStep) {
    press(120, 120, optionKey);
    dragTo(170, 120, optionKey);
    dragTo(220, 120, optionKey);
    release(optionKey);

    ASSERT_EQ(doc->drawing.items.size(), 3);
    EXPECT_EQ(doc->drawing.items[0].id, a.id); // the original stays put
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    // A reference into the item list, good only until the list changes, so it is not used after
    // the undo below.
    const Item& copy = doc->drawing.items[1]; // directly above it
    EXPECT_NE(copy.id, a.id);
    EXPECT_EQ(origin(copy.id), (Point{200, 100}));
    EXPECT_EQ(doc->selection(), QList<Uuid>{copy.id});
    EXPECT_EQ(undoCount(), 2);
    EXPECT_EQ(undoName(), "Duplicate");
    doc->undoManager()->undo();
    EXPECT_EQ(doc->drawing.items.size(), 2);
}

TEST_F(PointerDispatchTest, OptionMidMoveLeavesTheItemsAndCopiesTheirStart) {
    press(120, 120);
    dragTo(150, 120);
    canvas->modifiersChanged(optionKey);
    dragTo(200, 120, optionKey);
    canvas->modifiersChanged({}); // the copies stay
    dragTo(210, 120);
    release();
    ASSERT_EQ(doc->drawing.items.size(), 3);
    // The item had moved by 30 when Option came, and it stays at 130. The copy starts from the
    // position at the press, so the pointer at 210 puts it at 100 + 90 = 190.
    EXPECT_EQ(origin(a.id), (Point{130, 100}));
    EXPECT_EQ(origin(doc->drawing.items[1].id), (Point{190, 100}));
    EXPECT_EQ(undoName(), "Duplicate");
}

TEST_F(PointerDispatchTest, OptionWhileHoldingStillCopiesAtOnce) {
    press(120, 120);
    dragTo(121, 121); // under the threshold
    canvas->modifiersChanged(optionKey);
    EXPECT_FALSE(canvas->dragStarted);
    ASSERT_EQ(doc->drawing.items.size(), 3);
    // The offset (1, 1) is too short to start a drag, but the copy is made and takes that offset
    // all the same.
    EXPECT_EQ(origin(doc->drawing.items[1].id), (Point{101, 101}));
    release(optionKey);
    EXPECT_EQ(undoName(), "Duplicate");
}

TEST_F(PointerDispatchTest, ShiftHoldsTheMoveTo45Degrees) {
    press(120, 120);
    dragTo(150, 128, shiftKey); // nearest direction: along x
    // (30, 8) points about 15 degrees off the x axis. The offset is turned and keeps its length of
    // about 31.05; projecting it would give 30.
    EXPECT_NEAR(origin(a.id).x, 100 + std::hypot(30, 8), 1e-9);
    EXPECT_NEAR(origin(a.id).y, 100, 1e-9);
    dragTo(150, 145, shiftKey); // nearest: the diagonal
    // (30, 25) is at about 40 degrees, nearer to 45 than to 0. Its length of about 39.05 is split
    // evenly, about 27.61 for x and for y.
    const double r = std::hypot(30, 25) / std::sqrt(2);
    EXPECT_NEAR(origin(a.id).x, 100 + r, 1e-9);
    EXPECT_NEAR(origin(a.id).y, 100 + r, 1e-9);
    release(shiftKey);
}

TEST_F(PointerDispatchTest, EscapeCancelsTheGesture) {
    press(120, 120, optionKey);
    dragTo(200, 120, optionKey);
    EXPECT_TRUE(canvas->keyEvent(KeyEvent::press(Qt::Key_Escape)));
    EXPECT_FALSE(canvas->drag.has_value());
    EXPECT_TRUE(canvas->guides.isEmpty());
    // The copy made by the Option drag is gone again, and with no open change left the release
    // adds no undo step.
    EXPECT_EQ(doc->drawing.items.size(), 2);
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    release(); // finds no drag
    EXPECT_EQ(undoCount(), 1);
    // Without a gesture Escape goes on to deselect.
    EXPECT_TRUE(canvas->keyEvent(KeyEvent::press(Qt::Key_Escape)));
    EXPECT_TRUE(doc->selection().isEmpty());
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(PointerDispatchTest, ShiftClickTogglesWithoutDragging) {
    click(120, 120);
    click(320, 220, shiftKey);
    EXPECT_EQ(doc->selection(), (QList<Uuid>{a.id, b.id}));
    // Shift on a selected item takes it out of the selection, so no drag may begin: the movement
    // that follows would otherwise carry items along.
    press(320, 220, shiftKey);
    EXPECT_FALSE(canvas->drag.has_value());
    dragTo(400, 220, shiftKey);
    release(shiftKey);
    EXPECT_EQ(doc->selection(), QList<Uuid>{a.id});
    EXPECT_EQ(origin(b.id), (Point{300, 200}));
}

TEST_F(PointerDispatchTest, LockedItemsAreSelectedButDoNotMove) {
    doc->change("Lock", [&](Drawing& d) { d.update(a.id, [](Item& i) { i.locked = true; }); });
    settle();
    doc->setSelection({a.id, b.id});
    press(320, 220);
    dragTo(340, 220);
    release();
    // Both are in the selection, but the move passes over the locked one and shifts only `b` by
    // 20.
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    EXPECT_EQ(origin(b.id), (Point{320, 200}));
}

TEST_F(PointerDispatchTest, PressOnEmptyCanvasClearsAndStartsAMarquee) {
    doc->setSelection({a.id});
    press(50, 50);
    EXPECT_TRUE(doc->selection().isEmpty());
    ASSERT_TRUE(canvas->drag && std::holds_alternative<DragCase::Marquee>(*canvas->drag));
    dragTo(100, 100); // touches a's corner
    EXPECT_EQ(doc->selection(), QList<Uuid>{a.id});
    // The marquee is worked out anew from the press point at each step, so an item it no longer
    // touches leaves the selection.
    dragTo(99, 99); // shrunk: dropped again
    EXPECT_TRUE(doc->selection().isEmpty());
    release();
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(PointerDispatchTest, ShiftMarqueeAddsToTheSelection) {
    doc->setSelection({b.id});
    press(50, 50, shiftKey);
    dragTo(120, 120, shiftKey);
    // The order counts in this comparison: items selected before come first, those caught by the
    // marquee after them.
    EXPECT_EQ(doc->selection(), (QList<Uuid>{b.id, a.id}));
    release(shiftKey);
}

TEST_F(PointerDispatchTest, SpacePansWithAnyToolWithoutAnUndoStep) {
    // With the rectangle tool active and the press on `a`, both drawing and moving would be
    // possible; the held space bar has to win over them.
    canvas->setTool(Tool::rect);
    canvas->spaceHeld = true;
    press(120, 120);
    dragTo(150, 110);
    // This is the canvas's scroll position, not the fixture's origin(id). It follows the pointer
    // by (150 - 120, 110 - 120).
    EXPECT_EQ(canvas->origin(), (Point{30, -10}));
    release();
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(PointerDispatchTest, CommandClickReachesIntoGroupsPlainClickTakesTheGroup) {
    addGroup();
    click(520, 120);
    EXPECT_EQ(doc->selection(), QList<Uuid>{group.id});
    // Command skips the group and takes the member. That also opens the group, which the next
    // plain click depends on.
    click(520, 120, commandKey);
    EXPECT_EQ(doc->selection(), QList<Uuid>{member.id});
    // The group is open now: a plain click picks the other member.
    click(580, 120);
    EXPECT_EQ(doc->selection(), QList<Uuid>{other.id});
}

TEST_F(PointerDispatchTest, ModifierChangesRunTheStepAgain) {
    press(120, 120);
    dragTo(150, 128);
    EXPECT_EQ(origin(a.id), (Point{130, 108}));
    // Uses the last pointer position again, with the offset (30, 8) counted from the press.
    // Letting go of Shift therefore brings back exactly (130, 108), with nothing added up.
    canvas->modifiersChanged(shiftKey); // held to the x axis at once
    EXPECT_NEAR(origin(a.id).x, 100 + std::hypot(30, 8), 1e-9);
    EXPECT_NEAR(origin(a.id).y, 100, 1e-9);
    canvas->modifiersChanged({});
    EXPECT_EQ(origin(a.id), (Point{130, 108}));
    release();
    EXPECT_EQ(undoCount(), 2);
    // With no gesture a modifier change does nothing.
    canvas->modifiersChanged(optionKey);
    EXPECT_EQ(doc->drawing.items.size(), 2);
}

TEST_F(PointerDispatchTest, DoubleClickOnAGroupSelectsTheMemberUnderThePointer) {
    addGroup();
    click(580, 120);
    EXPECT_EQ(doc->selection(), QList<Uuid>{group.id});
    press(580, 120, {}, 2);
    release();
    EXPECT_EQ(doc->selection(), QList<Uuid>{other.id});
    // The second press only changes the selection. A drag left open here would move the member
    // with the next pointer movement.
    EXPECT_FALSE(canvas->drag.has_value());
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(PointerDispatchTest, EventsOfOtherButtonsAreLeftAlone) {
    // The false result tells the caller that the event was not used, and neither the selection nor
    // the drag may have changed.
    EXPECT_FALSE(canvas->pointerEvent(PointerEvent::press({120, 120}, 1, {}, MouseButton::right)));
    EXPECT_FALSE(canvas->drag.has_value());
    EXPECT_TRUE(doc->selection().isEmpty());
}

} // namespace
} // namespace kestrova::test
