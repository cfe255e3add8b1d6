#pragma once
// The narrow boundary to the polygon clipping library: booleans and offsets
// on polygon sets passed as flat arrays, so that no library type, container
// or exception crosses into the application. The application side converts
// with PathOps::pack and PathOps::unpack.
//
// Coordinates are rounded to four decimal digits. Result sets are
// normalised: rings do not cross, and outer rings and holes run in opposite
// directions (opposite signs of Σ xᵢ·yᵢ₊₁ − xᵢ₊₁·yᵢ).

#include "platform/Point.h"

#include <cstdint>
#include <vector>

namespace kestrova {

// A result set. Both buffers come from malloc, also for an empty result;
// the caller owns the record and passes it to cc_free exactly once.
struct cc_paths {
    double* points;       // x then y of every point of every polygon, in order
    std::int32_t* counts; // points per polygon
    std::int32_t count;   // number of polygons
};

extern "C" {

// Operation: 0 intersection, 1 union, 2 difference (subject minus clip),
// anything else exclusive or. Fill rule: 0 even-odd, anything else non-zero.
// Each set is (points, counts, number of polygons) as in cc_paths. Input the
// library cannot handle (coordinates out of range or not finite, negative
// counts) gives an empty result.
cc_paths cc_boolean(std::int32_t op, std::int32_t fillRule, const double* subjectPoints,
                    const std::int32_t* subjectCounts, std::int32_t subjectNumber,
                    const double* clipPoints, const std::int32_t* clipCounts,
                    std::int32_t clipNumber);

// Offsets a set by delta. Join: 0 square, 1 bevel, 2 round, anything else
// miter (miterLimit as a multiple of delta). End: 0 polygon (closed
// regions grow with a positive delta, shrink with a negative one),
// 1 joined (closed outlines stroked to both sides), 2 butt, 3 square,
// anything else round (open polylines stroked to both sides). Round joins
// and ends stay within 0.01 of true arcs.
cc_paths cc_offset(std::int32_t join, std::int32_t end, const double* points,
                   const std::int32_t* counts, std::int32_t number, double delta,
                   double miterLimit);

// Frees both buffers of a result.
void cc_free(cc_paths paths);

} // extern "C"

namespace PathOps {

// A polygon set in the bridge's flat form.
struct PackedPolygons {
    std::vector<double> coords;       // x then y
    std::vector<std::int32_t> counts; // points per polygon
    std::int32_t number() const { return static_cast<std::int32_t>(counts.size()); }
};

// Flattens polygons for the bridge, skipping those with fewer than 2 points.
PackedPolygons pack(const PolygonList& polygons);

// The polygons of a result, in order (empty polygons kept); frees the record.
PolygonList unpack(cc_paths paths);

} // namespace PathOps

} // namespace kestrova
