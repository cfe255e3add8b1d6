// Resize and rotation of many items in a shown document window, driven by
// real mouse events, with the frames painted on other threads: every frame
// the window shows is a whole step (its items, outlines and selection frame
// as a fresh window shows that step), a step that comes while a frame is
// painted shows the frame before it until the new one is whole, and after
// the release the drawing as it is shows, as the panels do, once its frame
// is painted (the window waits for none).

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "pathops/Geometry.h"
#include "ui/Field.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"
#include "text/FontStoreSupport.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrova;
using kestrova::test::largestDifference;
using kestrova::testing::placed;

namespace {

struct Gesture {
    const char* gesture;
    QPointF grip;  // from the frame's bottom-right handle
    QPointF steps; // each step's pointer move
};
const Gesture gestures[] = {
    {"resize", {0, 0}, {-7, -5}},
    {"rotate", {10, 10}, {-3, 9}},
};

// Two hundred items, stroked and filled, many crossing the bands the
// frames are painted in.
QList<Item> manyItems() {
    QList<Item> many;
    for (int i = 0; i < 200; ++i) {
        Item item = placed(i % 3 ? Kind::ellipse(22, 26) : Kind::rect(24, 27, 4),
                           60 + (i % 20) * 27.3, 60 + (i / 20) * 31.7);
        item.fill = RGBA{0.1 + 0.004 * i, 0.5, 0.9 - 0.004 * i, 1};
        if (i % 4 == 0) {
            item.stroke = RGBA{0, 0, 0, 1};
            item.strokeWidth = i % 8 ? 2.5 : 0.5;
        }
        many.append(item);
    }
    return many;
}

class OffThreadFrameWindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1100, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        // An artboard whose name lies over some of the items: the name is
        // laid over them and under their outlines.
        doc->addBoard(Rect{200, 230, 250, 120});
        doc->insert(manyItems(), QStringLiteral("Many"), true);
        canvas()->setViewport(1.5, {20.25, 10.5}); // off the pixel grid, as after a fit
        settle();
    }
    void TearDown() override {
        if (win) canvas()->liveFrameGate.reset();
        UntitledWindowFixture::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    CanvasView* canvas() const { return win->canvas(); }

    // Selects the many items, and with `bar` puts a bar that stays put over
    // them.
    void selectMany(bool bar) {
        QList<Uuid> many;
        for (const Item& item : doc->drawing.items)
            many.append(item.id);
        if (bar) {
            Item over = placed(Kind::rect(500, 12), 70, 150);
            over.fill = RGBA{0.2, 0.2, 0.2, 0.7};
            doc->insert({over}, QStringLiteral("Bar"), true);
        }
        doc->setSelection(many);
        settle();
    }

    // A mouse event of the left button as the canvas gets it, without
    // turning the loop.
    void send(QEvent::Type type, QPointF at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &event);
    }

    // The drawing now through a canvas of its own that is not dragging,
    // showing the same guides (or none).
    QImage freshRender(double backing, bool guided = true) {
        CanvasView fresh(doc);
        fresh.resize(canvas()->size());
        fresh.setViewport(canvas()->zoom(), canvas()->origin());
        if (guided) fresh.guides = canvas()->guides;
        return test::wholeRedrawOf(fresh, backing);
    }
    // A press where the gesture grips the selection's frame, sent without
    // turning the loop: where the pointer is.
    QPointF pressGrip(const Gesture& g) {
        const QPointF at = cornerHandle() + g.grip;
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonPress, at);
        return at;
    }
    QPointF cornerHandle() const {
        const SelFrame f = CanvasView::frame(doc->drawing.findAll(doc->selection()));
        const Point at = canvas()->toView(f.transform.map(f.handleLocal(4)));
        return {at.x, at.y};
    }
    // Until no frame is painted on other threads, and its frame taken.
    void framesDone() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->liveFramePending(); }, 20000));
        settle();
    }
    // The window's picture once the frame of the step there is is whole:
    // a redraw shown after the frames being painted are done starts the
    // newest step's when it is not the one shown.
    QImage currentFrame(double backing) {
        QImage shown;
        for (int i = 0; i < 2; ++i) {
            framesDone();
            shown = test::shownRedrawOf(*canvas(), backing);
        }
        return shown;
    }
    // The window's picture after the release, once the frame of the drawing
    // as it is now is painted and taken as the scene, with the outlines
    // whole.
    QImage releasedFrame(double backing) {
        QImage shown = test::shownRedrawOf(*canvas(), backing);
        framesDone();
        shown = test::shownRedrawOf(*canvas(), backing);
        for (int i = 0; i < 100000 && canvas()->outlinesPending(); ++i)
            shown = test::shownRedrawOf(*canvas(), backing);
        return shown;
    }
    static QStringList layoutFields(const Inspector& inspector) {
        return {inspector.xField->input()->text(), inspector.yField->input()->text(),
                inspector.wField->input()->text(), inspector.hField->input()->text()};
    }
    void expectFreshPanels() {
        settle();
        CanvasView freshCanvas(doc);
        const Inspector fresh(doc, &freshCanvas);
        EXPECT_EQ(layoutFields(*win->inspector()), layoutFields(fresh));
    }
    // The smallest difference of `shown` from the steps' fresh renders.
    static int closest(const QImage& shown, const std::vector<QImage>& steps) {
        int best = 255;
        for (const QImage& step : steps)
            best = std::min(best, largestDifference(shown, step));
        return best;
    }
};

// Steps sent one after another, each redraw shown at once and every other
// one after the frames being painted are done: each shows a whole step of
// the drag; after waiting, the newest. The items under a bar that stays put
// and every item of the drawing, at one and two pixels per point.
TEST_F(OffThreadFrameWindowTest, EveryFrameShownIsAWholeStepAndTheLastIsTheDrawing) {
    for (const bool bar : {false, true}) {
        SCOPED_TRACE(bar ? "under a bar" : "everything");
        selectMany(bar);
        // The items under a translucent one, and the outlines over both or
        // over the artboard's name, round their blending once more than a
        // fresh render: within 3.
        const int within = 3;
        for (const double backing : {1.0, 2.0}) {
            for (const auto& g : gestures) {
                SCOPED_TRACE(::testing::Message() << g.gesture << " at " << backing);
                const int frames = canvas()->offThreadFrames();
                QPointF at = pressGrip(g);
                std::vector<QImage> steps;
                for (int step = 0; step < 6; ++step) {
                    SCOPED_TRACE(step);
                    at += g.steps;
                    send(QEvent::MouseMove, at);
                    steps.push_back(freshRender(backing));
                    EXPECT_LE(closest(test::shownRedrawOf(*canvas(), backing), steps), within);
                    if (step % 2) {
                        EXPECT_LE(largestDifference(currentFrame(backing), steps.back()), within);
                    }
                }
                EXPECT_GT(canvas()->offThreadFrames(), frames);
                // Released right after a step, with its frame perhaps not
                // painted yet.
                at += g.steps;
                send(QEvent::MouseMove, at);
                send(QEvent::MouseButtonRelease, at);
                EXPECT_LE(largestDifference(releasedFrame(backing), freshRender(backing)), 2);
                expectFreshPanels();
                framesDone();
                EXPECT_LE(largestDifference(releasedFrame(backing), freshRender(backing)), 2);
            }
        }
    }
}

// A selection whose outlines are not all those of shapes that move as
// items of their own: a group of three shapes, a text and a hidden shape
// among the many, with shapes after them.
// Every frame shows each item's outline where a fresh window does, at
// every step and after the release.
TEST_F(OffThreadFrameWindowTest, EveryOutlineOfAMixedSelectionIsShownWhereAFreshWindowShowsIt) {
    Item three = placed(Kind::group({placed(Kind::rect(40, 22, 3), 80, 430),
                                     placed(Kind::ellipse(30, 34), 140, 420),
                                     placed(Kind::rect(20, 20, 0), 110, 445)}),
                        0, 0);
    Item words = placed(Kind::text(test::robotoText(QStringLiteral("Hello"), 30)), 200, 420);
    words.fill = RGBA{0.8, 0.2, 0.1, 1};
    Item hidden = placed(Kind::rect(30, 30, 0), 330, 420);
    hidden.fill = RGBA{0, 0, 0, 1};
    hidden.hidden = true;
    QList<Item> mixed{three, words, hidden};
    for (int i = 0; i < 6; ++i) {
        Item after = placed(i % 2 ? Kind::ellipse(26, 18) : Kind::rect(20, 28, 2), 380 + i * 32,
                            425 + (i % 3) * 7);
        after.fill = RGBA{0.2, 0.6, 0.3, 1};
        mixed.append(after);
    }
    doc->insert(mixed, QStringLiteral("Mixed"), true);
    selectMany(false);
    // Outlines that lie on one another (the group's frame on its shapes')
    // round their blending once more than a fresh render: within 4. An
    // outline misplaced differs by far more.
    const int within = 4;
    for (const double backing : {1.0, 2.0}) {
        for (const auto& g : gestures) {
            SCOPED_TRACE(::testing::Message() << g.gesture << " at " << backing);
            const int frames = canvas()->offThreadFrames();
            QPointF at = pressGrip(g);
            for (int step = 0; step < 3; ++step) {
                SCOPED_TRACE(step);
                at += g.steps;
                send(QEvent::MouseMove, at);
                EXPECT_LE(largestDifference(currentFrame(backing), freshRender(backing)), within);
            }
            EXPECT_GT(canvas()->offThreadFrames(), frames);
            send(QEvent::MouseButtonRelease, at);
            framesDone();
            EXPECT_LE(largestDifference(releasedFrame(backing), freshRender(backing)), within);
            // The next gesture starts from the same items.
            ASSERT_TRUE(doc->undoManager()->undo());
            settle();
        }
    }
}

// Steps left to the window one at a time: once a step's frame is painted
// on other threads the window takes it and shows that step by itself,
// with no other event to redraw it.
TEST_F(OffThreadFrameWindowTest, AFramePaintedOnOtherThreadsIsShownWithoutAnotherEvent) {
    selectMany(false);
    const double backing = canvas()->devicePixelRatioF();
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.gesture);
        QPointF at = pressGrip(g);
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            at += step % 20 < 10 ? g.steps : -g.steps;
            const int frames = canvas()->offThreadFrames();
            send(QEvent::MouseMove, at);
            // The loop waits for events as the window's does, woken at once
            // by what another thread posts; it gives up only when nothing
            // comes for 20 s.
            QTimer giveUp;
            giveUp.setSingleShot(true);
            giveUp.start(20000);
            while (!(canvas()->offThreadFrames() > frames && !canvas()->liveFramePending()) &&
                   giveUp.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_TRUE(giveUp.isActive()) << "the window never took the step's frame";
        }
        EXPECT_LE(largestDifference(test::shownRedrawOf(*canvas(), backing), freshRender(backing)),
                  2);
        send(QEvent::MouseButtonRelease, at);
        framesDone();
    }
}

// While a frame is painted, a step shows the whole frame before it (not
// the one being painted, nor the new step's outlines or selection frame);
// steps that came meanwhile are painted as one once it is whole; the
// release right after a step whose frame is still being painted shows the
// last whole frame without waiting for it, then the drawing as it is.
TEST_F(OffThreadFrameWindowTest, AStepWhileAFrameIsPaintedShowsTheWholeFrameBeforeIt) {
    selectMany(false);
    // Only the redraws the test asks for: the window's own would start
    // frames of their own.
    canvas()->setUpdatesEnabled(false);
    auto gate = std::make_shared<LiveFrameGate>();
    canvas()->liveFrameGate = gate;
    for (const double backing : {1.0, 2.0}) {
        for (const auto& g : gestures) {
            for (const bool newest : {true, false}) {
                SCOPED_TRACE(::testing::Message() << g.gesture << " at " << backing
                                                  << (newest ? ", newest" : ", one before"));
                QPointF at = pressGrip(g);
                // The first frame, waited for.
                at += g.steps;
                send(QEvent::MouseMove, at);
                const QImage first = freshRender(backing);
                EXPECT_LE(largestDifference(test::shownRedrawOf(*canvas(), backing), first), 2);
                const int frames = canvas()->offThreadFrames();

                gate->close();
                at += g.steps;
                send(QEvent::MouseMove, at);
                const QImage second = freshRender(backing);
                ASSERT_GT(largestDifference(second, first), 2);
                for (int step = 2; step < 4; ++step) {
                    EXPECT_LE(largestDifference(test::shownRedrawOf(*canvas(), backing), first), 2);
                    EXPECT_TRUE(canvas()->liveFramePending());
                    at += g.steps;
                    send(QEvent::MouseMove, at);
                }
                const QImage last = freshRender(backing);
                // The release leaves no guides.
                const QImage lastUnguided = freshRender(backing, false);
                gate->open();
                framesDone();
                // The second step's frame, then the newest's: the steps between
                // them have none.
                EXPECT_EQ(canvas()->offThreadFrames(), frames + 1);
                EXPECT_LE(largestDifference(test::shownRedrawOf(*canvas(), backing), second), 2);
                EXPECT_LE(largestDifference(currentFrame(backing), last), 2);
                EXPECT_EQ(canvas()->offThreadFrames(), frames + 2);

                // The hand lets go while the frame of the newest step, or of
                // the one before it, is being painted: the redraw at the
                // release waits for no frame and shows the last whole one;
                // the frame of the drawing as it is follows, and its layer
                // of the items becomes the scene.
                gate->close();
                test::shownRedrawOf(*canvas(), backing);
                at += g.steps;
                send(QEvent::MouseMove, at);
                test::shownRedrawOf(*canvas(), backing);
                EXPECT_TRUE(canvas()->liveFramePending());
                if (!newest) {
                    at += g.steps;
                    send(QEvent::MouseMove, at);
                }
                const int scenes = canvas()->liveScenes();
                const int waits = gate->waits();
                send(QEvent::MouseButtonRelease, at);
                EXPECT_LE(largestDifference(test::shownRedrawOf(*canvas(), backing), lastUnguided),
                          2);
                EXPECT_EQ(gate->waits(), waits);
                EXPECT_TRUE(canvas()->liveFramePending());
                gate->open();
                EXPECT_LE(largestDifference(releasedFrame(backing), freshRender(backing)), 2);
                EXPECT_EQ(canvas()->liveScenes(), scenes + 1);
                expectFreshPanels();
            }
        }
    }
    canvas()->setUpdatesEnabled(true);
}

} // namespace

// A zoom between two resizes of every item, before the picture of the
// first is settled: the frames of the second show the artboards and the
// page where the new view has them (the picture of the sheet under a drag
// of every item holds no items, and was once taken for any view).
TEST_F(OffThreadFrameWindowTest, AZoomBetweenTwoDragsOfEverythingShowsTheSheetOfTheNewView) {
    selectMany(false);
    const Gesture& g = gestures[0];
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(backing);
        QPointF at = pressGrip(g);
        for (int step = 0; step < 3; ++step) {
            at += g.steps;
            send(QEvent::MouseMove, at);
            (void)test::shownRedrawOf(*canvas(), backing);
        }
        framesDone();
        send(QEvent::MouseButtonRelease, at);
        canvas()->setViewport(canvas()->zoom() * 1.5, canvas()->origin());
        at = pressGrip(g);
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            at += g.steps;
            send(QEvent::MouseMove, at);
            // Blends rounded once more than a fresh render: within 4
            // (a sheet of another view differs by 29 and more).
            EXPECT_LE(largestDifference(currentFrame(backing), freshRender(backing)), 4);
        }
        send(QEvent::MouseButtonRelease, at);
        settle();
    }
}
