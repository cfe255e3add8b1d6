/*
 * Builds, checks, inverts and composes affine transforms, with the linear part in a to d and the
 * translation in tx and ty.
 */
#include "platform/AffineTransform.h"

#include <cmath>

namespace kestrova {

AffineTransform AffineTransform::rotation(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

bool AffineTransform::isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
}

AffineTransform AffineTransform::inverted() const {
    double det = determinant();
    if (det == 0 || !std::isfinite(det)) return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The old translation goes back through the inverse linear part and is negated: scale 2 with
    // tx = 6 gives ia = 0.5 and a translation of -3.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

AffineTransform operator*(const AffineTransform& t, const AffineTransform& u) {
    // Apply t first, then u.
    return {t.a * u.a + t.b * u.c, t.a * u.b + t.b * u.d,          t.c * u.a + t.d * u.c,
            t.c * u.b + t.d * u.d, t.tx * u.a + t.ty * u.c + u.tx, t.tx * u.b + t.ty * u.d + u.ty};
}

} // namespace kestrova
