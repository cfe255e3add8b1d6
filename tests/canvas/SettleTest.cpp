// The sharp frame after a pan or a zoom settles: what it shows is what a
// fresh render of the whole canvas shows, and after a pan by whole pixels
// only the strips the pan uncovered are drawn.

#include "CanvasSupport.h"

#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "canvas/SceneReuse.h"
#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrova::test {
namespace {

class SettleTest : public UnitViewTest {
protected:
    // Curves stroked wider than a pixel, a text, a rotated square and a
    // half-transparent group of overlapping shapes, spread wider than the
    // canvas so pans uncover some of them.
    void addScene() {
        QList<Item> items;
        for (int i = 0; i < 12; ++i) {
            Item ring = shape(Kind::ellipse(90 + 7 * i, 60 + 5 * i),
                              AffineTransform::translation(-260 + 95.3 * i, -120 + 61.7 * (i % 5)),
                              RGBA{0.2, 0.6, 0.3, 1});
            ring.stroke = black;
            ring.strokeWidth = 2.5;
            items.append(ring);
        }
        items.append(text("Roboto", "Settled picture", 40, {60, 200}));
        Item square = rect(0, 0, 80, 80, blue);
        square.transform =
            AffineTransform::rotation(0.4).concatenating(AffineTransform::translation(420, 260));
        items.append(square);
        Item group;
        group.kind = Kind::group({rect(300, 40, 120, 90, red), rect(360, 80, 120, 90, blue)});
        group.opacity = 0.5;
        items.append(group);
        add(items);
    }

    // A redraw of the whole canvas into a bitmap of `backing` pixels per
    // view point.
    QImage frameAt(double backing) { return redrawOf(*canvas, backing); }
    // The redraws after the settle timer fired, until the render is
    // complete (a zoom's comes in pieces); the last one.
    QImage settledAt(double backing) {
        canvas->settle();
        QImage image;
        for (int redraws = 0; redraws < 1000; ++redraws) {
            image = frameAt(backing);
            if (!canvas->settling()) break;
        }
        EXPECT_FALSE(canvas->settling());
        return image;
    }
    // The same viewport rendered by a canvas that has drawn nothing before.
    QImage freshAt(double backing) {
        CanvasView fresh(doc.get());
        fresh.resize(canvas->size());
        fresh.setViewport(canvas->zoom(), canvas->origin());
        return redrawOf(fresh, backing);
    }
    // The artboard and grid alone at the canvas's viewport, 2 pixels per
    // point.
    QImage sheetOnly() {
        Document empty;
        empty.drawing = doc->drawing;
        empty.drawing.items.clear();
        CanvasView sheet(&empty);
        sheet.resize(canvas->size());
        sheet.setViewport(canvas->zoom(), canvas->origin());
        QImage image(canvas->width() * 2, canvas->height() * 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        sheet.draw(painter, sheet.rect());
        return image;
    }
};

// Drawing items onto the strips rather than through their own bitmaps
// gives the same pixels; any difference is a seam or a missing strip.
constexpr int tolerance = 0;

TEST_F(SettleTest, PansSettleToTheFreshPictureAtOneAndTwoPixelsPerPoint) {
    addScene();
    // Whole points, half a point (whole pixels at 2× only), a quarter
    // (whole pixels at neither), farther than the canvas.
    const Point pans[] = {{40, 0},    {0, -30}, {-25, 17},   {0.5, 0},
                          {-3, 0.25}, {700, 0}, {-650, 480}, {0, -0.5}};
    for (const double backing : {1.0, 2.0}) {
        canvas->setViewport(1.37, {13.25, 7.5}); // a fractional pixel at either density
        canvas->invalidateScene();
        frameAt(backing);
        for (const Point& step : pans) {
            SCOPED_TRACE(testing::Message()
                         << "backing " << backing << ", pan " << step.x << ", " << step.y);
            canvas->setOrigin(canvas->origin() + step);
            frameAt(backing); // the interim frame
            const qint64 pixels = canvas->renderedPixels();
            const QImage settled = settledAt(backing);
            const qint64 drawn = canvas->renderedPixels() - pixels;
            EXPECT_LE(largestDifference(settled, freshAt(backing)), tolerance);
            const qint64 all = qint64(settled.width()) * settled.height();
            const double dx = std::abs(step.x) * backing, dy = std::abs(step.y) * backing;
            const bool whole = dx == std::round(dx) && dy == std::round(dy);
            const qint64 shifted =
                std::llround(dx * settled.height() + dy * settled.width() - dx * dy);
            if (whole)
                EXPECT_EQ(drawn, std::min(all, shifted));
            else
                EXPECT_EQ(drawn, all);
        }
    }
}

TEST_F(SettleTest, AZoomSettlesToTheFreshPicture) {
    addScene();
    frame();
    canvas->setZoom(1.7, {333.3, 121.9});
    frame();
    const qint64 pixels = canvas->renderedPixels();
    const QImage settled = settledAt(2);
    EXPECT_EQ(canvas->renderedPixels() - pixels, qint64(settled.width()) * settled.height());
    EXPECT_LE(largestDifference(settled, freshAt(2)), tolerance);
}

// Bitmaps take the memory of earlier ones, whatever it held: none of it
// shows after a zoom, a pan or an edit, at either pixel density.
TEST_F(SettleTest, MemoryKeptFromOtherBitmapsNeverShows) {
    addScene();
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "backing " << backing);
        const QSize pixels(int(canvas->width() * backing), int(canvas->height() * backing));
        // Every block kept is the canvas's size and opaque magenta.
        auto spoil = [&] {
            dropKeptImageMemory();
            std::vector<QImage> images;
            for (int i = 0; i < 3; ++i) {
                images.push_back(reusedImage(pixels));
                images.back().fill(Qt::magenta);
            }
        };
        canvas->setViewport(1.37, {13.25, 7.5});
        frameAt(backing);
        spoil();
        canvas->setZoom(1.7, {333.3, 121.9});
        frameAt(backing);
        EXPECT_LE(largestDifference(settledAt(backing), freshAt(backing)), tolerance);
        spoil();
        canvas->setOrigin(canvas->origin() + Point(40, -30));
        frameAt(backing);
        EXPECT_LE(largestDifference(settledAt(backing), freshAt(backing)), tolerance);
        spoil();
        canvas->invalidateScene();
        EXPECT_LE(largestDifference(frameAt(backing), freshAt(backing)), tolerance);
    }
    dropKeptImageMemory();
}

TEST_F(SettleTest, AnEditBeforeTheSettleIsDrawnWhereThePanKeptPixels) {
    const Item a = rect(100, 100, 50, 50, red);
    add({a, rect(400, 100, 50, 50, red)});
    frame();
    canvas->setOrigin(canvas->origin() + Point(20, 0));
    frame();
    canvas->settle();
    // The settle dropped the bitmap; the item changes before the next
    // redraw, where the pan kept its old pixels.
    doc->change("Colour", [&](Drawing& d) { d.update(a.id, [](Item& i) { i.fill = blue; }); });
    const QImage settled = frame();
    EXPECT_EQ(at(settled, 145, 125), QColor(Qt::blue));
    EXPECT_EQ(largestDifference(settled, freshAt(2)), 0);

    // And after the edit, a pan keeps the changed item's new pixels.
    canvas->setOrigin(canvas->origin() + Point(-35, 10));
    frame();
    const qint64 pixels = canvas->renderedPixels();
    const QImage panned = settledAt(2);
    EXPECT_LT(canvas->renderedPixels() - pixels, qint64(settled.width()) * settled.height() / 4);
    EXPECT_EQ(at(panned, 110, 135), QColor(Qt::blue));
    EXPECT_LE(largestDifference(panned, freshAt(2)), tolerance);
}

// Pixels of the stand-in colour frame bitmaps are filled with before
// drawing: none means every pixel was drawn.
qint64 undrawn(const QImage& image) {
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == QColor(Qt::magenta).rgba()) ++n;
    return n;
}

TEST_F(SettleTest, AZoomSettlesInPiecesAndAStalePieceIsDropped) {
    addScene();
    canvas->settlePieceMs = 0; // a few items per redraw
    frame();
    canvas->setZoom(1.6, {120, 80});
    const QImage interim = frame();
    canvas->settle();
    const int renders = canvas->renderCount();
    QImage image = frame();
    EXPECT_TRUE(canvas->settling());
    EXPECT_EQ(image, interim); // the old picture, scaled, until the last piece
    // Zoomed again in the middle: the pieces drawn so far are dropped.
    canvas->setZoom(1.9, {300, 200});
    frame();
    EXPECT_FALSE(canvas->settling());
    EXPECT_TRUE(canvas->settlePending());
    canvas->settle();
    int redraws = 0;
    do {
        image = frame();
        ++redraws;
        EXPECT_EQ(undrawn(image), 0);
    } while (canvas->settling() && redraws < 100);
    EXPECT_GT(redraws, 2);
    EXPECT_EQ(canvas->renderCount(), renders + 1);
    EXPECT_EQ(largestDifference(image, freshAt(2)), 0);
}

// An item whose bitmap is large is drawn into it a band of rows per piece:
// one item takes several pieces, its bitmap is made once, and the settled
// picture is the one drawing the item whole gives.
TEST_F(SettleTest, ALargeItemSettlesInBandsToTheFreshPictureAtOneAndTwoPixelsPerPoint) {
    Item words = text("Roboto", "Settled picture", 40, {60, 200});
    words.stroke = black;
    words.strokeWidth = 1.5;
    add({words, rect(20, 20, 30, 30, red)});
    canvas->settlePieceMs = 0; // one band per redraw
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "backing " << backing);
        canvas->setViewport(1.1, {0.3, -0.45});
        settledAt(backing);
        const Point at = canvas->toView({170, 215});
        canvas->setZoom(3.3, {at.x, at.y});
        frameAt(backing); // the interim frame
        canvas->settle();
        const int bitmaps = canvas->itemBitmapRenders();
        QImage image;
        int redraws = 0;
        do {
            image = frameAt(backing);
            ++redraws;
        } while (canvas->settling() && redraws < 1000);
        EXPECT_GT(redraws, 2); // two items, more pieces
        EXPECT_EQ(canvas->itemBitmapRenders(), bitmaps + 1);
        EXPECT_EQ(undrawn(image), 0);
        EXPECT_LE(largestDifference(image, freshAt(backing)), tolerance);
    }
}

// A zoom about the origin leaves the origin where it was: the zoom alone
// makes the pieces drawn so far stale.
TEST_F(SettleTest, AZoomThatKeepsTheOriginAlsoDropsTheStalePieces) {
    addScene();
    canvas->settlePieceMs = 0; // a few items per redraw
    frame();
    canvas->setZoom(1.6, {120, 80});
    frame();
    canvas->settle();
    frame();
    ASSERT_TRUE(canvas->settling());
    const Point origin = canvas->origin();
    canvas->setZoom(1.9, origin);
    ASSERT_EQ(canvas->origin(), origin);
    frame();
    EXPECT_FALSE(canvas->settling());
    canvas->settle();
    QImage image;
    int redraws = 0;
    do {
        image = frame();
        ++redraws;
    } while (canvas->settling() && redraws < 100);
    EXPECT_EQ(largestDifference(image, freshAt(2)), 0);
}

TEST_F(SettleTest, InterimFramesShowTheOldPictureMovedAndTheSheetAroundIt) {
    addScene();
    doc->change("Grid", [](Drawing& d) { d.showGrid = true; });
    struct Step {
        Point pan;
        double zoom; // factor about (200, 150)
    };
    const Step steps[] = {{{100, 0}, 1}, {{-37, 25}, 1}, {{0, 0}, 0.8}, {{0, 0}, 1.3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.pan.x << ", " << step.pan.y << " × " << step.zoom);
        canvas->setViewport(1.1, {-20, -10});
        settledAt(2);
        const QImage before = frame(); // sharp
        canvas->setOrigin(canvas->origin() + step.pan);
        canvas->setZoom(canvas->zoom() * step.zoom, {200, 150});
        const QImage interim = frame();
        EXPECT_TRUE(canvas->settlePending());
        EXPECT_EQ(undrawn(interim), 0);
        if (step.zoom == 1) {
            // Where the old picture still covers the canvas, its pixels
            // moved; elsewhere the sheet, live.
            const QRect all = interim.rect();
            const QPoint shift(int(step.pan.x * 2), int(step.pan.y * 2));
            const QRect kept = all & all.translated(shift);
            EXPECT_EQ(interim.copy(kept), before.copy(kept.translated(-shift)));
            const QImage sheet = sheetOnly();
            for (const QRect& part : uncoveredBy(shift, all.size()))
                EXPECT_EQ(interim.copy(part), sheet.copy(part));
        }
    }
}

// A shown canvas, panned and zoomed with the wheel: Qt's events, the
// settle timer and the window's own redraw.
class ShownSettleTest : public SettleTest {
protected:
    void SetUp() override {
        SettleTest::SetUp();
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->setViewport(1.21, {-17.5, 3.25});
        addScene();
    }
    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(350, 250);
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.get(), &e);
    }
    // The window's redraw once the settle timer fired.
    QImage settled() {
        EXPECT_TRUE(canvas->settlePending());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->settlePending(); }, 2000));
        return canvas->grab().toImage();
    }
};

TEST_F(ShownSettleTest, AWheelPanDrawsOnlyTheUncoveredStrips) {
    const double backing = canvas->devicePixelRatioF();
    canvas->grab();
    const int renders = canvas->renderCount();
    // Two notches down and one sideways (with Shift): 20 points up, 10 left.
    wheel({0, -120}, Qt::NoModifier);
    canvas->grab();
    wheel({0, -120}, Qt::NoModifier);
    canvas->grab();
    wheel({0, -120}, Qt::ShiftModifier);
    canvas->grab();
    EXPECT_EQ(canvas->renderCount(), renders); // the interim frames render nothing
    const qint64 pixels = canvas->renderedPixels();
    const QImage image = settled();
    EXPECT_EQ(canvas->renderCount(), renders + 1);
    const qint64 w = image.width(), h = image.height();
    const qint64 dx = std::llround(10 * backing), dy = std::llround(20 * backing);
    EXPECT_EQ(canvas->renderedPixels() - pixels, dx * h + dy * w - dx * dy);
    EXPECT_LE(largestDifference(image, freshAt(backing)), tolerance);
}

TEST_F(ShownSettleTest, AWheelZoomSettlesToTheFreshPicture) {
    const double backing = canvas->devicePixelRatioF();
    canvas->settlePieceMs = 0; // pieces over several of the window's redraws
    canvas->grab();
    wheel({0, 120}, Qt::ControlModifier);
    canvas->grab();
    wheel({0, 120}, Qt::ControlModifier);
    canvas->grab();
    EXPECT_NEAR(canvas->zoom(), 1.21 * std::exp(0.16), 1e-9);
    EXPECT_TRUE(canvas->settlePending());
    const int renders = canvas->renderCount();
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending() && !canvas->settling() &&
                                 canvas->renderCount() == renders + 1,
                             5000);
    const QImage image = canvas->grab().toImage();
    EXPECT_EQ(canvas->renderCount(), renders + 1);
    EXPECT_LE(largestDifference(image, freshAt(backing)), tolerance);
}

// The settle after a zoom draws into a bitmap of its own while the old
// picture shows scaled: its memory is touched on another thread, not
// taken fresh on the window's.
TEST_F(ShownSettleTest, AWheelZoomSettlesWithoutFreshMemoryOnTheWindowThread) {
    const double backing = canvas->devicePixelRatioF();
    canvas->grab();
    dropKeptImageMemory();
    const int fresh = freshImageBlocks();
    wheel({0, 120}, Qt::ControlModifier);
    canvas->grab(); // the old picture, scaled
    const int renders = canvas->renderCount();
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending() && !canvas->settling() &&
                                 canvas->renderCount() == renders + 1,
                             5000);
    EXPECT_EQ(freshImageBlocks(), fresh);
    EXPECT_LE(largestDifference(canvas->grab().toImage(), freshAt(backing)), tolerance);
}

// A closed zigzag of 2 × (teeth + 1) corners in the box, filled green and
// stroked: a path costly enough to get a bitmap of its own.
Item zigzag(double x, double y, double w, double h, int teeth) {
    QList<PathNode> nodes;
    for (int i = 0; i <= teeth; ++i)
        nodes.append(PathNode::corner({x + (i % 2 ? w : 0.8 * w), y + h * i / teeth}));
    for (int i = teeth; i >= 0; --i)
        nodes.append(PathNode::corner({x + (i % 2 ? 0.2 * w : 0), y + h * i / teeth}));
    Item item;
    item.kind = Kind::path({SubPath{nodes, true}});
    item.fill = RGBA{0.2, 0.6, 0.3, 1};
    item.stroke = RGBA{0, 0, 0, 1};
    item.strokeWidth = 3;
    return item;
}

// Deeper into an item larger than the canvas: its bitmap at the zoom before
// is dropped when the settle begins, and the one drawn for the new zoom
// takes its memory instead of fresh memory on the window's thread.
TEST_F(ShownSettleTest, ADeeperZoomDrawsTheItemBitmapOnTheMemoryOfTheOneBefore) {
    const double backing = canvas->devicePixelRatioF();
    add({zigzag(-200, -200, 1200, 900, 80)});
    auto zoomIn = [&] {
        wheel({0, 120}, Qt::ControlModifier);
        canvas->grab(); // the old picture, scaled
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending() && !canvas->settling(), 5000);
    };
    canvas->grab();
    zoomIn();
    dropKeptImageMemory(); // only the bitmaps held now
    const int fresh = freshImageBlocks();
    const int bitmaps = canvas->itemBitmapRenders();
    zoomIn();
    EXPECT_GT(canvas->itemBitmapRenders(), bitmaps);
    EXPECT_EQ(freshImageBlocks(), fresh);
    EXPECT_LE(largestDifference(canvas->grab().toImage(), freshAt(backing)), tolerance);
}

// Without memory to make ahead the settle does not wait for it: it runs
// once the worker gives up, and the picture is whole again once memory
// returns.
TEST_F(ShownSettleTest, AWheelZoomSettlesWhenNoMemoryCanBeMadeAhead) {
    const double backing = canvas->devicePixelRatioF();
    canvas->grab();
    dropKeptImageMemory();
    refuseFreshImageMemory(true);
    wheel({0, 120}, Qt::ControlModifier);
    canvas->grab(); // the old picture, scaled
    const bool settled =
        QTest::qWaitFor([&] { return !canvas->settlePending() && !canvas->settling(); }, 10000);
    refuseFreshImageMemory(false);
    ASSERT_TRUE(settled);
    canvas->update();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !canvas->settlePending() && !canvas->settling(); }, 10000));
    EXPECT_LE(largestDifference(canvas->grab().toImage(), freshAt(backing)), tolerance);
}

// Zooms whose settles come in pieces of no time at all: the bitmap a
// settle draws into (the last picture's memory) is cleared over several
// pieces, and a small path that cost more than half a piece when last
// drawn at once is drawn in bands at the next zoom. Each settled zoom is
// what a fresh render shows.
TEST_F(ShownSettleTest, ZoomsSettledInPiecesOfNoTimeShowTheFreshPicture) {
    const double backing = canvas->devicePixelRatioF();
    add({zigzag(250, 120, 70, 60, 40)});
    canvas->settlePieceMs = 0;
    canvas->grab();
    for (const int angle : {120, 120, -120, 120}) {
        SCOPED_TRACE(angle);
        wheel({0, angle}, Qt::ControlModifier);
        canvas->grab(); // the old picture, scaled
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->settlePending() && !canvas->settling(), 5000);
        EXPECT_LE(largestDifference(canvas->grab().toImage(), freshAt(backing)), tolerance);
    }
}

// The settle after a zoom starts its pieces itself: the window already
// shows the old picture scaled, so it is redrawn once, with the last piece.
TEST_F(ShownSettleTest, AZoomSettlesWithOneRedrawOfTheWindow) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    const double backing = canvas->devicePixelRatioF();
    canvas->settlePieceMs = 0; // pieces over several turns of the event loop
    canvas->grab();
    wheel({0, 120}, Qt::ControlModifier);
    QApplication::processEvents(); // the wheel's redraw
    ASSERT_TRUE(canvas->settlePending());
    canvas->installEventFilter(&counter);
    canvas->settle();
    EXPECT_TRUE(canvas->settling()); // begun without waiting for a redraw
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->settling() && counter.paints > 0, 5000);
    EXPECT_EQ(counter.paints, 1);
    canvas->removeEventFilter(&counter);
    EXPECT_LE(largestDifference(canvas->grab().toImage(), freshAt(backing)), tolerance);
}

// The pieces after the first come between events, without redraws: a zoom
// alone (the origin kept) in between makes them stale, and the next piece
// is not drawn into the render for the old zoom.
TEST_F(ShownSettleTest, AZoomAloneBetweenQueuedPiecesDropsThem) {
    const double backing = canvas->devicePixelRatioF();
    canvas->settlePieceMs = 0; // one item in the first piece
    canvas->grab();
    wheel({0, 120}, Qt::ControlModifier);
    canvas->grab();
    canvas->settle();
    canvas->grab(); // the first piece; the next is queued
    ASSERT_TRUE(canvas->settling());
    const int renders = canvas->renderCount();
    const Point origin = canvas->origin();
    canvas->setZoom(canvas->zoom() * 1.2, origin);
    ASSERT_EQ(canvas->origin(), origin);
    canvas->settlePieceMs = 1e6; // the queued piece would complete the render
    QTRY_VERIFY_WITH_TIMEOUT(
        !canvas->settlePending() && !canvas->settling() && canvas->renderCount() > renders, 5000);
    const QImage image = canvas->grab().toImage();
    EXPECT_FALSE(canvas->settlePending()); // what it shows is the settled picture
    EXPECT_EQ(canvas->renderCount(), renders + 1);
    EXPECT_LE(largestDifference(image, freshAt(backing)), tolerance);
}

TEST_F(SettleTest, ZoomsInAndOutSettleInPiecesToTheFreshPictureAtOneAndTwoPixelsPerPoint) {
    addScene();
    canvas->settlePieceMs = 0; // a few items per redraw
    struct Step {
        double zoom; // the new zoom, about `about`
        Point about;
    };
    const Step steps[] = {{1.45, {333.3, 121.9}}, {0.62, {120, 80}}, {2.9, {401.7, 33.1}}};
    for (const double backing : {1.0, 2.0}) {
        canvas->setViewport(1.1, {0.3, -0.45});
        settledAt(backing);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "backing " << backing << ", zoom " << step.zoom);
            canvas->setZoom(step.zoom, step.about);
            frameAt(backing); // the interim frame
            const QImage settled = settledAt(backing);
            EXPECT_EQ(undrawn(settled), 0);
            EXPECT_LE(largestDifference(settled, freshAt(backing)), tolerance);
        }
    }
}

} // namespace
} // namespace kestrova::test
