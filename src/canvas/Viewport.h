#pragma once
// What the canvas shows and at which pixels: the zoom and origin that map
// the world to view points, the pixel density of the target and the
// canvas's size. Every bitmap the canvas keeps is made for one viewport
// and tells by comparing viewports whether it still serves.
//
// A world point w shows at origin + zoom × w (view points), that is at
// density × (origin + zoom × w) device pixels. Bitmaps anchored to the
// world serve every viewport on the same pixel grid: the same zoom and
// density, with the origin moved by whole device pixels.

#include "platform/AffineTransform.h"
#include "platform/Point.h"
#include "platform/Rect.h"

#include <QPoint>
#include <QPointF>
#include <QSize>

#include <cmath>
#include <optional>

namespace kestrova {

// How far, in whole pixels, the pixels of a bitmap made at `before` move
// when the origin becomes `now` at `backing` pixels per view point; none
// when the move is not whole pixels (within a millionth of one) or is
// not a finite number.
std::optional<QPoint> wholePixelShift(Point before, Point now, double backing);

struct Viewport {
    double zoom = 1;    // view points per world point
    Point origin;       // view position of the world point (0, 0)
    double density = 1; // device pixels per view point
    QSize size;         // the canvas, in view points

    friend bool operator==(const Viewport&, const Viewport&) = default;

    // The canvas in device pixels.
    QSize pixels() const {
        return QSize(int(size.width() * density), int(size.height() * density));
    }
    // (zoom, 0, 0, zoom, origin.x, origin.y).
    AffineTransform worldToView() const { return {zoom, 0, 0, zoom, origin.x, origin.y}; }
    Point toView(Point world) const { return origin + world * zoom; }
    Point toWorld(Point view) const { return (view - origin) / zoom; }
    // The canvas's bounds in world coordinates.
    Rect visibleWorld() const {
        return {(0 - origin.x) / zoom, (0 - origin.y) / zoom, size.width() / zoom,
                size.height() / zoom};
    }

    // The origin's whole device pixels, and the fraction of a pixel left
    // of it (the sub-pixel phase).
    QPoint anchor() const {
        return QPoint(int(std::floor(origin.x * density)), int(std::floor(origin.y * density)));
    }
    QPointF phase() const {
        const QPoint a = anchor();
        return QPointF(origin.x * density - a.x(), origin.y * density - a.y());
    }
    // Whether bitmaps anchored to the world at this viewport serve `other`
    // shifted by whole device pixels: the same zoom, density and phase.
    bool sameGrid(const Viewport& other) const {
        return zoom == other.zoom && density == other.density && phase() == other.phase();
    }
    // sameGrid() with the same canvas.
    bool sameGridAndSize(const Viewport& other) const {
        return sameGrid(other) && size == other.size;
    }
    // How far, in device pixels, the pixels of a bitmap of the whole canvas
    // made at this viewport move at `other`: none unless the zoom, density
    // and size are the same and the origin moved by whole pixels (within a
    // millionth of one).
    std::optional<QPoint> shiftTo(const Viewport& other) const {
        if (zoom != other.zoom || density != other.density || size != other.size)
            return std::nullopt;
        return wholePixelShift(origin, other.origin, density);
    }
};

} // namespace kestrova
