/*
 * Builds, combines and converts rectangles around one special value, the null rectangle,
 * recognised by an origin infinite on both axes. Most operations test for it first, so that its
 * infinities do not enter the arithmetic. Negative sizes are allowed in storage, and the edge
 * accessors standardize them on reading.
 */
#include "platform/Rect.h"

#include "platform/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() {
    return Rect(kInf, kInf, 0, 0);
}

Rect Rect::spanning(Point a, Point b) {
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Starts from null, the identity of union, so the first finite point sets the box and the origin
// is not drawn in.
Rect Rect::bounding(const std::vector<Point>& points) {
    Rect r = null();
    for (Point p : points)
        r = r.united(p);
    return r;
}

// Tests for exactly zero, so a stored width of -5 does not by itself make a rectangle empty.
bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

bool Rect::isFinite() const {
    return origin.isFinite() && std::isfinite(size.width) && std::isfinite(size.height);
}

double Rect::midX() const {
    Rect s = standardized();
    return s.origin.x + s.size.width / 2;
}
double Rect::midY() const {
    Rect s = standardized();
    return s.origin.y + s.size.height / 2;
}
double Rect::width() const {
    return std::abs(size.width);
}
double Rect::height() const {
    return std::abs(size.height);
}

Rect Rect::intersected(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
    // Strict, so touching counts: 0 to 5 and 5 to 10 give width 0, while 0 to 5 and 6 to 10 give
    // null.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
    return !intersected(other).isNull();
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect s = standardized();
    double w = s.size.width - 2 * dx;
    double h = s.size.height - 2 * dy;
    // A width of 10 inset by 5 leaves a valid width of 0; inset by 6 it would be -2, hence null.
    if (w < 0 || h < 0) return null();
    return Rect(s.origin.x + dx, s.origin.y + dy, w, h);
}

// Keeps the signs of the size, unlike insetBy, which returns a standardized rectangle.
Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

// Maps four corners because under rotation two opposite ones do not bound the result.
Rect Rect::applying(const AffineTransform& t) const {
    if (isNull()) return *this;
    Rect s = standardized();
    Point corners[4] = {s.origin, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
    Rect r = null();
    for (Point c : corners)
        r = r.united(t.map(c));
    return r;
}

// Null becomes a default QRectF, so converting back gives a zero-size rectangle at the origin, not
// null.
QRectF Rect::toQRectF() const {
    if (isNull()) return QRectF();
    return QRectF(origin.x, origin.y, size.width, size.height);
}

Rect Rect::fromQRectF(const QRectF& r) {
    return Rect(r.x(), r.y(), r.width(), r.height());
}

} // namespace kestrova
