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

Rect Rect::bounding(const std::vector<Point>& points) {
    Rect r = null();
    for (Point p : points)
        r = r.united(p);
    return r;
}

bool Rect::isNull() const {
    return std::isinf(origin.x) && std::isinf(origin.y);
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

bool Rect::isFinite() const {
    return origin.isFinite() && std::isfinite(size.width) && std::isfinite(size.height);
}

Rect Rect::standardized() const {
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

double Rect::minX() const {
    return standardized().origin.x;
}
double Rect::minY() const {
    return standardized().origin.y;
}
double Rect::maxX() const {
    Rect s = standardized();
    return s.origin.x + s.size.width;
}
double Rect::maxY() const {
    Rect s = standardized();
    return s.origin.y + s.size.height;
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

Rect Rect::united(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::united(Point p) const {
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

Rect Rect::intersected(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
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
    if (w < 0 || h < 0) return null();
    return Rect(s.origin.x + dx, s.origin.y + dy, w, h);
}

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

Rect Rect::applying(const AffineTransform& t) const {
    if (isNull()) return *this;
    Rect s = standardized();
    Point corners[4] = {s.origin, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
    Rect r = null();
    for (Point c : corners)
        r = r.united(t.map(c));
    return r;
}

QRectF Rect::toQRectF() const {
    if (isNull()) return QRectF();
    return QRectF(origin.x, origin.y, size.width, size.height);
}

Rect Rect::fromQRectF(const QRectF& r) {
    return Rect(r.x(), r.y(), r.width(), r.height());
}

} // namespace kestrova
