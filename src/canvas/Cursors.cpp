// Cursors drawn in code. Each image is 24 × 24 points with y down; white
// strokes go first and dark shapes over them, so that every cursor has a
// white outline on dark artwork.

#include "canvas/Cursors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace kestrova::Cursors {

namespace {

// Paints cursor shapes on transparent pixmaps and hands them out as QCursor objects. An angle is
// first folded into a step, which serves both as the cache key and as the rotation of the drawing.
// The shared cursors are made on first request and kept, while penCursor draws anew on each call.
// Pixmaps need a QGuiApplication, so no cursor may be requested before one exists.
constexpr qreal pixelRatio = 2;

QPixmap canvasImage() {
    QPixmap pixmap(int(24 * pixelRatio), int(24 * pixelRatio));
    // Set before any painting, so that painters work in points: 24 points span 48 pixels.
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen roundPen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QCursor resizeCursor(int step) {
    QPixmap pixmap = canvasImage();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Turning about the centre keeps the arrow on its hot spot. Its tips reach 8 points out, plus
    // 1 of outline, so it fits at every step.
    p.translate(12, 12);
    p.rotate(step * 15.0);
    const QPolygonF arrow({{-8, 0},
                           {-4, -4},
                           {-4, -1.5},
                           {4, -1.5},
                           {4, -4},
                           {8, 0},
                           {4, 4},
                           {4, 1.5},
                           {-4, 1.5},
                           {-4, 4}});
    p.setPen(roundPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, Qt::WindingFill);
    p.end();
    return QCursor(pixmap, 12, 12);
}

QCursor rotateCursor() {
    QPixmap pixmap = canvasImage();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // An arc from 162° to 351° with y down, so over the top of the centre.
    QPainterPath arc;
    const QRectF circle(6, 6, 12, 12);
    arc.arcMoveTo(circle, -162);
    // Qt counts angles counter-clockwise, so negative ones run clockwise on screen: 162 plus 189
    // ends at 351, beside the head.
    arc.arcTo(circle, -162, -189);
    const QPolygonF head({{18.5, 6}, {20, 12.5}, {14, 10}});
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(Qt::white, 4));
    p.drawPath(arc);
    // Leaves the head a rim of (2.6 - 0.2) / 2 = 1.2 points, matching the arc's (4 - 1.6) / 2.
    p.setPen(roundPen(Qt::white, 2.6));
    p.setBrush(Qt::white);
    p.drawPolygon(head);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(Qt::black, 1.6));
    p.drawPath(arc);
    p.setPen(roundPen(Qt::black, 0.2));
    p.setBrush(Qt::black);
    p.drawPolygon(head);
    p.end();
    return QCursor(pixmap, 12, 12);
}

} // namespace

int resizeStep(double angle) {
    const long n = std::lround(angle * 180 / M_PI / 15);
    // The remainder keeps its sign: -45° gives -3, which becomes 9 below.
    const int k = int(n % 12);
    return k < 0 ? k + 12 : k;
}

const QCursor& resize(double angle) {
    static QHash<int, QCursor> cache;
    // Nearby angles share an entry: 40° and 50° are both step 3.
    const int k = resizeStep(angle);
    auto it = cache.find(k);
    if (it == cache.end()) it = cache.insert(k, resizeCursor(k));
    return *it;
}

const QCursor& rotate() {
    static const QCursor cursor = rotateCursor();
    return cursor;
}

QCursor penCursor(bool closing) {
    QPixmap pixmap = canvasImage();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (closing) {
        // The ring goes first so that the nib covers it where they meet. Its white edge reaches
        // 23.75, just inside the image.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3.5));
        p.drawEllipse(QRectF(15, 15, 7, 7));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawEllipse(QRectF(15, 15, 7, 7));
    }
    const QPolygonF nib({{2, 2}, {13, 6.5}, {16.5, 16.5}, {6.5, 13}});
    p.setPen(roundPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(nib);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(nib);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(2.5, 2.5), QPointF(8.5, 8.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7.5, 7.5, 2.5, 2.5));
    p.end();
    // The hot spot is the nib's tip.
    return QCursor(pixmap, 2, 2);
}

const QCursor& pen() {
    static const QCursor cursor = penCursor(false);
    return cursor;
}

const QCursor& penClose() {
    static const QCursor cursor = penCursor(true);
    return cursor;
}

} // namespace kestrova::Cursors
