#pragma once
// Reusing the pixels of a scene bitmap for a moved viewport. A pan at the
// same zoom and pixel density moves every item by the same number of
// pixels; when that number is whole, the pixels an earlier bitmap holds
// are the ones drawing there again would give, so only the strips the pan
// uncovered need drawing.

#include "canvas/Viewport.h"
#include "platform/Point.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <functional>
#include <optional>

class QPainter;

namespace kestrova {

struct Item;

// Whether an item is costly enough to draw that a bitmap of its own pays
// (ContentDrawing.cpp).
bool worthABitmap(const Item& item);
// The bitmaps of single items hold at most this many pixels per pixel of
// the canvas.
constexpr qint64 itemBitmapPixelsPerPixel = 3;

// How far, in whole device pixels at `scale` pixels per world point, an
// item's picture moves when `after` is `before` with every leaf moved by
// one shift (a nudge, a drag step) that is whole pixels; none when the
// item changed otherwise or the shift is not whole pixels.
std::optional<QPoint> wholePixelMove(const Item& before, const Item& after, double scale);

// How far, in device pixels at `scale` pixels per world point, an item's
// picture moves when `after` is `before` with every leaf moved by one
// shift, whole pixels or not; none when the item changed otherwise.
std::optional<QPointF> pixelMove(const Item& before, const Item& after, double scale);

// The whole pixels of a shift, when it is whole within a millionth of a
// pixel; none otherwise.
std::optional<QPoint> wholePixels(QPointF shift);

// The parts of a `size` bitmap that a shift by `shift` uncovers: none, one
// or two rectangles that do not overlap, or the whole bitmap when nothing
// of it stays.
QList<QRect> uncoveredBy(QPoint shift, const QSize& size);

// `before`'s pixels moved by `shift` into a bitmap of the same size,
// format and pixel density, the uncovered parts transparent and then
// drawn by `draw` (given a painter on the bitmap, whose units are pixels,
// clipped to the part). The move is made in `before`'s memory when no
// other image shares it. Null when the bitmap cannot be made.
QImage shiftedBitmap(QImage before, QPoint shift,
                     const std::function<void(QPainter&, const QRect&)>& draw);

// Moves a 32-bit bitmap's pixels by `shift` within its own memory, into
// `area` only: a pixel of `area` takes the one `shift` away from it when
// that lies in the bitmap, and keeps its own otherwise.
void movePixels(QImage& image, QPoint shift, const QRect& area);

// shiftedBitmap() within `area` of a 32-bit bitmap that nothing else
// holds, in its own memory: the pixels of `area` become those `shift`
// away, the parts of it whose pixels would come from past the bitmap's
// edges transparent and then drawn by `draw`; the rest stays as it is.
// For a picture whose changes all lie in `area`, where all it shows moved
// by `shift`. False, with nothing changed, when the bitmap is not such.
bool shiftWithin(QImage& image, QPoint shift, const QRect& area,
                 const std::function<void(QPainter&, const QRect&)>& draw);

} // namespace kestrova
