// The pen: adding nodes by click and drag, the 45-degree constraint, closing
// near the first node, finishing and shortening the path, and a drawn path
// that survives point editing and a trip through the document file.

#include "PointerSupport.h"

#include "document/Document.h"
#include "model/PathGeometry.h"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// Drives the pen through simulated clicks, drags and keys, then checks the document after each
// step. The set-up chooses the pen and gathers the canvas's status messages. While a path is being
// drawn, canvas->penID names its item, and penPath looks that item up in the drawing; closing,
// finishing or removing the path leaves penID empty. Tests that need the item afterwards therefore
// save the id first or take it from the selection. Undo names and counts show how the steps are
// grouped.
class PenTest : public PointerTest {
protected:
    // The status callback is in place before the pen is chosen, so a test expecting no message
    // after its first click covers the tool change too.
    void SetUp() override {
        PointerTest::SetUp();
        canvas->onStatus = [this](const QString& text) { status.append(text); };
        canvas->setTool(Tool::pen);
    }
    // Returns a copy, so tests call it again after each event. The list is empty when no path is
    // being drawn, or the item is gone or isn't a path; indexing [0] needs a path in progress.
    QList<SubPath> penPath() const {
        if (!canvas->penID) return {};
        const std::optional<Item> item = doc->drawing.find(*canvas->penID);
        return item && item->kind.asPath() ? *item->kind.asPath() : QList<SubPath>{};
    }
    // Closes the undo group after the press, so that what the next event does isn't merged into
    // this key's undo step.
    void key(int k) {
        canvas->keyEvent(KeyEvent::press(k));
        doc->undoManager()->closeGroup();
    }
    QStringList status;
};

TEST_F(PenTest, FirstClickMakesAStrokedPathWithOneCornerNode) {
    click(100, 80);
    ASSERT_TRUE(canvas->penID);
    const std::optional<Item> item = doc->drawing.find(*canvas->penID);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Path");
    EXPECT_FALSE(item->fill);
    ASSERT_TRUE(item->stroke);
    EXPECT_EQ(*item->stroke, (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(item->strokeWidth, 1);
    EXPECT_TRUE(item->transform.isIdentity());
    const QList<SubPath> subs = penPath();
    ASSERT_EQ(subs.size(), 1);
    EXPECT_FALSE(subs[0].closed);
    ASSERT_EQ(subs[0].nodes.size(), 1);
    EXPECT_EQ(subs[0].nodes[0], PathNode::corner({100, 80}));
    EXPECT_EQ(doc->selection(), QList<Uuid>{item->id});
    EXPECT_EQ(undoName(), "Add Point");
    // Making the item and placing its first node count as one undo step.
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(PenTest, DraggingAfterTheClickPullsOutMirroredHandles) {
    click(50, 50);
    press(100, 50);
    dragTo(110, 50);
    dragTo(120, 50);
    release();
    QList<SubPath> subs = penPath();
    ASSERT_EQ(subs[0].nodes.size(), 2);
    EXPECT_EQ(subs[0].nodes[1].p, Point(100, 50));
    EXPECT_EQ(subs[0].nodes[1].o, Point(120, 50));
    // The outgoing handle follows the pointer to x 120, and the incoming one mirrors it through
    // the node: 2 × 100 − 120 = 80.
    EXPECT_EQ(subs[0].nodes[1].i, Point(80, 50));
    EXPECT_EQ(undoName(), "Add Point");
    // Under the drag threshold the node stays a corner.
    press(200, 50);
    dragTo(202, 50);
    release();
    subs = penPath();
    ASSERT_EQ(subs[0].nodes.size(), 3);
    EXPECT_EQ(subs[0].nodes[2], PathNode::corner({200, 50}));
}

TEST_F(PenTest, ShiftHoldsClicksAndHandlesTo45Degrees) {
    // Smart guides are off so that no snapping shifts the points whose angle and length are
    // measured.
    prepare({}, [](Drawing& d) { d.smartGuides = false; });
    click(100, 100);
    click(110, 103, shiftKey);
    const PathNode n = penPath()[0].nodes[1];
    EXPECT_NEAR(n.p.y, 100, 1e-9);
    // The offset (10, 3) points about 17° off the horizontal, so it turns to 0°. Its full length
    // is kept, not its projection: x becomes about 110.44, not 110.
    EXPECT_NEAR(n.p.x, 100 + std::hypot(10, 3), 1e-9);

    press(200, 200);
    dragTo(230, 212, shiftKey);
    release(shiftKey);
    const PathNode h = penPath()[0].nodes[2];
    const Point d = h.o - h.p;
    // Measured in eighths of a turn, so a multiple of 45° comes out as a whole number. The drag
    // (30, 12) is at about 21.8°, just under the 22.5° where it would go to the diagonal.
    const double angle = std::atan2(d.y, d.x) / (std::numbers::pi / 4);
    EXPECT_NEAR(angle, std::round(angle), 1e-9);
    EXPECT_NEAR(d.length(), std::hypot(30, 12), 1e-9);
}

TEST_F(PenTest, SecondNodeShowsTheClosingHintOnly) {
    click(0, 0);
    EXPECT_TRUE(status.isEmpty());
    click(50, 0);
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0],
              QString::fromUtf8(
                  "Click the first point to close the shape \u00b7 Return or Esc leaves it open"));
    click(50, 50);
    EXPECT_EQ(status.size(), 1);
}

TEST_F(PenTest, ClickNearTheFirstNodeClosesThePath) {
    click(10, 10);
    click(100, 10);
    click(100, 100);
    const Uuid id = *canvas->penID;
    // At this zoom 7 points from the first node is near enough to close and 9 is not. The click
    // below, at (15, 13), is about 5.8 away.
    EXPECT_TRUE(canvas->penWouldClose({17, 10}));
    EXPECT_FALSE(canvas->penWouldClose({19, 10}));
    click(15, 13);
    EXPECT_FALSE(canvas->penID);
    EXPECT_EQ(undoName(), "Close Path");
    EXPECT_EQ(canvas->tool(), Tool::select);
    EXPECT_EQ(status.last(), "Shape closed");
    EXPECT_EQ(doc->selection(), QList<Uuid>{id});
    const QList<SubPath> subs = *doc->drawing.find(id)->kind.asPath();
    EXPECT_TRUE(subs[0].closed);
    // The closing click adds no node of its own: three clicks made three nodes.
    EXPECT_EQ(subs[0].nodes.size(), 3);
}

TEST_F(PenTest, CloseRadiusIsInViewPointsAndNeedsTwoNodes) {
    canvas->setViewport(4, canvas->origin());
    click(40, 40); // world (10, 10)
    // One node: a click on it adds a second node.
    click(40, 40);
    EXPECT_EQ(penPath()[0].nodes.size(), 2);
    // Takes the doubled node away again, so the next click makes the second node at world (20,
    // 10).
    key(Qt::Key_Delete);
    click(80, 40);
    // penWouldClose takes world coordinates. At zoom 4, 1.9 world points are 7.6 view points and
    // 2.1 are 8.4, so the limit lies between those two.
    EXPECT_TRUE(canvas->penWouldClose({11.9, 10}));
    EXPECT_FALSE(canvas->penWouldClose({12.1, 10}));
}

TEST_F(PenTest, ReturnFinishesOpenOrRemovesALoneNode) {
    click(10, 10);
    key(Qt::Key_Return);
    EXPECT_FALSE(canvas->penID);
    EXPECT_TRUE(doc->drawing.items.isEmpty());
    EXPECT_TRUE(doc->selection().isEmpty());
    EXPECT_EQ(undoName(), "Delete");

    click(10, 10);
    click(60, 10);
    const Uuid id = *canvas->penID;
    key(Qt::Key_Escape);
    EXPECT_FALSE(canvas->penID);
    ASSERT_TRUE(doc->drawing.find(id));
    EXPECT_FALSE(doc->drawing.find(id)->kind.asPath()->at(0).closed);
    EXPECT_EQ(doc->selection(), QList<Uuid>{id});
    // Finishing an open path keeps the pen chosen, whereas closing one switches to the select
    // tool.
    EXPECT_EQ(canvas->tool(), Tool::pen);
}

TEST_F(PenTest, UndoRightAfterTheFirstClickRemovesThePathAndRedoBringsItBack) {
    click(10, 10);
    const Uuid id = *canvas->penID;
    ASSERT_TRUE(doc->undoManager()->undo());
    EXPECT_FALSE(canvas->penID);
    EXPECT_TRUE(doc->drawing.items.isEmpty());
    EXPECT_TRUE(doc->selection().isEmpty());
    // The first click is the only step on the undo stack, so undoing it must also clear penID and
    // the selection, which would otherwise name a missing item.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    ASSERT_TRUE(doc->undoManager()->redo());
    EXPECT_TRUE(doc->drawing.find(id));

    // With two points the undo takes the second away and the path stays.
    canvas->setTool(Tool::pen);
    click(100, 10);
    click(150, 10);
    // These clicks start a path of their own instead of extending the redone one, which is why a
    // single node is left after the undo.
    const Uuid second = *canvas->penID;
    ASSERT_TRUE(doc->undoManager()->undo());
    ASSERT_TRUE(doc->drawing.find(second));
    EXPECT_EQ(doc->drawing.find(second)->kind.asPath()->at(0).nodes.size(), 1);
}

TEST_F(PenTest, DeleteShortensThePathUntilItIsGone) {
    click(10, 10);
    click(60, 10);
    key(Qt::Key_Delete);
    EXPECT_EQ(undoName(), "Delete Point");
    EXPECT_EQ(penPath()[0].nodes.size(), 1);
    key(Qt::Key_Backspace);
    // Removing the last node removes the whole item, hence the different undo name.
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_FALSE(canvas->penID);
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

TEST_F(PenTest, SwitchingToolsFinishesThePath) {
    click(10, 10);
    click(60, 10);
    const Uuid id = *canvas->penID;
    canvas->setTool(Tool::select);
    EXPECT_FALSE(canvas->penID);
    EXPECT_TRUE(doc->drawing.find(id));
}

TEST_F(PenTest, ForgottenPathStartsANewOne) {
    click(10, 10);
    click(60, 10);
    const Uuid first = *canvas->penID;
    // The item goes through a document change, not through the pen, so the next click has to cope
    // with an id that no longer finds anything.
    doc->change("Delete", [&](Drawing& d) { d.remove(first); });
    click(100, 100);
    ASSERT_TRUE(canvas->penID);
    EXPECT_NE(*canvas->penID, first);
    EXPECT_EQ(penPath()[0].nodes.size(), 1);
}

TEST_F(PenTest, PreviewDrawsTheClosingBadgeNearTheFirstNode) {
    click(100, 100);
    click(300, 100);
    click(300, 300);
    canvas->pointerEvent(PointerEvent::hover({250, 250}));
    const QImage open = frame();
    canvas->pointerEvent(PointerEvent::hover({102, 101}));
    const QImage closing = frame();
    // The badge sits below the first node.
    int changed = 0;
    for (double x = 80; x < 120; x += 1)
        for (double y = 113; y < 125; y += 1)
            if (at(open, x, y) != at(closing, x, y)) ++changed;
    // The loops sample 40 × 12 = 480 places. Asking for over 200 changed ones rules out a thin
    // line crossing the strip.
    EXPECT_GT(changed, 200);
}

TEST_F(PenTest, DrawnAndPointEditedPathRoundTripsThroughTheFile) {
    click(100, 100);
    click(200, 100);
    press(200, 200);
    dragTo(230, 220);
    release();
    key(Qt::Key_Return);
    const Uuid id = doc->selection().value(0);
    canvas->setTool(Tool::select);
    // Enter point editing with a double-click on the path and move a node.
    click(150, 100);
    // The last argument is the click count: this press is the second of a double-click, on the
    // segment from (100, 100) to (200, 100).
    press(150, 100, {}, 2);
    release();
    ASSERT_TRUE(canvas->mode.isPoints());
    press(200, 200);
    dragTo(220, 210);
    release();
    EXPECT_EQ(undoName(), "Edit Points");
    const Item edited = *doc->drawing.find(id);
    const PathNode moved = edited.kind.asPath()->at(0).nodes[2];
    EXPECT_EQ(moved.p, Point(220, 210));
    // The node moved by (20, 10) and its handle went along, from (230, 220) to (250, 230).
    EXPECT_EQ(moved.o, Point(250, 230));

    Document copy;
    copy.read(doc->data("kestrova"), "kestrova");
    ASSERT_TRUE(copy.drawing.find(id));
    EXPECT_EQ(*copy.drawing.find(id), edited);
    // Comparing the written bytes also catches differences outside this one item.
    EXPECT_EQ(copy.data("kestrova"), doc->data("kestrova"));
}

} // namespace
} // namespace kestrova::test
