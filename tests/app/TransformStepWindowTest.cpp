// Resize, rotate and move steps of a selection of several items in a shown
// document window, driven by real mouse events: after every step the
// canvas and the inspector show what a canvas and an inspector made afresh
// for the drawing at that moment show (nothing kept from an earlier step
// or from the press), at one and two pixels per point. A selection of
// many items is drawn in bands of rows on several threads.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "pathops/Geometry.h"
#include "ui/Field.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrova;
using kestrova::test::largestDifference;
using kestrova::testing::placed;

namespace {

// A resize from the frame's bottom-right handle and a rotation from just
// outside it, each by three pointer steps.
struct Gesture {
    const char* gesture;
    QPointF grip;  // from the frame's bottom-right handle
    QPointF steps; // each step's pointer move
};
const Gesture gestures[] = {
    {"resize", {0, 0}, {-7, -5}},
    {"rotate", {10, 10}, {-3, 9}},
};

Item filled(Kind kind, double x, double y, RGBA fill) {
    Item item = placed(std::move(kind), x, y);
    item.fill = fill;
    return item;
}

class TransformStepWindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1100, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        Item stroked = placed(Kind::ellipse(60, 30), 260, 90);
        stroked.stroke = RGBA{0, 0, 0, 1};
        stroked.strokeWidth = 3;
        Item group;
        group.kind = Kind::group({filled(Kind::rect(30, 30), 120, 220, {0, 0.6, 0.2, 1}),
                                  filled(Kind::ellipse(20, 40), 170, 210, {0.9, 0.5, 0, 1})});
        doc->insert({filled(Kind::rect(80, 50), 100, 100, {0.9, 0.1, 0.1, 1}),
                     filled(Kind::ellipse(40, 70), 200, 130, {0.1, 0.2, 0.9, 1}), stroked,
                     filled(Kind::rect(50, 40, 8), 330, 180, {0.5, 0.1, 0.6, 1}), group},
                    QStringLiteral("Items"), true);
        QList<Uuid> all;
        for (const Item& item : doc->drawing.items)
            all.append(item.id);
        doc->setSelection(all);
        canvas()->setViewport(1.5, {20.25, 10.5}); // off the pixel grid, as after a fit
        settle();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    CanvasView* canvas() const { return win->canvas(); }

    // A mouse event of the left button as the canvas gets it, without
    // turning the loop.
    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(canvas(), &event);
    }
    // The centre of the topmost item in the canvas's points: a press there
    // picks up every selected item.
    QPointF topmostCentre() {
        const Point centre =
            canvas()->toView(Geometry::shared().worldBounds(doc->drawing.items.last()).center());
        return {centre.x, centre.y};
    }
    // A press on the topmost item and a first step off the pixel grid at
    // either density, sent without turning the loop: where the pointer is.
    QPointF pressTopmostAndStepOffTheGrid() {
        QPointF at = topmostCentre();
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonPress, at);
        at += QPointF(6.3, 4.1);
        send(QEvent::MouseMove, at);
        return at;
    }
    // The same, and the loop turned until the canvas is settled.
    void mouse(QEvent::Type type, QPointF at) {
        send(type, at);
        settle();
    }

    // The drawing now through a canvas of its own that is not dragging,
    // showing the same guides.
    QImage freshRender(double backing) {
        CanvasView fresh(doc);
        fresh.resize(canvas()->size());
        fresh.setViewport(canvas()->zoom(), canvas()->origin());
        fresh.guides = canvas()->guides;
        return test::wholeRedrawOf(fresh, backing);
    }
    // Redraws with the loop turned between them until the selection's
    // outlines are whole (their bitmap may wait for memory touched on
    // another thread): the last one.
    QImage turnedRedrawOf(double backing) {
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = test::redrawOf(*canvas(), backing);
                return !canvas()->outlinesPending();
            },
            10000));
        return shown;
    }
    static QStringList layoutFields(const Inspector& inspector) {
        return {inspector.xField->input()->text(), inspector.yField->input()->text(),
                inspector.wField->input()->text(), inspector.hField->input()->text()};
    }

    // Both densities drawn on every frame, as two screens would: each keeps
    // its own bitmaps from frame to frame.
    void expectFreshPictures(const char* when) {
        SCOPED_TRACE(when);
        for (const double backing : {1.0, 2.0}) {
            SCOPED_TRACE(backing);
            const QImage shown = test::wholeRedrawOf(*canvas(), backing);
            // Items drawn live over the background, not through a layer,
            // round their edges' blending differently: within 2 of 255.
            EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
        }
        CanvasView freshCanvas(doc);
        const Inspector fresh(doc, &freshCanvas);
        EXPECT_EQ(layoutFields(*win->inspector()), layoutFields(fresh));
    }
    QPointF cornerHandle() const {
        const SelFrame f = CanvasView::frame(doc->drawing.findAll(doc->selection()));
        const Point at = canvas()->toView(f.transform.map(f.handleLocal(4)));
        return {at.x, at.y};
    }
    // Presses at `at` and drags by `steps` three times, each frame checked
    // against a fresh window; the items' bounds must change. Answers where
    // the pointer is, still pressed.
    QPointF dragThreeSteps(QPointF at, QPointF steps) {
        mouse(QEvent::MouseMove, at);
        mouse(QEvent::MouseButtonPress, at);
        const Rect before = Geometry::shared().bounds(doc->drawing.items);
        for (int step = 0; step < 3; ++step) {
            at += steps;
            mouse(QEvent::MouseMove, at);
            expectFreshPictures("during the drag");
        }
        EXPECT_NE(Geometry::shared().bounds(doc->drawing.items), before);
        return at;
    }
};

TEST_F(TransformStepWindowTest, ResizeAndRotateStepsShowWhatAFreshWindowShows) {
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.gesture);
        const int painted = canvas()->liveFrameRenders();
        expectFreshPictures("before the press");
        const QPointF at = dragThreeSteps(cornerHandle() + g.grip, g.steps);
        // A frame per step and density, painted in bands.
        EXPECT_GE(canvas()->liveFrameRenders() - painted, 6);
        mouse(QEvent::MouseButtonRelease, at);
        expectFreshPictures("after the release");
    }
}

// A resize or rotation of every item: the frames make no bitmaps of items
// that stay put, as there are none; the redraw that paints a step's
// moving items leaves the outlines, which must be stroked anew, to the
// next redraw; the frame after the release takes the last step's layer
// of the items as the scene. Every frame shows what a fresh window shows,
// at one and two pixels per point.
TEST_F(TransformStepWindowTest, AStepOfEverythingStrokesItsOutlinesNextAndItsReleaseKeepsItsLayer) {
    for (const double backing : {1.0, 2.0}) {
        for (const auto& g : gestures) {
            SCOPED_TRACE(::testing::Message() << g.gesture << " at " << backing);
            QPointF at = dragThreeSteps(cornerHandle() + g.grip, g.steps);
            // No item stays put: the frames have no bitmaps of them.
            const std::optional<DragLayers>& layers = canvas()->renderCache().dragLayers;
            ASSERT_TRUE(layers.has_value());
            EXPECT_TRUE(layers->below.isNull());
            EXPECT_TRUE(layers->above.isNull());
            // A step whose frame nothing has drawn yet.
            at += g.steps;
            QMouseEvent step(QEvent::MouseMove, at, canvas()->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas(), &step);
            const int painted = canvas()->liveFrameRenders();
            const int stroked = canvas()->overlayRenders().selection;
            QImage shown = test::redrawOf(*canvas(), backing);
            EXPECT_EQ(canvas()->liveFrameRenders(), painted + 1);
            EXPECT_EQ(canvas()->overlayRenders().selection, stroked);
            EXPECT_TRUE(canvas()->outlinesPending());
            shown = test::redrawOf(*canvas(), backing);
            EXPECT_EQ(canvas()->liveFrameRenders(), painted + 1);
            EXPECT_EQ(canvas()->overlayRenders().selection, stroked + 1);
            if (canvas()->outlinesPending()) shown = test::wholeRedrawOf(*canvas(), backing);
            EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);

            // The release, drawn at this density only.
            const int kept = canvas()->liveScenes();
            QMouseEvent release(QEvent::MouseButtonRelease, at, canvas()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(canvas(), &release);
            const int rendered = canvas()->renderCount();
            shown = test::wholeRedrawOf(*canvas(), backing);
            EXPECT_EQ(canvas()->liveScenes(), kept + 1);
            EXPECT_EQ(canvas()->renderCount(), rendered);
            EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
            settle();
            expectFreshPictures("after the release");
        }
    }
}

// Two hundred items, stroked and filled, most crossing the edges of the
// bands the frames are painted in.
QList<Item> manyItems() {
    QList<Item> many;
    for (int i = 0; i < 200; ++i) {
        const double x = 60 + (i % 20) * 27.3, y = 60 + (i / 20) * 31.7;
        Item item = filled(i % 3 ? Kind::ellipse(22, 26) : Kind::rect(24, 27, 4), x, y,
                           {0.1 + 0.004 * i, 0.5, 0.9 - 0.004 * i, 1});
        if (i % 4 == 0) {
            item.stroke = RGBA{0, 0, 0, 1};
            item.strokeWidth = i % 8 ? 2.5 : 0.5;
        }
        many.append(item);
    }
    return many;
}

// The many items under a bar that stays put.
TEST_F(TransformStepWindowTest, StepsOfManyItemsShowWhatAFreshWindowShows) {
    doc->insert(manyItems(), QStringLiteral("Many"), true);
    QList<Uuid> selected;
    for (const Item& item : doc->drawing.items)
        selected.append(item.id);
    doc->insert({filled(Kind::rect(500, 12), 70, 150, {0.2, 0.2, 0.2, 0.7})}, QStringLiteral("Bar"),
                true);
    doc->setSelection(selected);
    settle();

    const struct {
        const char* gesture;
        QPointF grip;  // from the frame's bottom-right handle; none: on an item
        QPointF steps; // each step's pointer move
    } gestures[] = {
        {"resize", {0, 0}, {-7, -5}},
        {"rotate", {10, 10}, {-3, 9}},
        {"move", {}, {6, 4}},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.gesture);
        expectFreshPictures("before the press");
        const int painted = canvas()->liveFrameRenders();
        const int moved = canvas()->movingRenderCount();
        const Item& first = doc->drawing.items[0];
        const Point centre = canvas()->toView(Geometry::shared().worldBounds(first).center());
        const QPointF at = dragThreeSteps(
            g.grip.isNull() ? QPointF(centre.x, centre.y) : cornerHandle() + g.grip, g.steps);
        if (g.grip.isNull())
            EXPECT_GT(canvas()->movingRenderCount(), moved);
        else
            EXPECT_GE(canvas()->liveFrameRenders() - painted, 6);
        mouse(QEvent::MouseButtonRelease, at);
        expectFreshPictures("after the release");
    }
}

// A move of a selection with a locked item, which stays put: the fields
// show the bounds of all the selected items, the moved and the locked.
TEST_F(TransformStepWindowTest, TheFieldsDuringAMoveHoldALockedItemThatStaysPut) {
    const QList<Uuid> all = doc->selection();
    // The leftmost item.
    const Uuid locked = doc->drawing.items[0].id;
    doc->change(QStringLiteral("Lock"), [&](Drawing& drawing) {
        drawing.update(locked, [](Item& item) { item.locked = true; });
    });
    doc->setSelection(all);
    settle();
    ASSERT_EQ(doc->selection().size(), all.size());
    const Point centre =
        canvas()->toView(Geometry::shared().worldBounds(doc->drawing.items[1]).center());
    const QPointF at = dragThreeSteps(QPointF(centre.x, centre.y), {6, 4});
    EXPECT_EQ(doc->drawing.find(locked)->transform, AffineTransform::translation(100, 100));
    mouse(QEvent::MouseButtonRelease, at);
    expectFreshPictures("after the release");
}

// Leaves the memory kept for bitmaps of about `pixels` magenta: a bitmap
// made in it that is not painted all over shows it.
void soilKeptMemory(QSize pixels) {
    std::vector<QImage> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(reusedImage(pixels));
        images.back().fill(Qt::magenta);
    }
}

// A move of every one of many items, drawn at one density at a time: the
// redraw of the first step paints the items into their bitmap and leaves
// their outlines to the next redraw; the redraw after the release draws
// the scene at once in bands, or in pieces at the window's density. Each
// shows what a fresh window shows.
TEST_F(TransformStepWindowTest, TheFirstStepAndTheReleaseOfAMoveOfManyItemsShowAFreshRender) {
    doc->insert(manyItems(), QStringLiteral("Many"), true);
    settle();
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(backing);
        // On the topmost of the many items, all of them selected, pressed
        // at once, before the loop made the items' bitmap ahead.
        const QPointF at = pressTopmostAndStepOffTheGrid();
        ASSERT_EQ(doc->selection().size(), 200);
        // The moving items' bitmap: their bounds and the smoothing of edges.
        const QRectF items =
            Geometry::shared().bounds(doc->drawing.items).toQRectF().adjusted(-3, -3, 3, 3);
        const double s = canvas()->zoom() * backing;
        soilKeptMemory(QSize(int(items.width() * s) + 4, int(items.height() * s) + 4));
        const int moved = canvas()->movingRenderCount();
        QImage shown = test::redrawOf(*canvas(), backing);
        EXPECT_EQ(canvas()->movingRenderCount(), moved + 1);
        EXPECT_TRUE(canvas()->outlinesPending());
        shown = test::wholeRedrawOf(*canvas(), backing);
        EXPECT_EQ(canvas()->movingRenderCount(), moved + 2);
        EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);

        send(QEvent::MouseButtonRelease, at);
        soilKeptMemory(canvas()->size() * backing);
        const int banded = canvas()->bandedScenes();
        const int released = canvas()->releasedScenes();
        if (backing == canvas()->devicePixelRatioF()) {
            // At the window's density the drag's last frame shows while the
            // scene comes in pieces.
            test::redrawOf(*canvas(), backing);
            EXPECT_TRUE(canvas()->releasePending());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->releasePending(); }, 10000));
            EXPECT_EQ(canvas()->releasedScenes(), released + 1);
            shown = turnedRedrawOf(backing);
        } else {
            shown = test::wholeRedrawOf(*canvas(), backing);
            EXPECT_EQ(canvas()->bandedScenes(), banded + 1);
        }
        EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
        settle();
    }
}

// A move of many items pressed right after they were selected, when the
// selection's own outlines were not started yet: its frames show the
// outlines of the moving items' bitmap, all of them, and nothing waits for
// the selection's until the release, after which they come whole.
TEST_F(TransformStepWindowTest, AMovePressedBeforeTheOutlinesWereStartedShowsThemAll) {
    doc->insert(manyItems(), QStringLiteral("Many"), true);
    const double backing = canvas()->devicePixelRatioF();
    // The redraw that shows the new selection leaves its outlines to the
    // next one, which the press comes before.
    test::redrawOf(*canvas(), backing);
    ASSERT_TRUE(canvas()->outlinesPending());
    // Off the pixel grid: the items' bitmap is painted for this step.
    const QPointF at = pressTopmostAndStepOffTheGrid();
    ASSERT_EQ(doc->selection().size(), 200);
    const QImage shown = test::wholeRedrawOf(*canvas(), backing);
    EXPECT_FALSE(canvas()->outlinesPending());
    EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
    send(QEvent::MouseButtonRelease, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->releasePending(); }, 10000));
    EXPECT_LE(largestDifference(turnedRedrawOf(backing), freshRender(backing)), 2);
}

// A move of many items by whole pixels, drawn at one density at a time:
// the outlines shown before the press stay through the drag and, after
// the release, move with the items instead of being stroked anew, and the
// redraw after the release shows what a fresh window shows.
TEST_F(TransformStepWindowTest, TheReleaseOfAMoveByWholePixelsMovesTheOutlinesShownBeforeIt) {
    doc->insert(manyItems(), QStringLiteral("Many"), true);
    settle();
    // Shift holds the moves to the pointer's line, which no guide snaps.
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(backing);
        // The outlines whole at this density before the press.
        test::wholeRedrawOf(*canvas(), backing);
        QPointF at = topmostCentre();
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonPress, at);
        ASSERT_EQ(doc->selection().size(), 200);
        const QList<Item> pressed = doc->drawing.items;
        for (int step = 0; step < 3; ++step) {
            // Whole pixels at either density: 4 world points at zoom 1.5.
            at += QPointF(6, 0);
            send(QEvent::MouseMove, at, Qt::ShiftModifier);
            test::wholeRedrawOf(*canvas(), backing);
        }
        // Moved as the pointer was.
        const Rect from = Geometry::shared().bounds(pressed);
        const Rect to = Geometry::shared().bounds(doc->drawing.items);
        EXPECT_NEAR(to.minX() - from.minX(), 12, 1e-9);
        EXPECT_NEAR(to.minY() - from.minY(), 0, 1e-9);

        const int stroked = canvas()->overlayRenders().selection;
        send(QEvent::MouseButtonRelease, at, Qt::ShiftModifier);
        const QImage shown = test::redrawOf(*canvas(), backing);
        EXPECT_FALSE(canvas()->outlinesPending());
        EXPECT_EQ(canvas()->overlayRenders().selection, stroked);
        EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
        settle();
        expectFreshPictures("after the release");
    }
}

// A move of many items after the hand rested on them: the loop paints the
// moving items' bitmap ahead, in bands of rows over several turns, and the
// steps, the first one too, only place it. Each frame, by whole pixels,
// and the one after the release show what a fresh window shows, and the
// panels the moved items.
TEST_F(TransformStepWindowTest, AMoveAfterARestDrawsTheItemsFromTheirBitmapMadeAhead) {
    doc->insert(manyItems(), QStringLiteral("Many"), true);
    settle();
    const double backing = canvas()->devicePixelRatioF();
    canvas()->movingAheadMs = 0; // a band per turn: made over many turns
    QPointF at = topmostCentre();
    const int ahead = canvas()->movingAheadCount();
    send(QEvent::MouseMove, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->dragBitmapsPending(); }, 10000));
    EXPECT_EQ(canvas()->movingAheadCount(), ahead + 1);
    const int made = canvas()->movingRenderCount();
    send(QEvent::MouseButtonPress, at);
    ASSERT_EQ(doc->selection().size(), 200);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Whole pixels: 4 world points at zoom 1.5; Shift holds the move
        // to the pointer's line, which no guide snaps.
        at += QPointF(6, 0);
        send(QEvent::MouseMove, at, Qt::ShiftModifier);
        const QImage shown = test::redrawOf(*canvas(), backing);
        EXPECT_EQ(canvas()->movingRenderCount(), made);
        EXPECT_FALSE(canvas()->outlinesPending());
        EXPECT_LE(largestDifference(shown, freshRender(backing)), 2);
    }
    send(QEvent::MouseButtonRelease, at, Qt::ShiftModifier);
    EXPECT_LE(largestDifference(test::wholeRedrawOf(*canvas(), backing), freshRender(backing)), 2);
    settle();
    expectFreshPictures("after the release");
}

// The release of a move of many items drawn from bitmaps, at the window's
// density: until the exact scene, painted a piece per turn, is whole, every
// frame is the drag's last one, which shows the items where the model has
// them; then what a fresh window shows, the panels the moved items. An
// edit while the pieces are painted shows at once.
TEST_F(TransformStepWindowTest, TheReleaseOfAMoveShowsItsLastFrameUntilTheSceneIsWhole) {
    QList<Item> many = manyItems();
    // An item under the moving ones: the composed picture is made at the
    // swap rather than with the rows.
    many.prepend(filled(Kind::rect(400, 300), 40, 40, {0.95, 0.9, 0.6, 1}));
    const struct {
        const char* name;
        bool below;   // the item under them stays in the drawing
        QPointF step; // each step's pointer move
        bool edit;    // an item recoloured while the pieces are painted
    } cases[] = {
        {"by whole pixels", false, {6, 0}, false},
        {"by part of a pixel", false, {6.3, 4.1}, false},
        {"over an item that stays", true, {6, 0}, false},
        {"edited meanwhile", false, {6, 0}, true},
    };
    const double backing = canvas()->devicePixelRatioF();
    canvas()->releasePieceMs = 0; // an item or a round of bands per piece
    const auto clear = [&] {
        doc->change(QStringLiteral("Clear"), [](Drawing& d) { d.items.clear(); });
        settle();
    };
    clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->insert(c.below ? many : many.mid(1), QStringLiteral("Many"), true);
        QList<Uuid> moved;
        for (const Item& item : doc->drawing.items)
            if (!c.below || item.id != many[0].id) moved.append(item.id);
        doc->setSelection(moved);
        // The outlines whole and the drag bitmaps made, as after a rest.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !canvas()->outlinesPending() && !canvas()->dragBitmapsPending(); },
            10000));
        // On another item than the last press: no double click.
        const Uuid grip = moved[moved.size() - 1 - 21 * (&c - cases)];
        const Point centre =
            canvas()->toView(Geometry::shared().worldBounds(*doc->drawing.find(grip)).center());
        QPointF at(centre.x, centre.y);
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonPress, at);
        QImage last;
        for (int step = 0; step < 3; ++step) {
            // Shift holds the move to the pointer's line, which no guide
            // snaps.
            at += c.step;
            send(QEvent::MouseMove, at, Qt::ShiftModifier);
            last = test::wholeRedrawOf(*canvas(), backing);
        }
        const QList<Item> dragged = doc->drawing.items;
        const int released = canvas()->releasedScenes();
        send(QEvent::MouseButtonRelease, at, Qt::ShiftModifier);
        EXPECT_EQ(doc->drawing.items, dragged); // the release adds no move
        EXPECT_EQ(test::redrawOf(*canvas(), backing), last);
        EXPECT_TRUE(canvas()->releasePending());
        if (c.edit) {
            QApplication::processEvents();
            doc->change(QStringLiteral("Colour"), [&](Drawing& d) {
                d.update(moved.last(), [](Item& i) { i.fill = RGBA{1, 1, 0, 1}; });
            });
            EXPECT_LE(largestDifference(turnedRedrawOf(backing), freshRender(backing)), 2);
            EXPECT_FALSE(canvas()->releasePending());
        } else {
            const int pieces = canvas()->releasePieces();
            for (int turn = 0; canvas()->releasePending() && turn < 100000; ++turn) {
                QApplication::processEvents();
                const QImage shown = test::redrawOf(*canvas(), backing);
                if (canvas()->releasePending()) {
                    ASSERT_EQ(shown, last) << "turn " << turn;
                }
            }
            EXPECT_GT(canvas()->releasePieces() - pieces, 3);
            EXPECT_EQ(canvas()->releasedScenes(), released + 1);
            EXPECT_LE(largestDifference(turnedRedrawOf(backing), freshRender(backing)), 2);
        }
        settle();
        expectFreshPictures("after the release");
        clear(); // the next case on a drawing of its own
    }
}

} // namespace
