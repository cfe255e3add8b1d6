// The scene bitmap and the drag bitmaps: when the items are rendered again
// and when a redraw only copies or scales what was rendered before.

#include "CanvasSupport.h"

#include <QTest>

namespace kestrova::test {
namespace {

// Checks when the canvas renders its items by comparing renderCount() before and after redraws,
// and reads pixels so that a bitmap reused with the wrong content fails too. The scene bitmap
// lasts until the items or the canvas size change; zooming and panning reuse it, moved or scaled,
// until a timer drops it. During a drag, separate bitmaps hold what lies below and above the
// moving items. These tests set `drag` and `dragStarted` by hand, without pointer events, and the
// set-up draws at two pixels per point.
class RenderCacheTest : public UnitViewTest {};

TEST_F(RenderCacheTest, RepeatedRedrawsRenderOnceAndThenCopy) {
    add({rect(100, 100, 50, 50, red)});
    const QImage first = frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    // Compares whole images, so a copy that is off by a pixel or drawn twice over itself would
    // show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), first);
    EXPECT_EQ(canvas->renderCount(), 1);
    EXPECT_EQ(at(first, 125, 125), QColor(Qt::red));
}

TEST_F(RenderCacheTest, OnlyAChangeOfTheItemsRendersAgain) {
    const Item child = rect(100, 100, 50, 50, red);
    Item group;
    group.kind = Kind::group({child, rect(300, 100, 20, 20, blue)});
    add({group});
    frame();
    const QImage before = frame(); // a cached redraw
    ASSERT_EQ(canvas->renderCount(), 1);
    // The same spot is read again after the sheet changes, so its white has to be known first.
    EXPECT_EQ(at(before, 400.5, 58.5), QColor(Qt::white));

    // Artboards, grid, canvas colour and unit are drawn live.
    doc->change("Sheet", [](Drawing& d) {
        d.boards[0].color = {0.9, 0.9, 1, 1};
        d.showGrid = true;
        d.unit = Unit::mm;
        d.canvasColor = RGBA{0.2, 0.2, 0.2, 1};
    });
    const QImage sheet = frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    const QColor board = at(sheet, 400.5, 58.5); // between grid lines
    // 0.9 of 255 is 229.5, hence 230 with a tolerance of 1. The canvas colour 0.2 gives 51, read
    // at a point outside the artboard.
    EXPECT_NEAR(board.red(), 230, 1);
    EXPECT_EQ(board.blue(), 255);
    EXPECT_EQ(at(sheet, 690, 490).rgb(), qRgb(51, 51, 51));

    // A change deep inside a group renders again.
    doc->change("Colour", [&](Drawing& d) { d.update(child.id, [](Item& i) { i.fill = blue; }); });
    const QImage changed = frame();
    EXPECT_EQ(canvas->renderCount(), 2);
    EXPECT_EQ(at(changed, 125, 125), QColor(Qt::blue));
}

TEST_F(RenderCacheTest, ZoomingScalesTheBitmapUntilTheSettleTimerRenders) {
    add({rect(100, 100, 50, 50, red)});
    frame();
    ASSERT_EQ(canvas->renderCount(), 1);

    // Zooms about the view's corner, so world points are simply multiplied. The edge at 100 moves
    // to 200, and 190 stays white.
    canvas->setZoom(2, {0, 0});
    const QImage scaled = frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    EXPECT_TRUE(canvas->settlePending());
    // The old bitmap at twice its size: the square now spans 200…300.
    EXPECT_EQ(at(scaled, 250, 250), QColor(Qt::red));
    EXPECT_EQ(at(scaled, 190, 250), QColor(Qt::white));

    // Further steps restart the timer; only its firing drops the bitmap.
    canvas->setZoom(2.5, {0, 0});
    frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    // Runs the event loop while waiting, without which the timer could not fire.
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending(), 2000);
    // The timer only drops the bitmap. Rendering waits for the next redraw, which raises the count
    // to 2.
    EXPECT_FALSE(canvas->hasSceneBitmap());
    const QImage settled = frame();
    EXPECT_EQ(canvas->renderCount(), 2);
    EXPECT_EQ(at(settled, 300, 300), QColor(Qt::red));
}

TEST_F(RenderCacheTest, PanningShiftsTheBitmapWithEmptyMarginsUntilTheSettle) {
    // The first square spans -40 to -10, outside the view, so the bitmap lacks it. Panning by 100
    // puts it at 60 to 90, around the point read at 75, and the second one at 200 to 230.
    add({rect(-40, 100, 30, 30, red), rect(100, 100, 30, 30, red)});
    frame();
    canvas->scrollWheel({0, 0}, {10, 0}, false, false, false); // 100 points right
    const QImage shifted = frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    EXPECT_EQ(at(shifted, 215, 115), QColor(Qt::red));
    // Left of the canvas at rendering: missing until the settle.
    EXPECT_NE(at(shifted, 75, 115), QColor(Qt::red));
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending(), 2000);
    EXPECT_EQ(at(frame(), 75, 115), QColor(Qt::red));
    EXPECT_EQ(canvas->renderCount(), 2);
}

TEST_F(RenderCacheTest, AnItemChangeRendersEvenWhileZooming) {
    const Item a = rect(100, 100, 50, 50, red);
    add({a});
    frame();
    canvas->magnify({0, 0}, 0.5);
    frame();
    EXPECT_EQ(canvas->renderCount(), 1);
    doc->change("Colour", [&](Drawing& d) { d.update(a.id, [](Item& i) { i.fill = blue; }); });
    // At zoom 1 the square ends at 150, so blue at 180 proves the new colour and the new zoom
    // together. A change of the items does not wait for the timer.
    EXPECT_EQ(at(frame(), 180, 180), QColor(Qt::blue));
    EXPECT_EQ(canvas->renderCount(), 2);
}

TEST_F(RenderCacheTest, AResizeRendersAgainAndAZeroWidthCanvasRendersNothing) {
    add({rect(100, 100, 50, 50, red)});
    frame();
    canvas->resize(600, 500);
    frame();
    EXPECT_EQ(canvas->renderCount(), 2);
    canvas->resize(0, 500);
    // Drops the bitmap, so the draw below has reason to render and only the zero width holds it
    // back.
    canvas->invalidateScene();
    // A separate target, since an image of zero width cannot be painted on.
    QImage none(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&none);
    canvas->draw(painter, QRectF(0, 0, 5, 5));
    EXPECT_EQ(canvas->renderCount(), 2);
    EXPECT_TRUE(canvas->renderLayer(doc->drawing.items, 2).isNull());
}

TEST_F(RenderCacheTest, AMoveDragDrawsThroughTwoBitmapsMadeOnce) {
    const Item a = rect(100, 100, 100, 100, red);
    const Item between = rect(150, 150, 100, 100, {0, 1, 0, 1});
    const Item c = rect(180, 180, 100, 100, blue);
    add({a, between, c});
    // The selection leaves out the middle item, so the moving items lie on both sides of one that
    // stays.
    doc->setSelection({a.id, c.id});
    frame();
    ASSERT_EQ(canvas->renderCount(), 1);

    canvas->drag = DragCase::Move{{0, 0}, {}, Rect::null(), false};
    frame(); // not yet past the threshold: the scene bitmap
    EXPECT_FALSE(canvas->cacheableDrag());
    EXPECT_EQ(canvas->renderCount(), 1);

    canvas->dragStarted = true;
    ASSERT_TRUE(canvas->cacheableDrag());
    doc->beginGesture();
    for (int step = 1; step <= 3; ++step) {
        // Changes the drawing directly inside the open gesture, which goes round doc->change(), so
        // the test has to post the notification itself.
        doc->drawing.update(
            c.id, [&](Item& i) { i.transform = AffineTransform::translation(180 + step, 180); });
        NotificationCenter::shared().post(Notifications::drawingChanged, doc.get());
        const QImage image = frame();
        // The unselected item between the moving ones shows above both.
        EXPECT_EQ(at(image, 220, 220), QColor(Qt::green));
        EXPECT_EQ(at(image, 270, 270), QColor(Qt::blue));
        EXPECT_EQ(at(image, 120, 120), QColor(Qt::red));
    }
    // The item above the moving ones, once; none is below them.
    EXPECT_EQ(canvas->renderCount(), 2);
    EXPECT_TRUE(canvas->hasDragBitmaps());

    // A viewport change makes it again.
    canvas->setOrigin({1, 0});
    frame();
    EXPECT_EQ(canvas->renderCount(), 3);

    canvas->drag.reset();
    doc->endGesture("Move");
    frame();
    EXPECT_FALSE(canvas->hasDragBitmaps());
    // With the drag over, the scene bitmap is needed again, but `c` has moved and the view has
    // shifted since it was made, so it is rendered once more.
    EXPECT_EQ(canvas->renderCount(), 4);
}

TEST_F(RenderCacheTest, WhichDragsAreCached) {
    struct Case {
        CanvasView::Drag drag;
        bool started;
        bool cached;
    };
    // Move and Create appear twice because they count only once the drag has started, while
    // PenHandle counts without that. Drags that merely pan or select are not cached.
    const Case cases[] = {
        {DragCase::Pan{}, true, false},         {DragCase::Marquee{}, true, false},
        {DragCase::Move{}, true, true},         {DragCase::Move{}, false, false},
        {DragCase::Resize{}, true, true},       {DragCase::Rotate{}, true, true},
        {DragCase::Radius{}, true, true},       {DragCase::BoardMove{}, true, true},
        {DragCase::BoardResize{}, true, false}, {DragCase::BoardCreate{}, true, false},
        {DragCase::Create{}, true, true},       {DragCase::Create{}, false, false},
        {DragCase::PenHandle{}, false, true},   {DragCase::Nodes{}, true, true},
        {DragCase::Handle{}, true, true},       {DragCase::NodeMarquee{}, true, false},
        {DragCase::TextSelect{}, true, false},
    };
    for (const Case& c : cases) {
        canvas->drag = c.drag;
        // The index of the drag's alternative is printed on failure, since the loop alone would
        // not tell which case it was.
        canvas->dragStarted = c.started;
        EXPECT_EQ(canvas->cacheableDrag(), c.cached) << c.drag.index();
    }
    canvas->drag.reset();
    EXPECT_FALSE(canvas->cacheableDrag());
    // The id belongs to no item; the text mode by itself is enough. It holds without a drag and
    // even during a pan, which is not cached in the loop above.
    canvas->mode = CanvasView::Mode::text(Uuid::create());
    EXPECT_TRUE(canvas->cacheableDrag());
    canvas->drag = DragCase::Pan{};
    EXPECT_TRUE(canvas->cacheableDrag());
}

TEST_F(RenderCacheTest, MovingTheTopItemsMakesNoAboveBitmap) {
    const Item a = rect(100, 100, 50, 50, red);
    const Item top = rect(120, 120, 50, 50, blue);
    add({a, top});
    doc->setSelection({top.id});
    canvas->drag = DragCase::Move{};
    canvas->dragStarted = true;
    const std::optional<CanvasView::DragLayers> layers = canvas->dragLayers();
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->moving.size(), 1);
    EXPECT_EQ(layers->movingIDs, QSet<Uuid>{top.id});
    EXPECT_TRUE(layers->above.isNull());
    // Pixel 250 is world point 125, which both squares cover. Red means the moving blue item was
    // left out of the lower bitmap.
    EXPECT_EQ(layers->below.pixelColor(250, 250), QColor(Qt::red));
}

TEST_F(RenderCacheTest, DragBitmapsFollowTheMovingItemsAtTheSameViewport) {
    const Item a = rect(100, 100, 50, 50, red);
    const Item top = rect(120, 120, 50, 50, blue);
    add({a, top});
    canvas->drag = DragCase::Move{};
    canvas->dragStarted = true;
    // The same viewport each time: only the moving set tells them apart.
    const struct {
        QList<Uuid> selection;
        QColor below; // at a point both items cover
        QSet<Uuid> moving;
    } cases[] = {
        {{top.id}, QColor(Qt::red), {top.id}},
        {{a.id}, QColor(Qt::transparent), {a.id}},
        {{a.id, top.id}, QColor(Qt::transparent), {a.id, top.id}},
        {{top.id}, QColor(Qt::red), {top.id}},
    };
    for (const auto& c : cases) {
        doc->setSelection(c.selection);
        const std::optional<CanvasView::DragLayers> layers = canvas->dragLayers();
        ASSERT_TRUE(layers);
        EXPECT_EQ(layers->movingIDs, c.moving);
        EXPECT_EQ(layers->moving.size(), c.moving.size());
        // A layer without items is no bitmap.
        const QColor below =
            layers->below.isNull() ? QColor(Qt::transparent) : layers->below.pixelColor(250, 250);
        // Compares any fully transparent pixel as the same colour, whatever its colour channels
        // hold.
        EXPECT_EQ(below.alpha() == 0 ? QColor(Qt::transparent) : below, c.below);
        // The item that does not move is above the moving one, or nowhere.
        EXPECT_EQ(!layers->above.isNull(), c.moving == QSet<Uuid>{a.id});
        if (!layers->above.isNull()) {
            EXPECT_NE(layers->above.pixelColor(250, 250).alpha(), 0);
        }
    }
}

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

TEST_F(RenderCacheTest, AShownCanvasPaintsAtItsWindowsPixelDensity) {
    add({rect(100, 100, 50, 50, red)});
    canvas->show();
    // Read from the shown window, so the test fits any screen. At a density of 1.5 the point 125
    // becomes pixel 187, inside the square's 150 to 225.
    const double backing = canvas->devicePixelRatioF();
    EXPECT_EQ(canvas->backingScale(), backing);
    const QImage image = canvas->grab().toImage();
    EXPECT_EQ(image.pixelColor(int(125 * backing), int(125 * backing)), QColor(Qt::red));
    EXPECT_EQ(canvas->renderCount(), 1);
    // A second paint of the unchanged window must copy the bitmap, so the count stays at 1.
    canvas->grab();
    EXPECT_EQ(canvas->renderCount(), 1);
}

} // namespace
} // namespace kestrova::test
