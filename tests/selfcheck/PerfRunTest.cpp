// The performance run in a real document window: the lines it prints (their
// form, not their values), the edits it leaves and the zoom steps' limits.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "platform/UndoManager.h"
#include "selfcheck/SelfTest.h"

#include "SelfCheckSupport.h"

#include "PerfRunLines.h"
#include "app/WindowSupport.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// Opens a real document window, lets the performance run work on its canvas and collects the lines
// handed to the callback. The tests then check the form of those lines, the items and undo steps
// the run leaves in the document, and the zoom range. Fonts and geometry are shared by the whole
// process, so they are set up before the window opens and reset after it has gone.
class PerfRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testing::installSelfCheckFonts(dir, "PerfRunTest"));
        Geometry::resetShared();
        controller = kestrova::testing::windowedDocuments(dir);
        const kestrova::testing::OpenWindow opened = kestrova::testing::openWindow(*controller);
        doc = opened.doc;
        win = opened.win;
        // Starts from an empty undo stack, so that the steps a test undoes later are those of the
        // run alone.
        doc->undoManager()->removeAllActions();
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp stopped early, and doc is then still null.
        // The document is marked saved before the controller goes, and the shared state is reset
        // last, while dir still exists.
        if (doc && doc->undoManager()) doc->undoManager()->markSaved();
        controller.reset();
        Document::setWindowControllerFactory({});
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    QStringList run() {
        QStringList lines;
        selfcheck::perfRun(*doc, *win->canvas(), [&](const QString& line) { lines << line; });
        return lines;
    }

    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
    // Plain pointers that the fixture never deletes; they are not used after controller.reset().
    Document* doc = nullptr;
    WindowController* win = nullptr;
};

TEST(PerfRunLines, CanvasAndTimingLinesHaveTheirFixedForms) {
    EXPECT_EQ(selfcheck::canvasLine(1400, 1000), QStringLiteral("canvas 1400×1000 px"));
    // Two decimals whatever the size: 0.0449 becomes 0.04, and 1234.5 is padded to 1234.50 without
    // a thousands separator.
    EXPECT_EQ(selfcheck::timingLine("hover hit test", 0.0449), "hover hit test: 0.04 ms each");
    EXPECT_EQ(selfcheck::timingLine("full redraw after an edit", 12.345),
              "full redraw after an edit: 12.35 ms each");
    EXPECT_EQ(selfcheck::timingLine("x", 1234.5), "x: 1234.50 ms each");
}

TEST_F(PerfRunTest, PrintsTheNineLinesInOrderAndLeavesItsUndoSteps) {
    CanvasView* canvas = win->canvas();
    ASSERT_GT(canvas->width(), 100);
    const QStringList lines = run();
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();

    const QRegularExpression size(QStringLiteral("^canvas (\\d+)×(\\d+) px$"));
    const QRegularExpressionMatch match = size.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    // The printed size is twice the view's in each direction: a canvas 700 wide prints as 1400.
    EXPECT_EQ(match.captured(1).toInt(), 2 * canvas->width());
    EXPECT_EQ(match.captured(2).toInt(), 2 * canvas->height());

    kestrova::testing::expectPerfRunTimingLines(lines);

    // The drawing: 60 texts, 40 of them stroked outlines, and the picture.
    const QList<Item>& items = doc->drawing.items;
    ASSERT_EQ(items.size(), 61);
    int paths = 0;
    for (const Item& item : items)
        if (item.kind.isPath()) ++paths;
    EXPECT_EQ(paths, 40);
    EXPECT_TRUE(items.last().kind.isImage());
    EXPECT_EQ(items.last().name, QStringLiteral("Image"));

    // The drag moved the 21st outline 30 points to the right, as one step.
    // The outlines keep their places in the list; only the 21st has moved.
    const Item moved = items[20];
    // moved is a copy, so its id is still usable below, when the undo loop changes the list that
    // items refers to.
    ASSERT_TRUE(moved.kind.isPath());
    EXPECT_EQ(moved.transform, AffineTransform::translation(30, 0));
    for (int i = 0; i < 40; ++i) {
        if (i == 20) continue;
        EXPECT_TRUE(items[i].transform.isIdentity()) << i;
    }
    EXPECT_FALSE(doc->isGestureOpen());
    EXPECT_FALSE(canvas->drag.has_value());

    UndoManager* undo = doc->undoManager();
    QStringList steps;
    while (undo->canUndo()) {
        steps << undo->undoActionName();
        undo->undo();
        // The newest step is the drag. Undoing it once must take the outline all the way back,
        // from 30 points to none.
        if (steps.size() == 1) {
            const std::optional<Item> back = doc->drawing.find(moved.id);
            ASSERT_TRUE(back);
            EXPECT_TRUE(back->transform.isIdentity());
        }
    }
    // Newest first, so the run's own order reads from right to left.
    EXPECT_EQ(steps, (QStringList{"Move", "Place Image", "Weld", "Create Outlines", "Perf"}));
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

TEST_F(PerfRunTest, ZoomStepsStayWithinTheLimitsAndComeBack) {
    CanvasView* canvas = win->canvas();
    struct Case {
        double start;
        int steps;
    };
    for (const Case& c : {Case{1.5, 20}, Case{250, 20}, Case{0.02, 20}, Case{200, 400}}) {
        canvas->setViewport(c.start, canvas->origin());
        // The range begins at the start zoom, so each start must itself lie within the limits.
        double lowest = c.start;
        double highest = c.start;
        int frames = 0;
        selfcheck::zoomSteps(*canvas, c.steps, [&] {
            ++frames;
            lowest = std::min(lowest, canvas->zoom());
            highest = std::max(highest, canvas->zoom());
        });
        EXPECT_EQ(frames, c.steps);
        EXPECT_GE(lowest, CanvasView::minZoom);
        EXPECT_LE(highest, CanvasView::maxZoom);
        EXPECT_GE(canvas->zoom(), CanvasView::minZoom);
        EXPECT_LE(canvas->zoom(), CanvasView::maxZoom);
        // An exact return is expected only if growth of 1% a step could not reach the upper limit,
        // since a clamped step would not be undone by its opposite. From 1.5, 20 steps give about
        // 1.83; from 200, 400 steps would give about 10,700. The tolerance scales with the start.
        if (c.start * std::pow(1.01, c.steps) < CanvasView::maxZoom) {
            EXPECT_NEAR(canvas->zoom(), c.start, 1e-9 * c.start);
        }
    }
}

} // namespace
} // namespace kestrova
