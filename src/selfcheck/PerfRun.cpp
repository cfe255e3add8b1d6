// The performance run: a busy drawing (sixty texts, forty of them turned
// into stroked outlines, and a large picture), then the canvas's hot paths
// timed by drawing it into an offscreen bitmap of two pixels per point: a
// full redraw after an edit, a cached redraw, a zoom step, a hover hit test
// and a drag step; then the die-line preview of the texts and outlines as
// they are nudged. The numbers are for the developer; nothing is checked.

#include "selfcheck/FixtureText.h"
#include "selfcheck/SelfTest.h"

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/DieLineRunner.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/NotificationCenter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace kestrova {
namespace selfcheck {

namespace {

constexpr double zoomFactor = 1.01;

// The system teal of the platform's palette.
const QColor teal(48, 176, 199);

QList<Item> busyTexts() {
    const TextSpec textSpec = selfcheck::fixtureText(QStringLiteral("Happy birthday\nlittle one"),
                                                     QStringLiteral("Pacifico"), 36);
    QList<Item> items;
    for (int i = 0; i < 60; ++i) {
        Item item;
        item.name = QStringLiteral("T") + QString::number(i);
        item.kind = Kind::text(textSpec);
        item.fill = RGBA{0.78, 0.78, 0.78, 1};
        item.strokeWidth = 1;
        item.transform = AffineTransform::translation(140.0 * (i % 6), 85.0 * (i / 6));
        items.append(item);
    }
    return items;
}

// An item's filled area as smooth closed curves, stroked black.
Item strokedOutline(const Item& item) {
    Item path;
    path.id = item.id;
    path.name = item.name;
    path.kind = Kind::path(PathOps::fit(PathOps::area(QList<Item>{item})));
    path.stroke = RGBA{0, 0, 0, 1};
    path.strokeWidth = 1;
    return path;
}

Item bigPicture() {
    QImage bitmap(4000, 3000, QImage::Format_RGB32);
    bitmap.fill(teal);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "JPEG");
    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{bytes, 432, 324});
    item.transform = AffineTransform::translation(20, 20);
    item.strokeWidth = 1;
    item.opacity = 0.6;
    return item;
}

// Runs `body` n times and writes the mean wall-clock time of one run.
void time(const LineWriter& write, const QString& name, int n, const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        body();
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    write(timingLine(name, elapsed.count() / n));
}

} // namespace

QString canvasLine(int width, int height) {
    return QStringLiteral("canvas ") + QString::number(width) + QStringLiteral("×") +
           QString::number(height) + QStringLiteral(" px");
}

QString timingLine(const QString& name, double msEach) {
    return name + QString::asprintf(": %.2f ms each", msEach);
}

void zoomSteps(CanvasView& canvas, int steps, const std::function<void()>& frame) {
    const Point centre(canvas.width() / 2.0, canvas.height() / 2.0);
    for (int i = 0; i < steps; ++i) {
        canvas.setZoom(canvas.zoom() * zoomFactor, centre);
        frame();
    }
    // Straight back by the same factor, without a redraw or a report; kept
    // within the limits, as the steps may have stopped at the upper one.
    canvas.setViewport(std::clamp(canvas.zoom() / std::pow(zoomFactor, steps), CanvasView::minZoom,
                                  CanvasView::maxZoom),
                       canvas.origin());
}

QList<Item> perfDrawing(Document& document) {
    const UndoGroup undoGroup = undoGroupOf(document);
    const QList<Item> texts = busyTexts();
    QList<Uuid> ids;
    for (const Item& item : texts)
        ids.append(item.id);
    undoGroup([&] { document.insert(texts, QStringLiteral("Perf"), true); });
    document.setSelection(ids.mid(0, 40));
    undoGroup([&] { document.outline(); });
    QList<Item> outlines;
    for (const Uuid& id : document.selection())
        if (const std::optional<Item> item = document.drawing.find(id))
            outlines.append(strokedOutline(*item));
    undoGroup([&] {
        document.change(QStringLiteral("Weld"), [&](Drawing& drawing) {
            for (const Item& outline : outlines)
                drawing.update(outline.id, [&](Item& item) { item = outline; });
        });
    });
    const Item picture = bigPicture();
    undoGroup([&] { document.insert({picture}, QStringLiteral("Place Image"), true); });
    document.setSelection({});
    return outlines;
}

void perfRun(Document& document, CanvasView& canvas, const LineWriter& write) {
    const UndoGroup undoGroup = undoGroupOf(document);

    // The drawing.
    const QList<Item> outlines = perfDrawing(document);
    canvas.fitSheet();

    // The offscreen target: one canvas point covers two pixels, y down. The
    // bitmap's pixel density scales every painter on it by two, so the
    // canvas makes its bitmaps at that resolution.
    const int width = int(2 * canvas.width());
    const int height = int(2 * canvas.height());
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const QRectF bounds = canvas.rect();
    const auto frame = [&] {
        QPainter painter(&target);
        canvas.draw(painter, bounds);
    };

    write(canvasLine(width, height));
    frame();

    time(write, QStringLiteral("full redraw after an edit"), 10, [&] {
        canvas.invalidateScene();
        frame();
    });
    time(write, QStringLiteral("redraw for hover or selection (cached)"), 20, frame);
    {
        const auto start = std::chrono::steady_clock::now();
        zoomSteps(canvas, 20, frame);
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        write(timingLine(QStringLiteral("pan/zoom frame (scaled picture)"), elapsed.count() / 20));
    }

    // Hover: a grid of points over the visible part of the drawing.
    const Rect visible = canvas.visibleWorld();
    QList<Point> points;
    for (int k = 0; k < 200; ++k)
        points.append({visible.minX() + visible.width() * (k % 20) / 20,
                       visible.minY() + visible.height() * (k / 20) / 10});
    for (const Point& p : points)
        (void)canvas.hitTest(p, false);
    std::random_device entropy;
    std::mt19937 random(entropy());
    std::uniform_int_distribution<qsizetype> pick(0, points.size() - 1);
    time(write, QStringLiteral("hover hit test"), 200,
         [&] { (void)canvas.hitTest(points[pick(random)], false); });

    // Drag: the 21st outline moved point by point to the right, the way a
    // move gesture writes the drawing and tells its observers.
    if (outlines.size() > 20) {
        const Item start = outlines[20];
        document.setSelection({start.id});
        DragCase::Move move;
        move.start = Point(0, 0);
        move.items.insert(start.id, start);
        move.bounds = Geometry::shared().worldBounds(start);
        canvas.drag = move;
        canvas.dragStarted = true;
        document.beginGesture();
        frame();
        double d = 0;
        time(write, QStringLiteral("drag frame (model + panels + redraw)"), 30, [&] {
            d += 1;
            document.beginGesture();
            document.drawing.update(start.id, [&](Item& item) {
                item = start;
                item.apply(AffineTransform::translation(d, 0));
            });
            NotificationCenter::shared().post(Notifications::drawingChanged, &document);
            frame();
        });
        canvas.drag.reset();
        canvas.dragStarted = false;
        undoGroup([&] { document.endGesture(QStringLiteral("Move")); });
    }

    // Die-line preview of the texts and outlines, at the panel's first
    // settings (9 pt out, smoothed by 4.5 pt): what asking for the first
    // preview costs the window's thread (the items' ink is gathered), then,
    // nudged a point at a time, what asking costs and how long until the
    // outline is there to show.
    {
        QList<Item> art;
        for (const Item& item : document.drawing.items)
            if (!item.kind.isImage()) art.append(item);
        DieLineRunner runner;
        int shown = 0;
        const auto done = [&](const QList<SubPath>&) { ++shown; };
        // Only the runner's posted delivery is let through, no timers: the
        // run's edits are not the user's and must not be autosaved.
        const auto arrive = [&] {
            runner.waitForIdle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        };
        time(write, QStringLiteral("die-line preview, first, window's thread"), 1,
             [&] { runner.run(art, 9, 4.5, false, done); });
        arrive();
        // Once more, should fonts have arrived meanwhile.
        runner.run(art, 9, 4.5, false, done);
        arrive();
        constexpr int nudges = 10;
        std::chrono::duration<double, std::milli> asking{0}, until{0};
        for (int i = 0; i < nudges; ++i) {
            for (Item& item : art)
                item.apply(AffineTransform::translation(1, 0));
            const auto start = std::chrono::steady_clock::now();
            runner.run(art, 9, 4.5, false, done);
            asking += std::chrono::steady_clock::now() - start;
            arrive();
            until += std::chrono::steady_clock::now() - start;
        }
        write(timingLine(QStringLiteral("die-line preview after a nudge, window's thread"),
                         asking.count() / nudges));
        write(timingLine(QStringLiteral("die-line preview after a nudge, until shown"),
                         until.count() / nudges));
    }
}

} // namespace selfcheck

void SelfTest::perf(Document& document, WindowController& controller) {
    // Every line is out the moment it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (CanvasView* canvas = controller.canvas())
        selfcheck::perfRun(document, *canvas, [](const QString& line) {
            const QByteArray bytes = line.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        });
    // The run's edits are not the user's: the program ends without asking
    // whether to save them (quitting would close the window and ask).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace kestrova
