#pragma once
// Offsets of regions made of many parts, split by place.
//
// The clipping library offsets every ring and unites the raw outlines in one
// scan-line sweep; with thousands of parts that grow into each other (grown
// glyphs, small shapes scattered over a mat) the edges crossing each scan
// line, and the work per crossing, grow with the whole set. Here the parts
// are sorted into a binary tree by where they lie, each leaf of nearby parts
// is offset in one call, and the leaves' results, whose interior edges have
// vanished, are united in one call. When growing, parts whose growth lies
// wholly inside the growth of the others (found on a grid of cells) are left
// out and the cells they would have filled are added instead.

#include "platform/Point.h"

#include <vector>

namespace kestrova::PathOps {

// A normalised region split into its parts: each outer ring with the holes
// it directly holds. Rings of zero area are dropped.
std::vector<PolygonList> components(const PolygonList& region);

// A normalised region grown (delta > 0) or shrunk (delta < 0) with round
// joins: the same region as one offset of the whole with round joins and
// polygon ends, normalised.
//
// With a thinning above 0 the outline is first thinned within it (see
// simplified), which makes the offset cheaper and moves the result by at
// most the thinning. Thinned rings can cross themselves and each other where
// the outline touches or nearly touches itself (slivers, out-and-back edges,
// narrow necks); they are united under the non-zero rule before offsetting,
// so that every place the ink covered stays covered.
PolygonList offsetRound(const PolygonList& region, double delta, double thinning = 0);

// A normalised region made ready for offsetRound: split into its parts
// (unless it is small enough to be offset whole), each thinned when asked.
// Callers that offset one region by several distances split it once.
struct SplitRegion {
    std::vector<PolygonList> parts;
    bool thinned = false;
};
SplitRegion splitForOffset(const PolygonList& region, double thinning = 0);
PolygonList offsetRound(const SplitRegion& region, double delta);

// The union (non-zero) of regions. Rings of a region marked normalised that
// come near no ring of another region (their bounds do not meet, through
// other rings or directly) are taken over as they are; the others are united
// in groups of rings whose bounds meet, each group in a call of its own.
PolygonList uniteRegions(std::vector<PolygonList> regions, const std::vector<char>& normalised);

// Each ring with the points dropped that lie within `tolerance` of the chord
// that replaces them (Douglas–Peucker): the outline moves by at most
// `tolerance`. Rings left with fewer than 3 points are dropped.
PolygonList simplified(const PolygonList& region, double tolerance);

// Whether p lies inside the ring by the even-odd crossing rule.
bool containsEvenOdd(const Polygon& poly, Point p);

} // namespace kestrova::PathOps
