#pragma once
// The platform colour of a drawing colour, for painting.

#include "model/Color.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace kestrova {

// The colour with each component clamped to 0…1 (a NaN component as 0),
// its alpha multiplied by `alphaFactor`, so that a colour read from a file
// never paints as an invalid colour.
inline QColor srgb(const RGBA& c, double alphaFactor = 1) {
    const auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(c.r)), float(unit(c.g)), float(unit(c.b)),
                            float(unit(c.a) * alphaFactor));
}

} // namespace kestrova
