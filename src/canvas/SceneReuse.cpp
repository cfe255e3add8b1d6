#include "canvas/SceneReuse.h"

#include "model/Item.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace kestrova {

std::optional<QPoint> wholePixelShift(Point before, Point now, double backing) {
    const double dx = (now.x - before.x) * backing;
    const double dy = (now.y - before.y) * backing;
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 1e9 || std::abs(dy) > 1e9)
        return std::nullopt;
    const double rx = std::round(dx), ry = std::round(dy);
    if (std::abs(dx - rx) > 1e-6 || std::abs(dy - ry) > 1e-6) return std::nullopt;
    return QPoint(int(rx), int(ry));
}

namespace {

// Whether `after` is `before` with every leaf moved by one shift (in world
// points), `shift` in device pixels at `scale` pixels per point. Leaves
// move on their own, so their shifts agree only within rounding: within a
// millionth of a pixel.
bool movedLeavesBy(const Item& before, const Item& after, double scale,
                   std::optional<QPointF>& shift) {
    const QList<Item>* was = before.kind.asGroup();
    const QList<Item>* now = after.kind.asGroup();
    if (bool(was) != bool(now)) return false;
    if (was) {
        if (was->size() != now->size()) return false;
        Item same = before;
        same.kind = after.kind;
        if (!(same == after)) return false;
        for (qsizetype i = 0; i < was->size(); ++i)
            if (!movedLeavesBy((*was)[i], (*now)[i], scale, shift)) return false;
        return true;
    }
    const AffineTransform& s = before.transform;
    const AffineTransform& t = after.transform;
    if (s.a != t.a || s.b != t.b || s.c != t.c || s.d != t.d) return false;
    const QPointF pixels((t.tx - s.tx) * scale, (t.ty - s.ty) * scale);
    if (!std::isfinite(pixels.x()) || !std::isfinite(pixels.y()) || std::abs(pixels.x()) > 1e8 ||
        std::abs(pixels.y()) > 1e8)
        return false;
    if (shift &&
        (std::abs(shift->x() - pixels.x()) > 1e-6 || std::abs(shift->y() - pixels.y()) > 1e-6))
        return false;
    if (!shift) shift = pixels;
    Item same = before;
    same.transform = after.transform;
    return same == after;
}

} // namespace

std::optional<QPointF> pixelMove(const Item& before, const Item& after, double scale) {
    std::optional<QPointF> shift;
    if (!movedLeavesBy(before, after, scale, shift)) return std::nullopt;
    return shift;
}

std::optional<QPoint> wholePixelMove(const Item& before, const Item& after, double scale) {
    const std::optional<QPointF> shift = pixelMove(before, after, scale);
    return shift ? wholePixels(*shift) : std::nullopt;
}

std::optional<QPoint> wholePixels(QPointF shift) {
    const QPoint pixels(int(std::round(shift.x())), int(std::round(shift.y())));
    if (std::abs(shift.x() - pixels.x()) > 1e-6 || std::abs(shift.y() - pixels.y()) > 1e-6)
        return std::nullopt;
    return pixels;
}

QList<QRect> uncoveredBy(QPoint shift, const QSize& size) {
    const QRect all(QPoint(0, 0), size);
    const QRect kept = all & all.translated(shift);
    if (kept.isEmpty()) return {all};
    QList<QRect> parts;
    // Whole rows above or below what stays, then the columns beside it.
    if (kept.top() > 0) parts.append(QRect(0, 0, size.width(), kept.top()));
    if (kept.bottom() < all.bottom())
        parts.append(QRect(0, kept.bottom() + 1, size.width(), all.bottom() - kept.bottom()));
    if (kept.left() > 0) parts.append(QRect(0, kept.top(), kept.left(), kept.height()));
    if (kept.right() < all.right())
        parts.append(
            QRect(kept.right() + 1, kept.top(), all.right() - kept.right(), kept.height()));
    return parts;
}

// Rows are taken in the order that reads each before it is written.
void movePixels(QImage& image, QPoint shift, const QRect& area) {
    const QRect all = image.rect();
    const QRect kept = all & all.translated(shift) & area;
    if (kept.isEmpty() || shift.isNull()) return;
    const qsizetype bytes = qsizetype(kept.width()) * 4;
    const qsizetype to = qsizetype(kept.left()) * 4;
    const qsizetype from = qsizetype(kept.left() - shift.x()) * 4;
    auto row = [&](int y) {
        std::memmove(image.scanLine(y) + to, image.scanLine(y - shift.y()) + from, size_t(bytes));
    };
    if (shift.y() > 0)
        for (int y = kept.bottom(); y >= kept.top(); --y)
            row(y);
    else
        for (int y = kept.top(); y <= kept.bottom(); ++y)
            row(y);
}

namespace {

// Clears the parts of a 32-bit bitmap (in pixels) and draws each,
// clipped to it.
void clearAndDraw(QImage& image, const QList<QRect>& parts,
                  const std::function<void(QPainter&, const QRect&)>& draw) {
    for (const QRect& part : parts)
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memset(image.scanLine(y) + qsizetype(part.left()) * 4, 0,
                        size_t(part.width()) * 4);
    for (const QRect& part : parts) {
        QPainter painter(&image);
        painter.setClipRect(part);
        draw(painter, part);
    }
}

} // namespace

QImage shiftedBitmap(QImage before, QPoint shift,
                     const std::function<void(QPainter&, const QRect&)>& draw) {
    if (before.isNull() || before.depth() != 32) return {};
    // The pixels move within the bitmap's own memory when nothing else
    // holds it: a fresh bitmap as large as the canvas costs more to touch
    // for the first time than the move itself.
    const qreal density = before.devicePixelRatio();
    QImage image;
    if (before.isDetached()) {
        image = std::move(before);
        movePixels(image, shift, image.rect());
        image.setDevicePixelRatio(1); // the parts are drawn in pixels
    } else {
        image = QImage(before.size(), before.format());
        if (image.isNull()) return {};
        const QRect all = image.rect();
        const QRect kept = all & all.translated(shift);
        if (!kept.isEmpty()) {
            const qsizetype bytes = qsizetype(kept.width()) * 4;
            for (int y = kept.top(); y <= kept.bottom(); ++y)
                std::memcpy(image.scanLine(y) + qsizetype(kept.left()) * 4,
                            before.constScanLine(y - shift.y()) +
                                qsizetype(kept.left() - shift.x()) * 4,
                            size_t(bytes));
        }
    }
    clearAndDraw(image, uncoveredBy(shift, image.size()), draw);
    image.setDevicePixelRatio(density);
    return image;
}

bool shiftWithin(QImage& image, QPoint shift, const QRect& area,
                 const std::function<void(QPainter&, const QRect&)>& draw) {
    if (image.isNull() || image.depth() != 32 || !image.isDetached()) return false;
    const QRect inside = area & image.rect();
    if (inside.isEmpty()) return true;
    const qreal density = image.devicePixelRatio();
    image.setDevicePixelRatio(1); // the parts are drawn in pixels
    movePixels(image, shift, inside);
    QList<QRect> parts;
    for (const QRect& part : uncoveredBy(shift, image.size()))
        if (const QRect within = part & inside; !within.isEmpty()) parts.append(within);
    clearAndDraw(image, parts, draw);
    image.setDevicePixelRatio(density);
    return true;
}

} // namespace kestrova
