#pragma once
// Snapping while something is dragged on the canvas: smart guides pull a
// moving rectangle or a point onto the edges and centres of the artboards
// and of the top-level items near the visible area, and the document grid
// takes every axis that no guide took. Each call reports the guide lines
// it snapped to, as segments in world coordinates.
//
// A small value type over one drawing, zoom and visible area, so that the
// snapping rules can be used (and tested) apart from the canvas.

#include "model/Drawing.h"

#include "platform/Point.h"
#include "platform/Rect.h"
#include "platform/Uuid.h"

#include <QList>
#include <QSet>

#include <functional>
#include <utility>

namespace kestrova {

class SmartGuides {
public:
    using Segment = std::pair<Point, Point>;

    // Pull distance in view points: anything strictly closer snaps.
    static constexpr double tolerance = 5;

    // `visible` is the canvas's visible world rectangle; only items within
    // one of their own widths and heights around it give lines.
    // `bounds` gives an item's world bounds (Geometry's when empty).
    using Bounds = std::function<Rect(const Item&)>;
    SmartGuides(const Drawing& drawing, double zoom, Rect visible, Bounds bounds = {})
        : drawing_(drawing), zoom_(zoom), visible_(visible), bounds_(std::move(bounds)) {}

    struct Lines {
        QList<double> xs; // minX, midX, maxX of each box in order
        QList<double> ys; // minY, midY, maxY of each box in order
        QList<Rect> boxes;
    };
    // Artboards first, then the visible top-level items that are not hidden
    // (locked ones included); ids in `exclude` give nothing.
    Lines snapLines(const QSet<Uuid>& exclude) const;

    // The offset of a rectangle moved from `start`, snapped per axis to the
    // nearest edge or centre line and then to the grid; `guides` is replaced
    // by the alignments of the result. A null start is not snapped.
    Point snapMove(Point delta, const Rect& start, const QSet<Uuid>& exclude,
                   QList<Segment>& guides) const;
    // A point snapped per axis to the nearest line, then to the grid; the
    // guides it snapped to (4000 points long, centred on it) are appended.
    Point snapPoint(Point p, const QSet<Uuid>& exclude, QList<Segment>& guides) const;
    // Appends a guide for every edge or centre of `r` that lines up with a
    // box, spanning `r` and the boxes it lines up with.
    void addGuides(const Rect& r, const QSet<Uuid>& exclude, QList<Segment>& guides) const;

private:
    QList<Rect> boxes(const QSet<Uuid>& exclude) const;
    double gridSize() const;

    const Drawing& drawing_;
    double zoom_;
    Rect visible_;
    Bounds bounds_;
};

} // namespace kestrova
