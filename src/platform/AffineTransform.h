#pragma once
// Affine transform (a, b, c, d, tx, ty) mapping
//   x' = a·x + c·y + tx,  y' = b·x + d·y + ty.
// "t then u" is written t * u (the same order as QTransform).

#include "platform/Point.h"

#include <QTransform>

namespace kestrova {

class AffineTransform {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Rotation by an angle in radians; positive angles turn x towards y.
    static AffineTransform rotation(double radians);

    bool isIdentity() const { return *this == AffineTransform(); }
    bool isFinite() const;
    double determinant() const { return a * d - b * c; }

    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Maps a vector: the linear part only.
    Point mapVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    // The inverse; a singular transform is returned unchanged.
    AffineTransform inverted() const;

    // This transform followed by `then`.
    AffineTransform concatenating(const AffineTransform& then) const { return *this * then; }
    AffineTransform translatedBy(double x, double y) const { return translation(x, y) * *this; }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy) * *this; }
    AffineTransform rotatedBy(double radians) const { return rotation(radians) * *this; }

    friend AffineTransform operator*(const AffineTransform& t, const AffineTransform& u);
    friend bool operator==(const AffineTransform& l, const AffineTransform& r) {
        return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d && l.tx == r.tx && l.ty == r.ty;
    }

    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }
    static AffineTransform fromQTransform(const QTransform& t) {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
};

} // namespace kestrova
