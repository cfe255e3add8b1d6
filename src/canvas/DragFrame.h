#pragma once
// The frames of a move drag drawn from bitmaps. The items that stay put
// are composed once with the background; the moving items and their
// selection outlines are each rendered once into a bitmap of their own
// (in bands of rows on several threads; the outlines of many items at the
// redraw after the one that paints the items), at the drag's zoom and
// pixel density, that follows the pointer by whole device pixels. A step
// then copies the still picture and, only where the moving bitmap lands,
// redraws the items below it, the bitmap and the items above it. The
// moving items are drawn at most half a device pixel from where they are
// (the offset rounded to whole pixels); the frame after the release is
// rendered exactly.
//
// The bitmaps are made again when what they show is no longer the moving
// items shifted as one (an edit in the middle of the drag), when their
// viewport or pixel density changed, and when the drag brings a part into
// view that they were clipped to leave out.

#include "canvas/CanvasState.h"
#include "model/Item.h"
#include "platform/Point.h"
#include "platform/Uuid.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <optional>

namespace kestrova {

// How far, in world points, a moved item's translation may differ from the
// one shared by all of them: far below a device pixel at every zoom.
inline constexpr double translationTolerance = 1e-6;

// The translation that takes each item of `from` to the item at the same
// index of `to`: every leaf's transform followed by one shared translation
// (within translationTolerance) and everything else equal. None when the
// lists differ in any other way or hold no leaf.
std::optional<Point> commonTranslation(const QList<Item>& from, const QList<Item>& to);

// A bitmap of part of the canvas at the pixel density it was made for.
struct PlacedBitmap {
    QImage image;   // its pixel ratio is the density
    QRect pixels;   // where it sits on the canvas, in device pixels
    QRectF content; // all its content would cover, unclipped, in device pixels

    // Whether, moved by `offset` device pixels, it holds all of its content
    // that falls within `canvas`.
    bool covers(QPoint offset, const QRect& canvas) const;
};

// The moving items and their outlines as rendered, with what they were
// rendered from.
struct MovingBitmaps {
    int layers = 0;        // the serial of the move layers they go with
    QList<Item> items;     // the moving top-level items as drawn
    QList<Uuid> selection; // the selection whose outlines are drawn
    PlacedBitmap moving;   // the items
    PlacedBitmap outlines; // the outlines of the selected items
    // The selection frame of the items as drawn, when the selection is
    // just the moving items.
    std::optional<SelFrame> frame;
    // The outlines are stroked at the next redraw, after the one that
    // painted the items: many take as long as the items themselves.
    bool outlinesDue = false;
    // Made ahead of the move: the frame and the outlines are taken at its
    // first frame, from what the selection shows then.
    bool outlinesAhead = false;
};

// Outlines of more moving items than this are stroked at the redraw after
// the one that paints the items.
inline constexpr qsizetype deferredOutlines = 100;

// The rounded device-pixel offset of a world translation at a zoom and
// pixel density.
QPoint pixelOffset(Point translation, double zoom, double backing);

} // namespace kestrova
