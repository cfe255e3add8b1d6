// Point editing through pointer and key input: entering (with conversion
// to a world path), grabbing handles, nodes and segments in that order,
// inserting, smoothing, moving with snapping, the node marquee, deleting and
// leaving.

#include "PointerSupport.h"

#include "document/Document.h"
#include "model/PathGeometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace kestrova::test {
namespace {

// Drives the canvas with simulated presses, drags, keys and edit commands, then reads the outcome
// back from the document and from the canvas's set of selected nodes. Most tests begin with
// edit(), which stores one path item as a closed undo step and double-clicks it, so the undo count
// stands at 1 when the path needs no conversion. release() closes the undo group of a gesture,
// which is why undoName() can be read right after it, while tests that delete by key close the
// group themselves. Nodes are named by sub-path index, then node index.
SubPath poly(QList<Point> points, bool closed) {
    SubPath sub;
    for (const Point p : points)
        sub.nodes.append(PathNode::corner(p));
    sub.closed = closed;
    return sub;
}

class PointEditTest : public PointerTest {
protected:
    // The base set-up runs first because the callback is placed on the canvas it provides.
    // Messages collect in `status`, so a test can look at the last one.
    void SetUp() override {
        PointerTest::SetUp();
        canvas->onStatus = [this](const QString& text) { status.append(text); };
    }
    // A filled path item, added and entered by a double-click at `at`.
    Uuid edit(QList<SubPath> subs, Point at, std::function<void(Drawing&)> settings = {}) {
        Item item = shape(Kind::path(std::move(subs)), {}, red);
        item.stroke = black;
        prepare({item}, std::move(settings));
        doubleClick(at.x, at.y);
        return item.id;
    }
    // Sends a whole click before the press with count 2, so the canvas sees the item selected
    // first and entered second. Tests already in point mode often send the count 2 press alone.
    void doubleClick(double x, double y, Modifiers m = {}) {
        click(x, y, m);
        press(x, y, m, 2);
        release(m);
    }
    // Reads the present state and returns a copy, so fetch it again after each gesture. An item
    // that is gone or is no path gives an empty list.
    QList<SubPath> subs(const Uuid& id) const {
        const std::optional<Item> item = doc->drawing.find(id);
        return item && item->kind.asPath() ? *item->kind.asPath() : QList<SubPath>{};
    }
    // Builds a set, so the order of the refs is irrelevant. The call's parentheses also keep the
    // commas inside the braces from splitting the arguments of the EXPECT macros.
    QSet<NodeRef> nodes(std::initializer_list<NodeRef> refs) { return QSet<NodeRef>(refs); }
    QStringList status;
};

// Node 0 is the top left corner and the order runs over top right and bottom right to bottom left.
// The closing segment, from node 3 back to node 0, is therefore the left side at x = 100.
const QList<Point> square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};

TEST_F(PointEditTest, RotatedRectangleBecomesAWorldPath) {
    const AffineTransform t =
        AffineTransform::rotation(std::numbers::pi / 6) * AffineTransform::translation(200, 150);
    prepare({shape(Kind::rect(100, 50), t, red)});
    // The rectangle's own centre, (50, 25), sent through its transform, so the double-click lands
    // inside the rotated shape.
    const Point centre = t.map({50, 25});
    const Uuid id = doc->drawing.items[0].id;
    doubleClick(centre.x, centre.y);
    ASSERT_TRUE(canvas->mode.isPoints());
    // Turning a rectangle into a path changes the item, so entering leaves an undo step of its own
    // here, unlike entering an item that is a path already.
    EXPECT_EQ(undoName(), "Edit Points");
    const Item item = *doc->drawing.find(id);
    // The rotation and offset have moved into the nodes. Keeping the transform as well would apply
    // them twice, so it must be the identity, and the nodes must match the mapped corners.
    EXPECT_TRUE(item.transform.isIdentity());
    const QList<SubPath> s = subs(id);
    ASSERT_EQ(s.size(), 1);
    ASSERT_EQ(s[0].nodes.size(), 4);
    const Point corners[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[0].nodes[k].p.x, t.map(corners[k]).x, 1e-9);
        EXPECT_NEAR(s[0].nodes[k].p.y, t.map(corners[k]).y, 1e-9);
    }
    EXPECT_EQ(item.fill, red);
    EXPECT_EQ(status.last(),
              "Editing points: drag points or handles, double-click a point for "
              "smooth/corner, double-click a line to add a point. Return when done.");
}

TEST_F(PointEditTest, PlainPathIsEnteredWithoutAnUndoStep) {
    const Uuid id = edit({poly(square, true)}, {150, 150});
    EXPECT_EQ(canvas->mode, CanvasMode::points(id));
    EXPECT_EQ(undoCount(), 1); // only the "Add" of the set-up
    EXPECT_EQ(doc->selection(), QList<Uuid>{id});
    EXPECT_TRUE(canvas->keyEvent(KeyEvent::press(Qt::Key_Return)));
    EXPECT_TRUE(canvas->mode.isNormal());
}

TEST_F(PointEditTest, VisibleHandleWinsOverANodeAndNodeReachIsSixPoints) {
    SubPath sub = poly({{100, 100}, {200, 100}, {300, 100}}, false);
    // The handle sits 9.5 from its node, which leaves a spot between them that is within six
    // points of both.
    sub.nodes[1].o = {200, 109.5};
    const Uuid id = edit({sub}, {150, 100});
    click(200, 100); // select node 1: its handles show
    ASSERT_EQ(canvas->selectedNodes, nodes({{0, 1}}));
    press(200, 105.5); // 5.5 from the node, 4 from its out-handle
    dragTo(200, 120);
    dragTo(200, 130);
    release();
    PathNode n = subs(id)[0].nodes[1];
    EXPECT_EQ(n.p, Point(200, 100));
    // The handle ends at the pointer itself. Carrying the grab distance along would have given
    // 109.5 + 24.5 = 134 instead of 130.
    EXPECT_EQ(n.o, Point(200, 130));
    EXPECT_EQ(undoName(), "Edit Points");
    // No handle near node 2: 5.5 points away grabs the node.
    click(305.5, 100);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 2}}));
}

TEST_F(PointEditTest, ShiftTogglesAndSelectedNodesMoveTogether) {
    const Uuid id = edit({poly(square, true)}, {150, 150});
    click(100, 100);
    click(200, 100, shiftKey);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 0}, {0, 1}}));
    click(200, 100, shiftKey);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 0}}));
    click(200, 100, shiftKey);
    press(100, 100); // already selected: the selection stays
    dragTo(107, 103);
    dragTo(110, 105);
    release();
    const QList<SubPath> s = subs(id);
    // The press at (100, 100) and the last drag at (110, 105) give an offset of (10, 5) for both
    // selected nodes, so (200, 100) becomes (210, 105). Node 2 is not selected and stays.
    EXPECT_EQ(s[0].nodes[0], PathNode::corner({110, 105}));
    EXPECT_EQ(s[0].nodes[1], PathNode::corner({210, 105}));
    EXPECT_EQ(s[0].nodes[2], PathNode::corner({200, 200}));
    EXPECT_EQ(undoName(), "Edit Points");
}

TEST_F(PointEditTest, SegmentClickSelectsItsEndNodes) {
    edit({poly(square, true)}, {150, 150});
    click(150, 101);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 0}, {0, 1}}));
    click(100, 150); // the closing segment
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 3}, {0, 0}}));
    // The right side joins nodes 1 and 2. With Shift they are added to the pair from the closing
    // segment, which completes the square.
    click(200, 150, shiftKey);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 3}, {0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(PointEditTest, DoubleClickOrOptionClickOnASegmentInsertsANode) {
    const Uuid id = edit({poly(square, true)}, {150, 150});
    press(150, 100, {}, 2);
    release();
    EXPECT_EQ(undoName(), "Add Point");
    QList<SubPath> s = subs(id);
    ASSERT_EQ(s[0].nodes.size(), 5);
    EXPECT_EQ(s[0].nodes[1], PathNode::corner({150, 100}));
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 1}}));
    // The first insertion moved the later nodes up by one, so the right side now runs from node 2
    // to node 3 and the new node takes index 3.
    click(200, 125, optionKey);
    s = subs(id);
    ASSERT_EQ(s[0].nodes.size(), 6);
    EXPECT_NEAR((s[0].nodes[3].p - Point(200, 125)).length(), 0, 1e-6);
    // A node put into a straight segment has its handle on the point itself, so the segment stays
    // straight.
    EXPECT_EQ(s[0].nodes[3].i, s[0].nodes[3].p);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 3}}));
}

TEST_F(PointEditTest, DoubleClickOnANodeTogglesSmoothAndCorner) {
    // Neighbours 30 and 90 points away: handles a third of 30 along the chord.
    const Uuid id = edit({poly({{70, 100}, {100, 100}, {100, 190}}, false)}, {85, 100});
    press(100, 100, {}, 2);
    release();
    EXPECT_EQ(undoName(), "Smooth Point");
    PathNode n = subs(id)[0].nodes[1];
    // The chord from neighbour to neighbour is (30, 90), about 94.87 long. Both handles use the
    // shorter distance, 30 / 3 = 10, so `o` lands near (103.16, 109.49) and `i` near (96.84,
    // 90.51).
    const Point dir = Point(30, 90) * (1 / std::hypot(30, 90));
    EXPECT_NEAR((n.o - (Point(100, 100) + dir * 10)).length(), 0, 1e-9);
    EXPECT_NEAR((n.i - (Point(100, 100) - dir * 10)).length(), 0, 1e-9);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 1}}));
    press(100, 100, {}, 2);
    release();
    EXPECT_EQ(undoName(), "Corner Point");
    EXPECT_EQ(subs(id)[0].nodes[1], PathNode::corner({100, 100}));
    // The end node of an open path turns towards its only neighbour.
    press(70, 100, {}, 2);
    release();
    n = subs(id)[0].nodes[0];
    // The neighbour is 30 away, so the handle is 10 long and points at it. The other handle
    // mirrors it to (60, 100), although no node lies on that side.
    EXPECT_EQ(n.o, Point(80, 100));
    EXPECT_EQ(n.i, Point(60, 100));
}

TEST_F(PointEditTest, DraggingASmoothHandleTurnsTheOtherUnlessOption) {
    SubPath sub = poly({{100, 100}, {200, 100}, {300, 100}}, false);
    // The handles are 20 and 40 long on one line through the node. The different lengths show
    // whether turning one keeps the other's length.
    sub.nodes[1].i = {180, 100};
    sub.nodes[1].o = {240, 100};
    const Uuid id = edit({sub}, {150, 100}, [](Drawing& d) { d.smartGuides = false; });
    click(200, 100);
    press(240, 100);
    dragTo(200, 140);
    dragTo(200, 160);
    release();
    PathNode n = subs(id)[0].nodes[1];
    EXPECT_EQ(n.o, Point(200, 160));
    EXPECT_NEAR((n.i - Point(200, 80)).length(), 0, 1e-9); // length 20 kept, opposite
    press(200, 160);
    dragTo(230, 160, optionKey);
    dragTo(260, 160, optionKey);
    release(optionKey);
    n = subs(id)[0].nodes[1];
    // Option moves the dragged handle alone: `i` stays at (200, 80), so the two no longer lie on
    // one line.
    EXPECT_EQ(n.o, Point(260, 160));
    EXPECT_NEAR((n.i - Point(200, 80)).length(), 0, 1e-9);
}

TEST_F(PointEditTest, OneDraggedNodeSnapsToTheGridSeveralDoNot) {
    const Uuid id = edit({poly(square, true)}, {150, 150}, [](Drawing& d) {
        d.smartGuides = false;
        d.snapToGrid = true;
        d.gridSize = 10;
    });
    press(100, 100);
    dragTo(110, 102);
    dragTo(113, 104);
    release();
    // The pointer ends at (113, 104), and the grid of 10 pulls the node to (110, 100).
    EXPECT_EQ(subs(id)[0].nodes[0].p, Point(110, 100));
    click(200, 100, shiftKey);
    press(200, 100);
    dragTo(210, 102);
    dragTo(213, 104);
    release();
    // Node 0 was still selected, so Shift made it two. Both move by the raw (13, 4): 110 + 13 =
    // 123 and 200 + 13 = 213, off the grid.
    EXPECT_EQ(subs(id)[0].nodes[0].p, Point(123, 104));
    EXPECT_EQ(subs(id)[0].nodes[1].p, Point(213, 104));
}

TEST_F(PointEditTest, NodeMarqueeAddsWithShiftAndStartsAfreshWithout) {
    edit({poly(square, true)}, {150, 150});
    press(90, 90);
    dragTo(150, 150);
    dragTo(210, 150);
    release();
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 0}, {0, 1}}));
    // Choosing nodes changes no item, so the count stays at that of the set-up.
    EXPECT_EQ(undoCount(), 1);
    press(90, 190, shiftKey);
    dragTo(150, 210, shiftKey);
    dragTo(120, 210, shiftKey);
    release(shiftKey);
    EXPECT_EQ(canvas->selectedNodes, nodes({{0, 0}, {0, 1}, {0, 3}}));
    // This press is on the fill, 50 points from every side. It starts a marquee instead of moving
    // the item, and the marquee up to (190, 190) holds no node.
    press(150, 150);
    dragTo(190, 190);
    release();
    EXPECT_TRUE(canvas->selectedNodes.isEmpty());
}

TEST_F(PointEditTest, DeletingNodesDropsShortSubPathsThenTheItem) {
    const Uuid id =
        edit({poly(square, true), poly({{300, 100}, {400, 100}, {400, 200}}, false)}, {150, 150});
    click(300, 100);
    click(400, 100, shiftKey);
    canvas->keyEvent(KeyEvent::press(Qt::Key_Delete));
    doc->undoManager()->closeGroup();
    EXPECT_EQ(undoName(), "Delete Points");
    // One of three nodes would remain, too few for a sub-path, so the whole sub-path goes.
    ASSERT_EQ(subs(id).size(), 1);
    EXPECT_EQ(subs(id)[0], poly(square, true));
    // The refs named sub-path 1, which no longer exists, so they must not outlive the deletion.
    EXPECT_TRUE(canvas->selectedNodes.isEmpty());
    press(90, 90);
    dragTo(210, 210);
    release();
    canvas->keyEvent(KeyEvent::press(Qt::Key_Backspace));
    doc->undoManager()->closeGroup();
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_FALSE(doc->drawing.find(id));
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_TRUE(doc->selection().isEmpty());
}

TEST_F(PointEditTest, DoubleClickOnEmptyCanvasOrClickOnAnotherItemLeaves) {
    Item other = rect(400, 400, 50, 50, blue);
    add({other});
    edit({poly(square, true)}, {150, 150});
    ASSERT_TRUE(canvas->mode.isPoints());
    press(600, 50, {}, 2);
    release();
    EXPECT_TRUE(canvas->mode.isNormal());
    doubleClick(150, 150);
    ASSERT_TRUE(canvas->mode.isPoints());
    click(425, 425);
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_EQ(doc->selection(), QList<Uuid>{other.id});
}

TEST_F(PointEditTest, GoneItemEndsTheModeAtTheNextPress) {
    const Uuid id = edit({poly(square, true)}, {150, 150});
    // Removes the item straight from the drawing, not through the canvas, so the click meets a
    // mode whose id finds nothing.
    doc->change("Delete", [&](Drawing& d) { d.remove(id); });
    click(150, 150);
    EXPECT_TRUE(canvas->mode.isNormal());
}


TEST_F(PointEditTest, SelectAllAndDeleteCommandsActOnNodes) {
    const Uuid id = edit({poly(square, true), poly({{300, 300}, {350, 300}}, false)}, {150, 100});
    ASSERT_TRUE(canvas->mode.isPoints());
    EXPECT_EQ(canvas->validateEdit("selectAll:"), true);
    ASSERT_TRUE(canvas->performEdit("selectAll:"));
    // Four nodes of the square and two of the line, so the command reaches every sub-path, not
    // just the one that was double-clicked.
    EXPECT_EQ(canvas->selectedNodes.size(), 6);
    EXPECT_EQ(doc->selection(), QList<Uuid>{id}); // the item itself stays selected

    // Delete removes the selected nodes, one sub-path at a time, never the
    // item while nodes remain elsewhere.
    canvas->selectedNodes = nodes({{1, 0}});
    ASSERT_TRUE(canvas->performEdit("delete:"));
    ASSERT_EQ(subs(id).size(), 1);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Delete Points");
}

} // namespace
} // namespace kestrova::test
