// The die-line preview of a selection nudged by an arrow key by part of a
// pixel, in a shown document window: the line made for the moved art
// shows at once as the last bitmap shifted, and is stroked anew in bands
// over the redraws after, on the spare kept since the last one was whole
// (no fresh memory on the window's thread); once whole, the canvas shows
// what a canvas made afresh shows. A line turned on is stroked in bands
// too, while none shows.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "ui/Field.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

using namespace kestrova;
using kestrova::test::largestDifference;
using kestrova::testing::placed;

namespace {

class DieLineNudgeWindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1100, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        QList<Item> items;
        for (int i = 0; i < 24; ++i) {
            Item item = placed(i % 2 ? Kind::ellipse(30 + i % 5, 24) : Kind::rect(28, 22 + i % 4),
                               30 + (i % 6) * 70, 40 + (i / 6) * 80);
            item.fill = RGBA{0.2 + (i % 4) * 0.2, 0.4, 0.7, 1};
            items.append(item);
        }
        doc->insert(items, QStringLiteral("Items"), true);
        // A nudge of a point is 2.2 pixels.
        canvas()->setViewport(2.2, {20.25, 10.5});
        settle();
    }
    void settle() {
        QApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !canvas()->settlePending() && !canvas()->settling() &&
                       !canvas()->overlaysPending();
            },
            10000));
        QApplication::processEvents();
    }
    CanvasView* canvas() const { return win->canvas(); }
    // Selects everything with Ctrl+A on the canvas and turns the die-line
    // preview on with a click, until its line has come.
    void selectAllWithPreview() {
        canvas()->setFocus();
        QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
        QTest::mouseClick(win->inspector()->diePreviewCheck, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->dieLinePreview.has_value(); }, 20000));
    }

    // What a canvas of its own shows for the drawing, the selection and
    // the die line now (or `line`).
    QImage fresh(double backing) { return fresh(backing, canvas()->dieLinePreview); }
    QImage fresh(double backing, const std::optional<Path>& line) {
        CanvasView view(doc);
        view.resize(canvas()->size());
        view.setViewport(canvas()->zoom(), canvas()->origin());
        view.dieLinePreview = line;
        return test::wholeRedrawOf(view, backing);
    }
    // The canvas's pixels the palette and buttons over its bottom edge
    // leave uncovered, of `image` (at `backing` pixels per point).
    QImage uncovered(const QImage& image, double backing) const {
        return image.copy(0, 0, image.width(), int((canvas()->height() - 80) * backing));
    }
    // What the window shows of the canvas: its uncovered part of the
    // window's backing store, as the last redraws left it.
    QImage shown() const {
        QWidget* window = canvas()->window();
        const QImage whole = window->screen()->grabWindow(window->winId()).toImage();
        const double backing = canvas()->devicePixelRatioF();
        const QRect area(canvas()->mapTo(window, QPoint(0, 0)) * backing,
                         canvas()->size() * backing);
        return uncovered(whole.copy(area), backing);
    }
    // Waits until the die line's and the outlines' spares and the drag's
    // bitmaps, made ahead on other threads, are taken: memory touched
    // ahead but taken after a count of fresh memory starts would count.
    void memoryTaken() {
        const auto& line = canvas()->renderCache().overlays.dieLine;
        const auto& outlines = canvas()->renderCache().overlays.selection;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (!canvas()->dieLinePreview || line.holdsSpare()) && outlines.holdsSpare() &&
                       !canvas()->dragBitmapsPending();
            },
            10000));
        settle();
    }
};

TEST_F(DieLineNudgeWindowTest, APartPixelNudgeStrokesTheNewLineInBandsOnTheSpare) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
    win->inspector()->diePreviewCheck->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->dieLinePreview.has_value(); }, 20000));
    memoryTaken();

    // A band of rows per redraw.
    canvas()->dieLinePieceMs = 0;
    dropKeptImageMemory();
    const int blocks = freshImageBlocks();
    const CanvasView::OverlayRenders before = canvas()->overlayRenders();
    const std::optional<Path> was = canvas()->dieLinePreview;
    QTest::keyClick(canvas(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return canvas()->dieLinePreview != was &&
                   canvas()->overlayRenders().dieLineShifts == before.dieLineShifts + 1;
        },
        20000));
    settle();
    const CanvasView::OverlayRenders after = canvas()->overlayRenders();
    EXPECT_EQ(after.dieLine, before.dieLine + 1);
    EXPECT_GT(after.dieLineBands, before.dieLineBands + 1);
    EXPECT_EQ(freshImageBlocks(), blocks);
    const double backing = canvas()->devicePixelRatioF();
    EXPECT_LE(largestDifference(canvas()->grab().toImage(), fresh(backing)), 2);
}

// The die line turned on: the line is stroked in bands over several
// redraws, on memory touched on another thread (none fresh on the window's),
// and until it is whole every redraw shows what the canvas showed before,
// never a part of it; once whole, what a fresh canvas shows.
TEST_F(DieLineNudgeWindowTest, AFirstLineIsStrokedInBandsWhileNoneShows) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
    const double backing = canvas()->devicePixelRatioF();
    {
        memoryTaken();
        const std::optional<Path> was = canvas()->dieLinePreview;
        const QImage before = fresh(backing, was);
        canvas()->dieLinePieceMs = 0; // a band of rows per redraw
        dropKeptImageMemory();
        const int blocks = freshImageBlocks();
        const CanvasView::OverlayRenders counts = canvas()->overlayRenders();
        QTest::mouseClick(win->inspector()->diePreviewCheck, Qt::LeftButton);
        // A turn of the event loop at a time, so that the redraws after the
        // line's arrival are the test's.
        QElapsedTimer waited;
        waited.start();
        while (canvas()->dieLinePreview == was && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(canvas()->dieLinePreview != was);
        // Each grab is a redraw.
        int partial = 0; // redraws before the line is whole
        int unlike = 0;  // of them, those unlike what showed before
        for (int i = 0; i < 100000; ++i) {
            const QImage frame = canvas()->grab().toImage();
            if (!canvas()->overlaysPending()) {
                // Before a canvas of the test's own takes memory.
                EXPECT_EQ(freshImageBlocks(), blocks);
                EXPECT_LE(largestDifference(frame, fresh(backing)), 2);
                break;
            }
            ++partial;
            if (largestDifference(frame, before) > 2) ++unlike;
            QApplication::processEvents();
        }
        EXPECT_GT(partial, 1);
        EXPECT_EQ(unlike, 0);
        EXPECT_GT(canvas()->overlayRenders().dieLineBands, counts.dieLineBands + 1);
        settle();
        EXPECT_LE(largestDifference(canvas()->grab().toImage(), fresh(backing)), 2);
    }
}

// A step of the die line's offset in the inspector (an arrow key in its
// field): the new line is stroked in bands over the redraws after its
// arrival, on the spare or on memory touched on another thread (none fresh
// on the window's), and until it is whole every redraw shows the last
// line whole, never a part of the new one nor memory not cleared; once
// whole, what a fresh canvas shows.
TEST_F(DieLineNudgeWindowTest, AnOffsetStepShowsTheLastLineUntilTheNewOneIsWhole) {
    ASSERT_NO_FATAL_FAILURE(selectAllWithPreview());
    memoryTaken();
    const double backing = canvas()->devicePixelRatioF();
    QLineEdit* input = win->inspector()->dieOffset->input();
    // Without kept memory the new bitmap waits for memory touched on
    // another thread, the last line showing meanwhile.
    for (const bool keptMemory : {true, false}) {
        SCOPED_TRACE(keptMemory ? "on the spare" : "on memory touched ahead");
        const std::optional<Path> was = canvas()->dieLinePreview;
        const QImage before = fresh(backing, was);
        canvas()->dieLinePieceMs = 0; // a band of rows per redraw
        if (!keptMemory) dropKeptImageMemory();
        const int blocks = freshImageBlocks();
        const CanvasView::OverlayRenders counts = canvas()->overlayRenders();
        QTest::keyClick(input, Qt::Key_Up);
        QElapsedTimer waited;
        waited.start();
        while (canvas()->dieLinePreview == was && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(canvas()->dieLinePreview != was);
        int partial = 0; // redraws before the new line is whole
        int unlike = 0;  // of them, those unlike the last line
        for (int i = 0; i < 100000; ++i) {
            const QImage frame = canvas()->grab().toImage();
            if (!canvas()->overlaysPending()) {
                EXPECT_EQ(freshImageBlocks(), blocks);
                EXPECT_LE(largestDifference(frame, fresh(backing)), 2);
                break;
            }
            ++partial;
            if (largestDifference(frame, before) > 2) ++unlike;
            QApplication::processEvents();
        }
        EXPECT_GT(partial, 1);
        EXPECT_EQ(unlike, 0);
        const CanvasView::OverlayRenders after = canvas()->overlayRenders();
        EXPECT_EQ(after.dieLine, counts.dieLine + 1);
        EXPECT_GT(after.dieLineBands, counts.dieLineBands + 1);
        canvas()->dieLinePieceMs = 5;
        memoryTaken();
    }
}

} // namespace

namespace {

// Counts the redraws of a widget and those covering only part of it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int all = 0;
    int partial = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++all;
            const auto* paint = static_cast<QPaintEvent*>(event);
            if (!QRegion(widget_->rect()).subtracted(paint->region()).isEmpty()) ++partial;
        }
        return false;
    }

private:
    QWidget* widget_;
};

// Until the preview differs from `was`, its bitmap is drawn for it and
// every overlay is whole, the loop turning on its own.
void untilWhole(CanvasView* canvas, const std::optional<Path>& was) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Path* drawn = canvas->renderCache().overlays.dieLine.key();
            return canvas->dieLinePreview != was && drawn && *drawn == *canvas->dieLinePreview &&
                   !canvas->overlaysPending();
        },
        20000));
    QApplication::processEvents();
}

} // namespace

// While a die line is stroked in bands or the selection's outlines are
// stroked anew behind the shifted ones, what the window shows stays as it
// was: those redraws cover a pixel of the canvas. Once whole, the window
// shows what a fresh canvas shows; a change of either layer meanwhile
// leaves nothing of the last one behind.
TEST_F(DieLineNudgeWindowTest, PiecesThatShowNothingRedrawAPixelAndTheWholeOnceDone) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
    const double backing = canvas()->devicePixelRatioF();
    QLineEdit* offset = win->inspector()->dieOffset->input();
    struct Step {
        const char* name;
        std::function<void()> send;
    };
    const std::vector<Step> steps = {
        {"turned on",
         [&] { QTest::mouseClick(win->inspector()->diePreviewCheck, Qt::LeftButton); }},
        {"offset step", [&] { QTest::keyClick(offset, Qt::Key_Up); }},
        {"nudge", [&] { QTest::keyClick(canvas(), Qt::Key_Right); }},
        // The selection changes while the line of the offset step is
        // stroked: the outlines and the line both go and come again.
        {"offset step, then a nudge while its line is stroked",
         [&] {
             const std::optional<Path> was = canvas()->dieLinePreview;
             QTest::keyClick(offset, Qt::Key_Up);
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     return canvas()->dieLinePreview != was &&
                            canvas()->renderCache().overlays.dieLine.piecesHidden();
                 },
                 20000));
             canvas()->setFocus();
             QTest::keyClick(canvas(), Qt::Key_Right);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        settle();
        canvas()->dieLinePieceMs = 0; // a band of rows per redraw
        canvas()->outlinePieceMs = 0;
        const std::optional<Path> was = canvas()->dieLinePreview;
        PaintCounter paints(canvas());
        step.send();
        untilWhole(canvas(), was);
        EXPECT_GT(paints.partial, 1);
        // The window is told to show the whole line on a later turn.
        const QImage expected = uncovered(fresh(backing), backing);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return largestDifference(shown(), expected) <= 2; }, 5000));
        canvas()->dieLinePieceMs = 5;
        canvas()->outlinePieceMs = 6;
        canvas()->setFocus();
    }
}

// A control of the inspector that takes the keyboard and hands it back
// to the canvas changes nothing the canvas shows: no redraw of it.
TEST_F(DieLineNudgeWindowTest, TheKeyboardTakenAndHandedBackRedrawsNothing) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    settle();
    QLineEdit* offset = win->inspector()->dieOffset->input();
    PaintCounter paints(canvas());
    QTest::mouseClick(offset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offset->hasFocus(); }, 5000));
    QApplication::processEvents();
    QTest::keyClick(offset, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->hasFocus(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(paints.all, 0);
}

// A click on the die-line check box leaves the keyboard with the canvas
// all along: nothing in the window changes focus, so neither the canvas
// nor the inspector's column is repainted for it.
TEST_F(DieLineNudgeWindowTest, AClickOnTheCheckBoxLeavesTheKeyboardWithTheCanvas) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    settle();
    int changes = 0;
    const QMetaObject::Connection counted =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget*) { ++changes; });
    QTest::mouseClick(win->inspector()->diePreviewCheck, Qt::LeftButton);
    QObject::disconnect(counted);
    EXPECT_TRUE(win->inspector()->diePreviewCheck->isChecked());
    EXPECT_TRUE(canvas()->hasFocus());
    EXPECT_EQ(changes, 0);
}

namespace {

// What the canvas had done as each of its redraws began and ended: its
// overlays' counts, whether a settle render was under way and how far its
// pieces had come.
class RedrawLog : public QObject {
public:
    struct State {
        CanvasView::OverlayRenders counts;
        bool settling = false;
        std::tuple<int, qsizetype, int> pieces; // rows cleared, items drawn, banded rows
    };
    struct Redraw {
        State start, end;
    };
    explicit RedrawLog(CanvasView* canvas) : canvas_(canvas) { canvas->installEventFilter(this); }
    ~RedrawLog() override { canvas_->removeEventFilter(this); }
    State now() const {
        State s{canvas_->overlayRenders(), canvas_->settling(), {}};
        if (const auto& p = canvas_->renderCache().pieces)
            s.pieces = {p->clearedRows, p->next, p->banded ? p->banded->nextRow : 0};
        return s;
    }
    std::vector<Redraw> redraws;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != canvas_ || event->type() != QEvent::Paint) return false;
        const State start = now();
        static_cast<QObject*>(canvas_)->event(event);
        redraws.push_back({start, now()});
        return true;
    }

private:
    CanvasView* canvas_;
};

} // namespace

// After a nudge by part of a pixel, the costly steps that follow take
// redraws of their own: a die line that arrives while the items are drawn
// again in pieces is shown (shifted) before the next piece; the redraw
// that shows the items drawn again strokes none of the line, and the
// redraw that strokes the line's last band starts none of the selection's
// outlines. Once whole, the window shows what a fresh canvas shows.
TEST_F(DieLineNudgeWindowTest, TheStepsAfterANudgeTakeRedrawsOfTheirOwn) {
    // Pictures are drawn through bitmaps of their own: moved by part of a
    // pixel, they are drawn again in pieces.
    doc->insert({kestrova::testing::picture(40, 300), kestrova::testing::picture(240, 320)},
                QStringLiteral("Pictures"), true);
    settle();
    ASSERT_NO_FATAL_FAILURE(selectAllWithPreview());
    memoryTaken();
    const double backing = canvas()->devicePixelRatioF();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        SCOPED_TRACE(key == Qt::Key_Right ? "right" : "down");
        canvas()->dieLinePieceMs = 0;   // a band of rows per redraw
        canvas()->settlePieceMs = 1e-6; // an item per piece
        const std::optional<Path> was = canvas()->dieLinePreview;
        const AffineTransform before = doc->drawing.items[0].transform;
        QTest::keyClick(canvas(), key);
        // The line of the moved art arrives when the test hands it over.
        win->inspector()->dieLineTimer->stop();
        const AffineTransform after = doc->drawing.items[0].transform;
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->settling(); }, 5000));
        RedrawLog log(canvas());
        const RedrawLog::State arrival = log.now();
        canvas()->dieLinePreview =
            was->applying(AffineTransform::translation(after.tx - before.tx, after.ty - before.ty));
        canvas()->update();
        untilWhole(canvas(), was);
        const std::vector<RedrawLog::Redraw>& r = log.redraws;
        ASSERT_GE(r.size(), 3u);
        // The redraw the line asked for, the settle render still under way.
        EXPECT_TRUE(r[0].start.settling);
        EXPECT_EQ(r[0].start.pieces, arrival.pieces);
        EXPECT_EQ(r[0].end.counts.dieLineShifts, arrival.counts.dieLineShifts + 1);
        std::optional<size_t> settled; // the redraw that shows the items drawn again
        for (size_t i = 0; i < r.size(); ++i) {
            SCOPED_TRACE(i);
            const bool bands = r[i].end.counts.dieLineBands > r[i].start.counts.dieLineBands;
            const bool outlines = r[i].end.counts.selection > r[i].start.counts.selection;
            EXPECT_FALSE(bands && outlines);
            if (!settled && !r[i].end.settling) {
                settled = i;
                EXPECT_FALSE(bands);
                EXPECT_EQ(r[i].end.counts.dieLine, r[i].start.counts.dieLine);
            }
        }
        EXPECT_TRUE(settled);
        EXPECT_GT(r.back().end.counts.dieLineBands, arrival.counts.dieLineBands + 1);
        EXPECT_EQ(r.back().end.counts.selection, arrival.counts.selection + 1);
        canvas()->dieLinePieceMs = 5;
        canvas()->settlePieceMs = 8;
        settle();
        EXPECT_LE(largestDifference(canvas()->grab().toImage(), fresh(backing)), 2);
    }
}

// A nudge by whole pixels of everything, some of it past the canvas's
// right edge, with the die line shown: the scene and the picture composed
// with the sheet move their pixels, drawing only what the move brings in
// from past the canvas and the artboard's edges, and the window shows what
// a fresh canvas shows. Nudges of a point at zoom 1: whole pixels at
// every density.
TEST_F(DieLineNudgeWindowTest, AWholePixelNudgeOfEverythingMovesTheShownPictures) {
    doc->change(QStringLiteral("Unit"), [](Drawing& d) { d.unit = Unit::pt; });
    canvas()->setViewport(1, {300, 20});
    settle();
    ASSERT_NO_FATAL_FAILURE(selectAllWithPreview());
    const double backing = canvas()->devicePixelRatioF();
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> nudges = {
        {Qt::Key_Right, {}},
        {Qt::Key_Down, {}},
        {Qt::Key_Left, Qt::ShiftModifier}, // brings in what lay past the right edge
        {Qt::Key_Up, Qt::ShiftModifier},
    };
    for (const auto& [key, modifiers] : nudges) {
        settle();
        canvas()->setFocus();
        const int scenes = canvas()->scenesMoved();
        const int composed = canvas()->composedMoves();
        const int lineMoves = canvas()->overlayRenders().dieLineMoves;
        const std::optional<Path> was = canvas()->dieLinePreview;
        QTest::keyClick(canvas(), key, modifiers);
        untilWhole(canvas(), was);
        EXPECT_EQ(canvas()->scenesMoved(), scenes + 1);
        EXPECT_EQ(canvas()->composedMoves(), composed + 1);
        EXPECT_EQ(canvas()->overlayRenders().dieLineMoves, lineMoves + 1);
        const QImage expected = uncovered(fresh(backing), backing);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return largestDifference(shown(), expected) <= 2; }, 5000));
    }
    // The scene itself, composed anew with the grid.
    doc->change(QStringLiteral("Grid"), [](Drawing& d) { d.showGrid = true; });
    settle();
    const QImage expected = uncovered(fresh(backing), backing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return largestDifference(shown(), expected) <= 2; }, 5000));
}
