// Select All in a shown document window, by its key: the layers panel and
// the inspector show the whole selection at once (the inspector drawn on
// the next turn of the event loop); the canvas shows the frame at once and
// the outlines from the next redraw on, stroked in pieces; once whole they
// are what a canvas made afresh shows, also when the view is panned
// between the pieces, at one and two pixels per point.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "ui/Field.h"
#include "ui/LayersPanel.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kestrova;
using kestrova::test::largestDifference;
using kestrova::testing::placed;

namespace {

class SelectAllWindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1100, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        QList<Item> items;
        for (int i = 0; i < 40; ++i) {
            Item item = placed(i % 2 ? Kind::ellipse(30 + i % 5, 24) : Kind::rect(28, 22 + i % 4),
                               30 + (i % 8) * 48, 40 + (i / 8) * 50);
            item.fill = RGBA{0.2 + (i % 4) * 0.2, 0.4, 0.7, 1};
            items.append(item);
        }
        doc->insert(items, QStringLiteral("Items"), true);
        canvas()->setViewport(1.5, {20.25, 10.5}); // off the pixel grid, as after a fit
        // A few outlines per piece: the outlines take several redraws.
        canvas()->outlinePieceMs = 0;
        settle();
    }
    void settle() {
        QApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !canvas()->settlePending() && !canvas()->settling(); }, 10000));
        QApplication::processEvents();
    }
    CanvasView* canvas() const { return win->canvas(); }

    // What a canvas of its own shows for the drawing and the selection now.
    QImage fresh(double backing) {
        CanvasView view(doc);
        view.resize(canvas()->size());
        view.setViewport(canvas()->zoom(), canvas()->origin());
        return test::wholeRedrawOf(view, backing);
    }
    static QStringList layoutFields(const Inspector& inspector) {
        return {inspector.xField->input()->text(), inspector.yField->input()->text(),
                inspector.wField->input()->text(), inspector.hField->input()->text()};
    }
};

TEST_F(SelectAllWindowTest, PanelsAtOnceOutlinesFromTheNextRedrawEqualToAFreshCanvas) {
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(backing);
        // The drawing with nothing selected.
        doc->setSelection({});
        const QImage unselected = fresh(backing);
        // Another selection of several items, its outlines whole: none of
        // them may show after Select All.
        QList<Uuid> some;
        for (int i = 0; i < doc->drawing.items.size(); i += 3)
            some.append(doc->drawing.items[i].id);
        doc->setSelection(some);
        test::wholeRedrawOf(*canvas(), backing);
        ASSERT_FALSE(canvas()->outlinesPending());

        canvas()->setFocus();
        QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
        EXPECT_EQ(win->layers()->selectedRowIDs().size(), doc->drawing.items.size());
        {
            CanvasView freshCanvas(doc);
            const Inspector freshInspector(doc, &freshCanvas);
            EXPECT_EQ(layoutFields(*win->inspector()), layoutFields(freshInspector));
        }

        // The redraw that shows Select All shows the frame, and no outline
        // of this selection or the last: inside the frame, the items as
        // they are unselected. The next redraw starts the outlines.
        const int made = canvas()->overlayRenders().selection;
        const QImage first = test::redrawOf(*canvas(), backing);
        EXPECT_EQ(canvas()->overlayRenders().selection, made);
        EXPECT_TRUE(canvas()->outlinesPending());
        const SelFrame f = CanvasView::frame(doc->drawing.items);
        const Point topLeft = canvas()->toView(Point(f.local.minX(), f.local.minY()));
        const Point bottomRight = canvas()->toView(Point(f.local.maxX(), f.local.maxY()));
        const QRect inside = QRectF(QPointF(topLeft.x + 4, topLeft.y + 4) * backing,
                                    QPointF(bottomRight.x - 4, bottomRight.y - 4) * backing)
                                 .toAlignedRect();
        EXPECT_LE(largestDifference(first.copy(inside), unselected.copy(inside)), 2);
        test::redrawOf(*canvas(), backing);
        EXPECT_EQ(canvas()->overlayRenders().selection, made + 1);
        EXPECT_TRUE(canvas()->outlinesPending());

        // A pan between the pieces: the rest are stroked where the first
        // ones were, in the view they were started in.
        const Point before = canvas()->origin();
        const QPoint at = canvas()->rect().center();
        QWheelEvent pan(at, canvas()->mapToGlobal(QPointF(at)), QPoint(6, 4), QPoint(6, 4),
                        Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(canvas(), &pan);
        settle();
        EXPECT_NE(canvas()->origin(), before);
        EXPECT_LE(largestDifference(test::wholeRedrawOf(*canvas(), backing), fresh(backing)), 2);
        EXPECT_FALSE(canvas()->outlinesPending());

        QTest::keyClick(canvas(), Qt::Key_Escape);
        EXPECT_TRUE(doc->selection().isEmpty());
    }
}

} // namespace

// A nudge by part of a pixel shows the outlines' bitmap shifted while the
// one replacing it is stroked: that one takes the spare kept since the
// outlines were whole, made on memory touched on another thread, and the
// window's thread takes no fresh memory for it.
TEST_F(SelectAllWindowTest, APartPixelNudgeStrokesTheOutlinesOnTheSpareMadeAhead) {
    canvas()->setViewport(2.2, {20.25, 10.5}); // a nudge is 4.95 pixels
    settle();
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    const auto& outlines = canvas()->renderCache().overlays.selection;
    ASSERT_TRUE(QTest::qWaitFor([&] { return outlines.holdsSpare(); }, 10000));
    settle();
    ASSERT_FALSE(canvas()->outlinesPending());
    dropKeptImageMemory();
    const int blocks = freshImageBlocks();
    const int shifts = canvas()->overlayRenders().selectionShifts;
    const int made = canvas()->overlayRenders().selection;
    QTest::keyClick(canvas(), Qt::Key_Right);
    // The redraw of the nudge shows the shifted bitmap; the next ones
    // stroke the outlines anew.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return canvas()->overlayRenders().selectionShifts == shifts + 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->outlinesPending(); }, 10000));
    settle();
    EXPECT_EQ(canvas()->overlayRenders().selection, made + 1);
    EXPECT_EQ(freshImageBlocks(), blocks);
    const double backing = canvas()->devicePixelRatioF();
    EXPECT_LE(largestDifference(canvas()->grab().toImage(), fresh(backing)), 2);
}

// The first outlines of a canvas, on memory fresh from the system: the
// redraw that would start them waits until that memory is touched on
// another thread, and the window's thread takes none itself. Whole, they
// are what a canvas made afresh shows, and the panels show the selection.
TEST_F(SelectAllWindowTest, TheFirstOutlinesWaitForTheirMemoryTouchedAhead) {
    doc->setSelection({});
    canvas()->setViewport(2.2, {20.25, 10.5}); // a bitmap of megabytes
    settle();
    ASSERT_FALSE(canvas()->outlinesPending());
    dropKeptImageMemory();
    const int blocks = freshImageBlocks();
    const int made = canvas()->overlayRenders().selection;
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(win->layers()->selectedRowIDs().size(), doc->drawing.items.size());
    // Pending only from the redraw that shows the selection on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return canvas()->overlayRenders().selection > made && !canvas()->outlinesPending(); },
        10000));
    settle();
    EXPECT_EQ(canvas()->overlayRenders().selection, made + 1);
    EXPECT_EQ(freshImageBlocks(), blocks);
    const double backing = canvas()->devicePixelRatioF();
    EXPECT_LE(largestDifference(canvas()->grab().toImage(), fresh(backing)), 2);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The inspector's pixels as the window shows them: its part of the
// window's backing store, as the last redraws left it.
QImage shownPanel(const Inspector& panel) {
    QWidget* window = panel.window();
    const QImage whole = window->screen()->grabWindow(window->winId()).toImage();
    const double backing = panel.devicePixelRatioF();
    return whole.copy(
        QRectF(QPointF(panel.mapTo(window, QPoint(0, 0))) * backing, QSizeF(panel.size()) * backing)
            .toRect());
}

} // namespace

// The turn of the event loop that handles Select All redraws the canvas
// and the layers panel; the inspector, whose controls hold the new values
// at once, is redrawn on the next turn.
TEST_F(SelectAllWindowTest, TheInspectorIsRedrawnOnTheTurnAfterTheKey) {
    doc->setSelection({});
    settle();
    Inspector* panel = win->inspector();
    const PaintCounter panelPaints(panel);
    const PaintCounter canvasPaints(canvas());
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(panel->section(QStringLiteral("layout"))->isHidden());
    QApplication::processEvents();
    EXPECT_GT(canvasPaints.paints, 0);
    EXPECT_EQ(panelPaints.paints, 0);
    QApplication::processEvents();
    EXPECT_GT(panelPaints.paints, 0);
}

// Once the loop has run, the window shows the inspector as a drawing of
// it made afresh shows it, also when the selection changed again before
// the loop turned, or between its turns.
TEST_F(SelectAllWindowTest, TheInspectorShownAfterSelectionChangesIsAFreshDrawingOfIt) {
    const auto selectAll = [&] { QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier); };
    const auto escape = [&] { QTest::keyClick(canvas(), Qt::Key_Escape); };
    const auto turn = [] { QApplication::processEvents(); };
    const struct {
        const char* name;
        std::vector<std::function<void()>> steps;
        bool selected;
    } cases[] = {
        {"Select All", {selectAll}, true},
        {"Select All, Escape before a turn", {selectAll, escape}, false},
        {"Select All, Escape after a turn", {selectAll, turn, escape}, false},
        {"Escape after a turn, then Select All", {selectAll, turn, escape, turn, selectAll}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->setSelection({});
        settle();
        canvas()->setFocus();
        for (const auto& step : c.steps)
            step();
        settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas()->outlinesPending(); }, 10000));
        settle();
        EXPECT_EQ(doc->selection().isEmpty(), !c.selected);
        Inspector& panel = *win->inspector();
        EXPECT_EQ(panel.section(QStringLiteral("layout"))->isHidden(), !c.selected);
        const QImage shown = shownPanel(panel);
        const QImage fresh = panel.grab().toImage();
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_LE(largestDifference(shown, fresh), 2);
    }
}
