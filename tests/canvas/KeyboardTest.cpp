// The canvas's keys sent as key input structs: tool keys, nudging per unit,
// Space panning through auto-repeat, flips, and the Return, Delete and
// Escape chains.

#include "PointerSupport.h"

namespace kestrova::test {
namespace {

// Sends key events straight to the canvas and checks their effect on the tool, the view, the
// selection, the items and the undo steps. The scene holds two loose rectangles and a group of
// two, so that both top-level items and nested ones can be selected. What a key does depends on
// the state it meets: an open drag, text or point editing, the tool and the selection each claim
// it differently, and so many tests press the same key twice. keyEvent() returns false for a key
// the canvas leaves to others.
class KeyboardTest : public PointerTest {
protected:
    void SetUp() override {
        // The base goes first: the lines below already need its canvas and document.
        PointerTest::SetUp();
        a = rect(100, 100, 60, 40, red);
        b = rect(300, 200, 60, 40, blue);
        group.kind = Kind::group({member, other});
        // Smart guides could pull a dragged item to a neighbour; without them a drag moves it by
        // exactly the pointer's distance.
        prepare({a, b, group}, [](Drawing& d) { d.smartGuides = false; });
        canvas->onToolChange = [this](Tool t) { toolChanges.append(t); };
    }
    bool key(int k, Modifiers m = {}, QString text = {}) {
        return canvas->keyEvent(KeyEvent::press(k, m, std::move(text)));
    }
    // A release flagged as a repeat stands for auto-repeat with the key still held down.
    bool keyUp(int k, bool repeat = false) {
        KeyEvent e = KeyEvent::release(k);
        e.isRepeat = repeat;
        return canvas->keyEvent(e);
    }
    // Members are initialised in the order declared, so group cannot take member and other in an
    // initialiser here; SetUp() fills it once they exist.
    Item a, b, group;
    Item member = rect(500, 100, 40, 40, red);
    Item other = rect(560, 100, 40, 40, blue);
    QList<Tool> toolChanges;
};

TEST_F(KeyboardTest, LetterKeysChooseToolsAndRepeatTheChangeSteps) {
    // V comes last on purpose: the checks after the loop count on the select tool being active.
    const std::pair<int, Tool> table[] = {
        {Qt::Key_P, Tool::pen},     {Qt::Key_R, Tool::rect},  {Qt::Key_O, Tool::ellipse},
        {Qt::Key_E, Tool::ellipse}, {Qt::Key_L, Tool::line},  {Qt::Key_T, Tool::text},
        {Qt::Key_H, Tool::hand},    {Qt::Key_F, Tool::board}, {Qt::Key_V, Tool::select},
    };
    for (const auto& [k, t] : table) {
        EXPECT_TRUE(key(k));
        EXPECT_EQ(canvas->tool(), t) << k;
    }
    toolChanges.clear();
    key(Qt::Key_V);
    EXPECT_EQ(toolChanges, QList<Tool>{Tool::select}); // same tool still told
    // With Command, Option or Control the letter is passed on.
    for (Modifiers m : {commandKey, optionKey, Modifiers{false, false, false, true}}) {
        EXPECT_FALSE(key(Qt::Key_R, m));
        EXPECT_EQ(canvas->tool(), Tool::select);
    }
}

TEST_F(KeyboardTest, NudgeDistancesFollowTheUnitAndShift) {
    // Plain and shifted steps in points: 0.5 and 4 mm, 1/32 and 1/4 inch, 1 and 8 points. Shift is
    // eight times the plain step in each unit.
    const std::tuple<Unit, double, double> table[] = {
        {Unit::mm, 1.4173228346456694, 4 * 72 / 25.4},
        {Unit::inch, 2.25, 18},
        {Unit::pt, 1, 8},
    };
    for (const auto& [unit, step, shifted] : table) {
        doc->change("Unit", [&](Drawing& d) { d.unit = unit; });
        doc->setSelection({a.id});
        // Taken anew in each round, since the item stays where the previous unit's nudges left it.
        const Point start = origin(a.id);
        key(Qt::Key_Right);
        EXPECT_NEAR(origin(a.id).x - start.x, step, 1e-12);
        EXPECT_EQ(undoName(), "Nudge");
        key(Qt::Key_Up, shiftKey);
        EXPECT_NEAR(origin(a.id).y - start.y, -shifted, 1e-12);
        // Command does not enlarge the step as Shift does: this plain step left cancels the one
        // right, so x returns to its start.
        key(Qt::Key_Left, commandKey); // any modifier
        key(Qt::Key_Down);
        EXPECT_NEAR(origin(a.id).x, start.x, 1e-9);
        EXPECT_NEAR(origin(a.id).y - start.y, step - shifted, 1e-9);
    }
}

TEST_F(KeyboardTest, SpacePansUntilTheRealRelease) {
    key(Qt::Key_Space);
    EXPECT_TRUE(canvas->spaceHeld);
    // Auto-repeat: release and press pairs flagged as repeats.
    keyUp(Qt::Key_Space, true);
    KeyEvent repeat = KeyEvent::press(Qt::Key_Space);
    repeat.isRepeat = true;
    canvas->keyEvent(repeat);
    EXPECT_TRUE(canvas->spaceHeld);
    // A press pans whatever the tool.
    canvas->setTool(Tool::rect);
    const Point before = canvas->origin();
    press(200, 200);
    dragTo(230, 210);
    release();
    // The view follows the pointer point for point, 30 across and 10 down, and the rectangle tool
    // stays out of it while Space is held.
    EXPECT_EQ(canvas->origin(), (before + Point{30, 10}));
    EXPECT_EQ(doc->drawing.items.size(), 3); // no shape drawn
    keyUp(Qt::Key_Space);
    EXPECT_FALSE(canvas->spaceHeld);
}

TEST_F(KeyboardTest, ShiftKeysFlipAndFitByTheUnshiftedDigit) {
    doc->setSelection({a.id});
    key(Qt::Key_V, shiftKey);
    EXPECT_EQ(undoName(), "Flip Vertical");
    EXPECT_EQ(canvas->tool(), Tool::select);
    key(Qt::Key_H, shiftKey);
    EXPECT_EQ(undoName(), "Flip Horizontal");
    EXPECT_EQ(canvas->tool(), Tool::select);

    // A zoom that fitting the drawing would not give, so that a fit can be told from no change.
    canvas->setViewport(5, canvas->origin());
    // Shift turns the 1 into an exclamation mark, and the canvas has to go by unshiftedKey to
    // recognise it. The same event is sent twice, differing only in its keypad flag.
    KeyEvent fit = KeyEvent::press(Qt::Key_Exclam, shiftKey, "!");
    EXPECT_EQ(fit.unshiftedKey, Qt::Key_1);
    fit.keypad = true;
    EXPECT_FALSE(canvas->keyEvent(fit)); // the keypad's digits do nothing
    EXPECT_EQ(canvas->zoom(), 5);
    fit.keypad = false;
    EXPECT_TRUE(canvas->keyEvent(fit));
    EXPECT_NE(canvas->zoom(), 5);

    const double z = canvas->zoom();
    key(Qt::Key_Equal);
    EXPECT_NEAR(canvas->zoom(), z * 1.5, 1e-9);
    key(Qt::Key_Minus);
    EXPECT_NEAR(canvas->zoom(), z, 1e-9);
}

TEST_F(KeyboardTest, ReturnEntersGroupsAndEscapeClimbsBack) {
    doc->setSelection({group.id});
    key(Qt::Key_Return);
    EXPECT_EQ(doc->selection(), (QList<Uuid>{member.id, other.id}));
    doc->setSelection({member.id});
    // From one child Escape climbs to its group, and from the group to nothing. The two loose
    // items further down have no parent to climb to, so a single Escape clears them.
    key(Qt::Key_Escape);
    EXPECT_EQ(doc->selection(), QList<Uuid>{group.id});
    key(Qt::Key_Escape);
    EXPECT_TRUE(doc->selection().isEmpty());

    doc->setSelection({a.id, b.id});
    key(Qt::Key_Escape);
    EXPECT_TRUE(doc->selection().isEmpty());
}

TEST_F(KeyboardTest, EscapeWalksBackToolThenArtboard) {
    doc->setSelectedBoard(doc->drawing.boards.first().id);
    canvas->setTool(Tool::rect);
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas->tool(), Tool::select);
    // The first Escape is used up by the tool; the artboard is let go only by the second.
    EXPECT_TRUE(doc->selectedBoard().has_value());
    key(Qt::Key_Escape);
    EXPECT_FALSE(doc->selectedBoard().has_value());
}

TEST_F(KeyboardTest, EscapeDuringAMoveRestoresWithoutAStep) {
    const int steps = undoCount();
    press(120, 120);
    dragTo(160, 150);
    EXPECT_EQ(origin(a.id), (Point{140, 130}));
    key(Qt::Key_Escape);
    EXPECT_EQ(origin(a.id), (Point{100, 100}));
    // The button comes up after the drag was cancelled. This late release must neither move the
    // item again nor record a step.
    release();
    EXPECT_EQ(undoCount(), steps);
    EXPECT_FALSE(doc->isGestureOpen());
}

TEST_F(KeyboardTest, DeleteRemovesTheArtboardOrTheSelection) {
    doc->setSelectedBoard(doc->drawing.boards.first().id);
    key(Qt::Key_Backspace);
    EXPECT_EQ(undoName(), "Delete Artboard");
    // Backspace acts on the selected artboard alone; further down, Delete does the same work for a
    // selected item.
    EXPECT_TRUE(doc->drawing.boards.isEmpty());
    EXPECT_EQ(doc->drawing.items.size(), 3); // the items stay

    doc->setSelection({a.id});
    key(Qt::Key_Delete);
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_FALSE(doc->drawing.find(a.id).has_value());
}

TEST_F(KeyboardTest, TextEditingKeepsTheKeys) {
    Item t = text("Roboto", "ab", 24, {100, 300});
    add({t});
    doc->setSelection({t.id});
    key(Qt::Key_Return); // edits with everything selected
    ASSERT_TRUE(canvas->mode.isText());
    // With everything selected the "r" replaces "ab", and the space is added behind it. Neither
    // key may reach its canvas meaning, the rectangle tool or panning.
    key(Qt::Key_R, {}, "r");
    key(Qt::Key_Space, {}, " ");
    EXPECT_EQ(canvas->tool(), Tool::select);
    EXPECT_FALSE(canvas->spaceHeld);
    EXPECT_EQ(canvas->editingSpec()->string, "r ");
}

TEST_F(KeyboardTest, PointEditingKeysMoveNodesAndReturnLeaves) {
    Item path;
    path.kind = Kind::path(
        {SubPath{{PathNode({0, 0}, {-1, 0}, {1, 0}), PathNode::corner({50, 0})}, false}});
    add({path});
    // In points the shifted nudge is exactly 8, which gives whole coordinates to compare.
    doc->change("Unit", [](Drawing& d) { d.unit = Unit::pt; });
    doc->setSelection({path.id});
    canvas->mode = CanvasView::Mode::points(path.id);
    canvas->selectedNodes = {NodeRef{0, 0}, NodeRef{3, 0}, NodeRef{0, 9}}; // two out of range
    key(Qt::Key_Down, shiftKey);
    EXPECT_EQ(undoName(), "Move Points");
    const QList<PathNode> nodes = doc->drawing.find(path.id)->kind.asPath()->first().nodes;
    // The handles are stored as positions, not offsets, so they must move down by 8 with their
    // node. The other node is not selected and stays, and the two references out of range are
    // passed over.
    EXPECT_EQ(nodes[0], PathNode({0, 8}, {-1, 8}, {1, 8}));
    EXPECT_EQ(nodes[1], PathNode::corner({50, 0}));

    // Return leaves point editing and forgets the chosen nodes, but the path itself stays
    // selected.
    key(Qt::Key_Return);
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_TRUE(canvas->selectedNodes.isEmpty());
    EXPECT_EQ(doc->selection(), QList<Uuid>{path.id});
}

TEST_F(KeyboardTest, PlainKeysOutsideTheTableArePassedOn) {
    EXPECT_FALSE(key(Qt::Key_Q, {}, "q"));
    // The same key without Command zooms in, so the modifier alone decides that it is passed on.
    EXPECT_FALSE(key(Qt::Key_Equal, commandKey, "="));
    EXPECT_FALSE(key(Qt::Key_5, shiftKey, "%"));
}

} // namespace
} // namespace kestrova::test
