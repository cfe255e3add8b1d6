// The die-line preview of a selection nudged by an arrow key by part of a
// pixel, in a shown document window: the line made for the moved art
// shows at once as the last bitmap shifted, and is stroked anew in bands
// over the redraws after, on the spare kept since the last one was whole
// (no fresh memory on the window's thread); once whole, the canvas shows
// what a canvas made afresh shows.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "document/Document.h"
#include "inspector/Inspector.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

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

    // What a canvas of its own shows for the drawing, the selection and
    // the die line now.
    QImage fresh(double backing) {
        CanvasView view(doc);
        view.resize(canvas()->size());
        view.setViewport(canvas()->zoom(), canvas()->origin());
        view.dieLinePreview = canvas()->dieLinePreview;
        return test::wholeRedrawOf(view, backing);
    }
};

TEST_F(DieLineNudgeWindowTest, APartPixelNudgeStrokesTheNewLineInBandsOnTheSpare) {
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(doc->selection().size(), doc->drawing.items.size());
    win->inspector()->diePreviewCheck->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->dieLinePreview.has_value(); }, 20000));
    // The memory made ahead on other threads is taken before the count
    // starts: the die line's and the outlines' spares and the drag's
    // bitmaps (made when the selection was), else memory touched ahead
    // but taken after the count would be counted as fresh.
    const auto& line = canvas()->renderCache().overlays.dieLine;
    const auto& outlines = canvas()->renderCache().overlays.selection;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return line.holdsSpare() && outlines.holdsSpare() && !canvas()->dragBitmapsPending();
        },
        10000));
    settle();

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

} // namespace
