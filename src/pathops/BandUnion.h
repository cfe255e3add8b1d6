#pragma once
// The union of many rings spread over a wide area, made band by band.
//
// The clipping library unites in one scan-line sweep whose every step walks
// the edges crossing the scan line, so over a mat covered evenly with art
// its cost grows with the number of edges times the mat's width. Here the
// area is cut into vertical bands of about the same number of points, each
// band's part of the union is made in a call of its own (side by side on
// the cores there are), and the parts' outlines are joined again where they
// cross the cuts. A cut lies where no point of the rings does, so that each
// place where the union's outline crosses it is found alike from both sides;
// should the outlines not join up exactly, the union is made in one call.

#include "platform/Point.h"

#include <cstddef>

namespace kestrova::PathOps {

// Rings per band, in points: at or below this many points in all, the
// union is made in one call.
inline constexpr std::size_t bandPoints = 40000;

// The union (non-zero) of the rings, normalised as unite() gives it (the
// same rings, each possibly starting elsewhere, in another order). `banded`,
// when given, tells whether the bands were joined (false: one call).
PolygonList uniteInBands(const PolygonList& rings, std::size_t pointsPerBand = bandPoints,
                         bool* banded = nullptr);

} // namespace kestrova::PathOps
