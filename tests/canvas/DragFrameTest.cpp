// Move drags drawn from the moving items' own bitmaps, driven through a
// shown canvas with real mouse events: each frame is the exact render of
// the items moved by the drag's offset rounded to whole device pixels (the
// same pixels within 2 of 255 per channel), the frame after the release is
// the exact render, and an edit in the middle of a drag or between drags
// shows at once.

#include "PointerSupport.h"

#include "canvas/DragFrame.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

namespace kestrova::test {
namespace {

class DragFrameTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->setViewport(1, {0.25, 0.5}); // off the pixel grid, as after a fit
        // Below, the two moving items, a bar over them, one apart; no
        // artboard, and no edge or centre near those of the moving items
        // at the steps taken, so that no step snaps.
        prepare({rect(-50, -50, 800, 600, {0.2, 0.4, 0.9, 1}), rect(100, 100, 60, 50, red),
                 text("Roboto", "Move", 36, {180, 100}), rect(240, 10, 10, 380, {0, 0.8, 0.2, 0.5}),
                 rect(560, 420, 30, 30, black)},
                [](Drawing& d) { d.boards.clear(); });
        const QList<Item>& items = doc->drawing.items;
        below = items[0].id;
        moving = items[1].id;
        over = items[3].id;
        doc->setSelection({items[1].id, items[2].id});
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void pressAt(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseMove, at, Qt::LeftButton, modifiers);
    }
    void releaseAt(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    // The canvas drawn into a bitmap of `backing` pixels per view point.
    static QImage render(CanvasView& view, double backing) { return redrawOf(view, backing); }
    // The exact render of the drawing now, with the canvas's overlays: a
    // canvas of its own that is not dragging, showing the same guides.
    QImage exactRender(double backing) {
        CanvasView exact(doc.get());
        exact.resize(canvas->size());
        exact.setViewport(canvas->zoom(), canvas->origin());
        exact.guides = canvas->guides;
        return render(exact, backing);
    }
    // Nothing selected, the canvas at a new size, drawn: the bitmaps of the
    // next drag are of another size, and no memory is kept for them.
    void drawnAtANewSizeWithNothingKept() {
        QTest::keyClick(canvas.get(), Qt::Key_Escape);
        ASSERT_TRUE(doc->selection().isEmpty());
        canvas->resize(canvas->width() + 40, canvas->height() + 30);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasSceneBitmap(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->dragBitmapsPending(); }, 10000));
        dropKeptImageMemory();
    }
    QColor pixel(const QImage& image, Point view) const {
        const double b = image.devicePixelRatio();
        return image.pixelColor(int(view.x * b), int(view.y * b));
    }

    Uuid below, moving, over;
};

TEST_F(DragFrameTest, ADragFrameFromBitmapsMatchesTheExactRender) {
    struct Case {
        double backing;
        QPointF to; // the pointer's offset from the press
        bool shift;
        bool wholePixels; // the offset of the last step is whole pixels
    };
    // Pressed at (110, 110) + (press, press), a step of (6, 3) first.
    const Case cases[] = {
        {1, {21, 17}, false, true},
        {2, {21, 17}, false, true},
        {2, {20.5, 7.5}, false, true},
        // Shift holds the move to 45°: offsets of fractions of a pixel.
        {1, {20, 19}, true, false},
        {2, {20, 19}, true, false},
    };
    double press = 0; // a press apart from the last: no double click
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.backing << "x by " << c.to.x() << ", " << c.to.y());
        const Point start = origin(moving);
        const QPointF from(110 + press, 110 + press);
        const QPointF to = from + c.to;
        press += 8;
        pressAt(from);
        moveTo(from + QPointF(6, 3));
        render(*canvas, c.backing); // the bitmaps are made for this step
        const int made = canvas->movingRenderCount();
        const Point madeAt = origin(moving);
        moveTo(to, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        const QImage frame = render(*canvas, c.backing);
        EXPECT_EQ(canvas->movingRenderCount(), made); // drawn from them
        const Point offset = (origin(moving) - madeAt) * (canvas->zoom() * c.backing);
        const Point rounded{std::round(offset.x), std::round(offset.y)};
        EXPECT_EQ(offset == rounded, c.wholePixels) << offset.x << ", " << offset.y;
        if (c.wholePixels) {
            EXPECT_LE(largestDifference(frame, exactRender(c.backing)), 2);
        }
        // The items as drawn: moved by the offset rounded to whole pixels.
        const QPointF shown = from + QPointF(6, 3) + QPointF(rounded.x, rounded.y) / c.backing;
        moveTo(shown);
        ASSERT_EQ((origin(moving) - madeAt) * (canvas->zoom() * c.backing), rounded);
        EXPECT_LE(largestDifference(frame, exactRender(c.backing)), 2);
        releaseAt(shown);
        doc->undoManager()->closeGroup();
        doc->undoManager()->undo();
        ASSERT_EQ(origin(moving), start);
    }
}

TEST_F(DragFrameTest, TheFrameAfterTheReleaseIsTheExactRender) {
    pressAt({110, 110});
    moveTo({116, 113});
    render(*canvas, 2);
    moveTo({130, 129}, Qt::ShiftModifier);
    const QImage during = render(*canvas, 2);
    ASSERT_GT(largestDifference(during, exactRender(2)), 2); // shifted by part of a pixel
    releaseAt({130, 129});
    EXPECT_FALSE(canvas->hasDragBitmaps() && canvas->drag);
    EXPECT_EQ(render(*canvas, 2), exactRender(2));
}

TEST_F(DragFrameTest, AnEditInTheMiddleOfADragShowsAtOnce) {
    const std::pair<Uuid, Point> edits[] = {
        {below, {60, 60}},    // below the moving items
        {over, {245, 300}},   // above them
        {moving, {140, 130}}, // one of them, moved by (9, 5)
    };
    double press = 0; // a press apart from the last: no double click
    for (const auto& [id, at] : edits) {
        const QPointF from(110 + press, 110 + press);
        press += 8;
        pressAt(from);
        moveTo(from + QPointF(6, 3));
        moveTo(from + QPointF(9, 5));
        render(*canvas, 2);
        // The next step writes the moving items from their state at the
        // press again; the frame before it shows the edit.
        doc->change("Colour", [&](Drawing& d) {
            d.update(id, [](Item& i) { i.fill = RGBA{1, 1, 0, 1}; });
        });
        const QImage frame = render(*canvas, 2);
        EXPECT_EQ(pixel(frame, at), QColor(Qt::yellow)) << id.toString().toStdString();
        EXPECT_LE(largestDifference(frame, exactRender(2)), 2);
        releaseAt(from + QPointF(9, 5));
        doc->undoManager()->closeGroup();
        doc->undoManager()->undo();
    }
}

TEST_F(DragFrameTest, AnEditBetweenTwoDragsShowsInTheSecond) {
    pressAt({110, 110});
    moveTo({116, 113});
    moveTo({120, 115});
    render(*canvas, 2);
    releaseAt({120, 115});
    settle();
    // No frame is drawn before the edit and the next drag.
    doc->change("Colour", [&](Drawing& d) {
        d.update(below, [](Item& i) { i.fill = RGBA{1, 1, 0, 1}; });
    });
    settle();
    pressAt({120, 115});
    moveTo({126, 118});
    const QImage frame = render(*canvas, 2);
    EXPECT_EQ(pixel(frame, {60, 60}), QColor(Qt::yellow));
    EXPECT_LE(largestDifference(frame, exactRender(2)), 2);
    releaseAt({126, 118});
}

TEST(CommonTranslation, FindsTheOneShiftOfEveryLeafOrNone) {
    Item a;
    a.kind = Kind::rect(10, 10);
    a.transform = AffineTransform::rotation(0.3) * AffineTransform::translation(5, 7);
    a.fill = RGBA{1, 0, 0, 1};
    Item b = a;
    b.id = Uuid::create();
    b.transform = AffineTransform::translation(100.1, -3);
    Item group;
    group.kind = Kind::group({a, b});

    auto moved = [](Item item, double dx, double dy) {
        item.apply(AffineTransform::translation(dx, dy));
        return item;
    };
    Item recoloured = moved(a, 3, 4);
    recoloured.fill = RGBA{0, 0, 1, 1};
    Item turned = a;
    turned.apply(AffineTransform::rotation(0.1));

    struct Case {
        QList<Item> from, to;
        std::optional<Point> shift;
    };
    const Case cases[] = {
        {{a, b}, {moved(a, 3, 4), moved(b, 3, 4)}, Point{3, 4}},
        {{group}, {moved(group, -2.5, 0.125)}, Point{-2.5, 0.125}},
        {{a, b}, {a, b}, Point{0, 0}},
        {{a, b}, {moved(a, 3, 4), moved(b, 3, 5)}, std::nullopt}, // two shifts
        {{a, b}, {moved(a, 3, 4), moved(b, 2, 4)}, std::nullopt}, // two shifts in x
        {{a, b}, {recoloured, moved(b, 3, 4)}, std::nullopt},     // another edit
        {{a}, {turned}, std::nullopt},                            // not a shift
        {{a, b}, {moved(b, 3, 4), moved(a, 3, 4)}, std::nullopt}, // another order
        {{a, b}, {moved(a, 3, 4)}, std::nullopt},                 // one less
        {{}, {}, std::nullopt},                                   // nothing moves
    };
    for (const Case& c : cases) {
        const std::optional<Point> shift = commonTranslation(c.from, c.to);
        ASSERT_EQ(shift.has_value(), c.shift.has_value());
        if (shift) {
            EXPECT_NEAR(shift->x, c.shift->x, translationTolerance);
            EXPECT_NEAR(shift->y, c.shift->y, translationTolerance);
        }
    }
}

TEST_F(DragFrameTest, TheFirstFrameAfterASelectionFindsItsBitmapsMade) {
    // A selection of the item the drag takes: the loop makes the drag's
    // bitmaps, at the window's density, before the press.
    const double backing = canvas->devicePixelRatioF();
    doc->setSelection({moving});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->dragBitmapsPending(); }, 10000));
    const int made = canvas->dragBitmapAllocations();
    EXPECT_GE(made, 3); // the pictures below, above and of both
    pressAt({125, 115});
    moveTo({131, 118});
    const QImage frame = render(*canvas, backing);
    EXPECT_TRUE(canvas->hasDragBitmaps());
    EXPECT_EQ(canvas->dragBitmapAllocations(), made);
    EXPECT_LE(largestDifference(frame, exactRender(backing)), 2);
    releaseAt({131, 118});
}

TEST_F(DragFrameTest, TheDragBitmapsTakeNoFreshMemoryOnTheWindowThread) {
    ASSERT_NO_FATAL_FAILURE(drawnAtANewSizeWithNothingKept());
    const int fresh = freshImageBlocks();
    const int made = canvas->dragBitmapAllocations();
    // A click selects the item: its drag's bitmaps are made ahead, on
    // memory touched on another thread first.
    pressAt({125, 115});
    releaseAt({125, 115});
    ASSERT_EQ(doc->selection(), QList<Uuid>{moving});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->dragBitmapsPending(); }, 10000));
    EXPECT_TRUE(canvas->moveLayersReady());
    EXPECT_GE(canvas->dragBitmapAllocations(), made + 3);
    EXPECT_EQ(freshImageBlocks(), fresh);
}

TEST_F(DragFrameTest, WithoutMemoryTheDragBitmapsStopWaitingAndTheDragDrawsAsUsual) {
    ASSERT_NO_FATAL_FAILURE(drawnAtANewSizeWithNothingKept());
    refuseFreshImageMemory(true);
    pressAt({125, 115});
    releaseAt({125, 115});
    const bool gaveUp = QTest::qWaitFor([&] { return !canvas->dragBitmapsPending(); }, 10000);
    refuseFreshImageMemory(false);
    ASSERT_EQ(doc->selection(), QList<Uuid>{moving});
    ASSERT_TRUE(gaveUp);
    // Memory back: the drag (pressed apart from the click: no double
    // click) makes what it needs itself.
    const double backing = canvas->devicePixelRatioF();
    const Point start = origin(moving);
    pressAt({133, 123});
    moveTo({139, 126});
    EXPECT_NE(origin(moving), start);
    EXPECT_LE(largestDifference(render(*canvas, backing), exactRender(backing)), 2);
    releaseAt({139, 126});
}

TEST_F(DragFrameTest, TheFirstMoveFrameFindsThePicturesOfTheItemsThatStayMade) {
    // A selection made: the loop paints the pictures of the items that
    // stay put at the window's density before the press, and the first
    // frame of the drag only adds the moving item, unless what those
    // pictures show changed since.
    struct Case {
        double backing;
        bool editBetween; // an item that stays put recoloured after they were made
        bool madeAhead;   // the first frame uses the pictures made ahead
    };
    const Case cases[] = {{1, false, true}, {1, true, false}, {2, false, false}};
    double press = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.backing << "x, edit " << c.editBetween);
        doc->setSelection({});
        doc->setSelection({moving});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->dragBitmapsPending(); }, 10000));
        EXPECT_TRUE(canvas->moveLayersReady());
        if (c.editBetween)
            doc->change(QStringLiteral("Colour"), [&](Drawing& d) {
                d.update(over, [&](Item& item) { item.fill = RGBA{0.9, 0.1, 0.6, 1}; });
            });
        const int painted = canvas->renderCache().moveLayers.serial;
        const QPointF from(120 + press, 112 + press);
        press += 8;
        pressAt(from);
        moveTo(from + QPointF(7, 5));
        const QImage frame = render(*canvas, c.backing);
        EXPECT_TRUE(canvas->hasDragBitmaps());
        EXPECT_EQ(canvas->renderCache().moveLayers.serial == painted, c.madeAhead);
        EXPECT_LE(largestDifference(frame, exactRender(c.backing)), 2);
        releaseAt(from + QPointF(7, 5));
    }
}

TEST_F(DragFrameTest, BitmapsOfALargeSelectionAreMadeOnceItsOutlinesAreWhole) {
    // Thousands of selected outlines are stroked in pieces, which take the
    // loop's turns first; the drag's bitmaps are made after them, not lost.
    QList<Item> many;
    for (int i = 0; i < 2000; ++i)
        many.append(rect(300 + (i % 50) * 9, 150 + (i / 50) * 9, 6, 6, red));
    doc->insert(many, QStringLiteral("Many"), true);
    QList<Uuid> selected{moving};
    for (const Item& item : doc->drawing.items)
        if (item.id != below && item.id != over && item.id != moving) selected.append(item.id);
    doc->setSelection(selected);
    bool waited = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            waited |=
                canvas->renderCache().overlays.selection.pending() && canvas->dragBitmapsPending();
            return !canvas->dragBitmapsPending();
        },
        10000));
    EXPECT_TRUE(waited); // the outlines did come in pieces
    EXPECT_FALSE(canvas->renderCache().overlays.selection.pending());
    EXPECT_TRUE(canvas->moveLayersReady());
}

} // namespace
} // namespace kestrova::test
