#pragma once
// How strokes are drawn wherever they go: on the canvas, in print, as
// outlines for cutting and in written SVG files.

#include "platform/AffineTransform.h"

#include <cmath>

namespace kestrova {

// Strokes join their segments with mitres, which turn into bevels where the
// mitre would be longer than this many stroke widths. One limit for every
// stroke, so that a sharp corner ends in the same place on the screen, on
// paper and under the blade.
inline constexpr double strokeMiterLimit = 10;

// The factor by which an item's transform scales its stroke width: the mean
// length of the transform's two axes.
inline double strokeScale(const AffineTransform& t) {
    return (std::hypot(t.a, t.b) + std::hypot(t.c, t.d)) / 2;
}

} // namespace kestrova
