#pragma once
// Rectangle with the semantics the drawing code relies on, which differ from
// QRectF: a null rectangle ("nothing here", the identity of union) distinct
// from a zero-size one, union and intersection with the null rule, and
// intersection tests that count touching edges.

#include "platform/Point.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace kestrova {

class AffineTransform;

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    // The null rectangle: absorbed by union, the result of a disjoint
    // intersection.
    static Rect null();
    // The smallest rectangle holding both points.
    static Rect spanning(Point a, Point b);
    // The bounding box of the points, null for an empty list.
    static Rect bounding(const std::vector<Point>& points);

    bool isNull() const;
    // Null, or zero (or negative) width or height.
    bool isEmpty() const;
    bool isFinite() const;

    // The same rectangle with non-negative width and height.
    Rect standardized() const;

    // Edges of the standardized rectangle.
    double minX() const;
    double maxX() const;
    double midX() const;
    double minY() const;
    double maxY() const;
    double midY() const;
    double width() const;  // absolute
    double height() const; // absolute
    Point center() const { return {midX(), midY()}; }

    // Union; null is the identity. A zero-size rectangle still counts.
    Rect united(const Rect& other) const;
    Rect united(Point p) const;
    // Intersection; null when the rectangles do not meet. Rectangles that
    // only touch give a zero-width or zero-height result, not null.
    Rect intersected(const Rect& other) const;
    // True when the rectangles overlap or touch (closed rectangles).
    bool intersects(const Rect& other) const;

    // Moves every edge inwards by dx and dy (outwards for negative values);
    // null when the result would have a negative size. Null stays null.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    // Closed containment: points on the edges are inside.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;

    // Bounding box of the four transformed corners; null stays null.
    Rect applying(const AffineTransform& t) const;

    QRectF toQRectF() const;
    static Rect fromQRectF(const QRectF& r);

    friend bool operator==(const Rect& a, const Rect& b) {
        return a.origin == b.origin && a.size == b.size;
    }
};

// The accessors that bounds of long paths call for every point, inline.

inline bool Rect::isNull() const {
    return std::isinf(origin.x) && std::isinf(origin.y);
}

inline Rect Rect::standardized() const {
    if (isNull()) return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

inline double Rect::minX() const {
    return standardized().origin.x;
}
inline double Rect::minY() const {
    return standardized().origin.y;
}
inline double Rect::maxX() const {
    Rect s = standardized();
    return s.origin.x + s.size.width;
}
inline double Rect::maxY() const {
    Rect s = standardized();
    return s.origin.y + s.size.height;
}

inline Rect Rect::united(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

inline Rect Rect::united(Point p) const {
    // united(Rect(p.x, p.y, 0, 0)) with the same arithmetic, without the
    // calls: bounding boxes of paths unite every point of them.
    if (isNull()) return Rect(p.x, p.y, 0, 0);
    if (std::isinf(p.x) && std::isinf(p.y)) return standardized();
    const Rect s = standardized();
    const double x0 = std::min(s.origin.x, p.x);
    const double y0 = std::min(s.origin.y, p.y);
    // The point's own right and bottom edges, p + 0 (−0 becomes +0).
    const double x1 = std::max(s.origin.x + s.size.width, p.x + 0.0);
    const double y1 = std::max(s.origin.y + s.size.height, p.y + 0.0);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace kestrova
