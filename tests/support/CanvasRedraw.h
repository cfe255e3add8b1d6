#pragma once

// A redraw of a whole canvas into a bitmap, for tests that hold what a
// canvas shows against another rendering.

#include "canvas/CanvasView.h"

#include <QImage>
#include <QPainter>

namespace kestrova::test {

// One redraw of `view` into a bitmap of `backing` pixels per view point,
// over magenta, so that anything the redraw leaves unpainted shows.
inline QImage redrawOf(CanvasView& view, double backing) {
    QImage image(int(view.width() * backing), int(view.height() * backing),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(backing);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.draw(painter, view.rect());
    return image;
}

// The same as the window draws it: a resize or rotation of many items
// shows the last whole frame painted on other threads.
inline QImage shownRedrawOf(CanvasView& view, double backing) {
    QImage image(int(view.width() * backing), int(view.height() * backing),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(backing);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.drawShown(painter, view.rect());
    return image;
}

// Redraws of `view` until the selection's outlines, stroked in pieces, are
// whole (how many a redraw strokes depends on the machine): the last one.
inline QImage wholeRedrawOf(CanvasView& view, double backing) {
    QImage image = redrawOf(view, backing);
    for (int i = 0; i < 100000 && view.outlinesPending(); ++i)
        image = redrawOf(view, backing);
    return image;
}

} // namespace kestrova::test
