// The render after zooming or panning stops. A pan by whole pixels keeps
// what the last scene bitmap holds and draws the uncovered strips only; a
// zoom draws every item again, in pieces spread over redraws so that no
// redraw keeps the pointer and keys waiting for long, showing the last
// picture scaled until the new one is complete.

#include "canvas/CanvasView.h"
#include "canvas/SceneReuse.h"

#include "document/Document.h"

#include <QPainter>

#include <ctime>
#include <utility>

namespace kestrova {

QImage CanvasView::renderScene(double backing) {
    std::optional<SceneCache> before = std::exchange(settledFrom_, std::nullopt);
    pieces_.reset();
    Document* d = doc();
    if (!d) return {};
    const QSizeF size(width(), height());
    const bool sameItems =
        before && before->version == version_ && before->size == size && before->backing == backing;
    std::optional<QPoint> shift;
    if (sameItems && before->zoom == zoom) shift = wholePixelShift(before->origin, origin, backing);
    if (!shift) {
        const int pw = int(width() * backing);
        const int ph = int(height() * backing);
        if (!sameItems || pw <= 0 || ph <= 0) return renderLayer(d->drawing.items, backing);
        QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return renderLayer(d->drawing.items, backing);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(backing);
        pieces_ =
            ScenePieces{std::move(*before),
                        SceneCache{image, version_, zoom, origin, size, backing}, d->drawing.items};
        return {};
    }

    // Items are drawn straight onto the strips, clipped to them, and only
    // those that reach them.
    const QTransform toPixels =
        worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    const QTransform toWorld = toPixels.inverted();
    QImage image = shiftedBitmap(before->image, *shift, [&](QPainter& painter, const QRect& part) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(toPixels);
        drawVisible = Rect::fromQRectF(toWorld.mapRect(QRectF(part).adjusted(-1, -1, 1, 1)));
        for (const Item& item : d->drawing.items)
            drawItem(painter, item);
        drawVisible.reset();
        renderedPixels_ += qint64(part.width()) * part.height();
    });
    if (image.isNull()) return renderLayer(d->drawing.items, backing);
    ++renderCount_;
    forgetOtherViewBitmaps(backing);
    return image;
}

void CanvasView::forgetOtherViewBitmaps(double backing) {
    const PixelView view{zoom, backing, origin,
                         QSize(int(width() * backing), int(height() * backing))};
    itemBitmaps_.removeIf([&](const auto& entry) {
        return !entry.value().view.shiftsTo(view) || entry.value().view.canvas != view.canvas;
    });
}

bool CanvasView::drawPiece() {
    // Items go one at a time through the painter of whole layers (with the
    // bitmaps of costly items), so the time is looked at between them.
    // The budget is the window thread's own time: on a loaded machine the
    // wall clock would cut pieces short for work that is not ours.
    auto threadNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    const qint64 start = threadNs();
    ScenePieces& p = *pieces_;
    QImage& image = p.scene.image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(worldToView().toQTransform());
    drawVisible = visibleWorld();
    do {
        drawItemsInto(painter, {p.items[p.next]}, p.scene.backing, image.size());
        ++p.next;
    } while (p.next < p.items.size() && double(threadNs() - start) < settlePieceMs * 1e6);
    drawVisible.reset();
    painter.end();
    if (p.next < p.items.size()) return false;
    ++renderCount_;
    renderedPixels_ += qint64(image.width()) * image.height();
    forgetOtherViewBitmaps(p.scene.backing);
    return true;
}

} // namespace kestrova
