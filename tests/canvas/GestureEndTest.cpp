// Gestures driven through a shown canvas with real Qt events: a drag whose
// release goes elsewhere (a context menu, a focus change, a lost release)
// still ends as one undo step, a modifier key during a pan leaves the view
// where the pointer put it, the Space bar never stays held, and the pen's
// closing ring survives a cursor refresh without a move.

#include "PointerSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

namespace kestrova::test {
namespace {

class GestureEndTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        // The canvas moves into a window with a second focusable widget.
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        field = new QLineEdit(host.get());
        layout->addWidget(field);
        canvas->setParent(host.get());
        layout->addWidget(canvas.get());
        host->resize(700, 560);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        canvas->setViewport(1, {0, 0});
        prepare({rect(100, 100, 100, 100, red)});
        id = doc->drawing.items.first().id;
    }
    void TearDown() override {
        // The canvas belongs to the fixture, not to the window.
        canvas->setParent(nullptr);
        host.reset();
        PointerTest::TearDown();
    }

    // A press on the rectangle and a drag of (40, 30) with real events.
    void startMove() {
        QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(150, 150));
        QTest::mouseMove(canvas.get(), QPoint(170, 165));
        QTest::mouseMove(canvas.get(), QPoint(190, 180));
        ASSERT_TRUE(canvas->drag.has_value());
        ASSERT_TRUE(doc->isGestureOpen());
        ASSERT_EQ(origin(id), (Point{140, 130}));
    }
    // After the gesture ended: one "Move" step that undo takes back.
    void expectMoveEndedAndUndoable() {
        EXPECT_FALSE(canvas->drag.has_value());
        EXPECT_FALSE(doc->isGestureOpen());
        EXPECT_TRUE(canvas->guides.isEmpty());
        doc->undoManager()->closeGroup();
        ASSERT_TRUE(doc->undoManager()->canUndo());
        EXPECT_EQ(undoName(), "Move");
        doc->undoManager()->undo();
        EXPECT_EQ(origin(id), (Point{100, 100}));
        // A later modifier key no longer moves anything.
        QTest::keyPress(canvas.get(), Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyRelease(canvas.get(), Qt::Key_Shift);
        EXPECT_EQ(origin(id), (Point{100, 100}));
    }

    std::unique_ptr<QWidget> host;
    QLineEdit* field = nullptr;
    Uuid id;
};

TEST_F(GestureEndTest, ContextMenuInTheMiddleOfADragEndsIt) {
    startMove();
    // The right button goes down while the left is held: Qt asks for the
    // context menu, and the left release goes to the menu.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(190, 180),
                           canvas->mapToGlobal(QPoint(190, 180)));
    QApplication::sendEvent(canvas.get(), &menu);
    expectMoveEndedAndUndoable();
}

TEST_F(GestureEndTest, FocusTakenInTheMiddleOfADragEndsIt) {
    startMove();
    // What a dialog or another widget taking the keyboard does.
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());
    expectMoveEndedAndUndoable();
}

TEST_F(GestureEndTest, MoveWithNoButtonHeldEndsADragWhoseReleaseWasLost) {
    startMove();
    QMouseEvent move(QEvent::MouseMove, QPointF(195, 185), canvas->mapToGlobal(QPointF(195, 185)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &move);
    EXPECT_EQ(origin(id), (Point{140, 130}));
    expectMoveEndedAndUndoable();
    // The next press and drag is an ordinary new gesture (away from the
    // first press, so that it is not taken for a double click).
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(120, 120));
    QTest::mouseMove(canvas.get(), QPoint(130, 120));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(130, 120));
    EXPECT_EQ(origin(id), (Point{110, 100}));
    EXPECT_FALSE(doc->isGestureOpen());
}

TEST_F(GestureEndTest, ModifierKeysDuringAPanLeaveTheViewWhereThePointerPutIt) {
    canvas->setTool(Tool::hand);
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(canvas.get(), QPoint(330, 310));
    QTest::mouseMove(canvas.get(), QPoint(350, 330));
    ASSERT_EQ(canvas->origin(), (Point{50, 30}));
    for (int i = 0; i < 3; ++i) {
        QTest::keyPress(canvas.get(), Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(canvas->origin(), (Point{50, 30})) << "press " << i;
        QTest::keyRelease(canvas.get(), Qt::Key_Shift);
        EXPECT_EQ(canvas->origin(), (Point{50, 30})) << "release " << i;
    }
    // The world point under the pointer is the one the pan put there.
    ASSERT_TRUE(canvas->mouseWorld.has_value());
    EXPECT_EQ(*canvas->mouseWorld, (Point{300, 300}));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(350, 330));
    EXPECT_EQ(canvas->origin(), (Point{50, 30}));
}

TEST_F(GestureEndTest, SpaceReleasedDuringTextEditingStopsPanning) {
    add({text("Roboto", "Hello", 24, {300, 300})});
    settle();
    const Uuid textID = doc->drawing.items.last().id;
    doc->setSelection({textID});
    canvas->setFocus();
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    ASSERT_TRUE(canvas->spaceHeld);
    QTest::keyClick(canvas.get(), Qt::Key_Return);
    ASSERT_TRUE(canvas->mode.isText());
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    QTest::keyClick(canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(canvas->spaceHeld);
    // A press on the rectangle is a press of the select tool, not a pan.
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(150, 150));
    ASSERT_TRUE(canvas->drag.has_value());
    EXPECT_FALSE(std::holds_alternative<DragCase::Pan>(*canvas->drag));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(150, 150));
}

TEST_F(GestureEndTest, LosingTheFocusReleasesTheSpaceBar) {
    canvas->setFocus();
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    ASSERT_TRUE(canvas->spaceHeld);
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(canvas->spaceHeld);
    EXPECT_NE(canvas->cursorChoice, CursorChoice::openHand);
}

TEST_F(GestureEndTest, PenClosingRingSurvivesACursorRefreshWithoutAMove) {
    canvas->setTool(Tool::pen);
    for (const QPoint p : {QPoint(300, 300), QPoint(400, 300), QPoint(400, 400)})
        QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, p);
    QTest::mouseMove(canvas.get(), QPoint(301, 301));
    ASSERT_EQ(canvas->cursorChoice, CursorChoice::penClose);
    // A modifier change refreshes the cursor with no pointer position given.
    QTest::keyPress(canvas.get(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(canvas->cursorChoice, CursorChoice::penClose);
    QTest::keyRelease(canvas.get(), Qt::Key_Shift);
    EXPECT_EQ(canvas->cursorChoice, CursorChoice::penClose);
    // Away from the first node the ring goes.
    QTest::mouseMove(canvas.get(), QPoint(350, 250));
    EXPECT_EQ(canvas->cursorChoice, CursorChoice::pen);
}

} // namespace
} // namespace kestrova::test
