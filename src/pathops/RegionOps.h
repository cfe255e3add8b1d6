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
PolygonList offsetRound(const PolygonList& region, double delta);

// A normalised region made ready for offsetRound: split into its parts
// (unless it is small enough to be offset whole). Callers that offset one
// region by several distances split it once.
struct SplitRegion {
    std::vector<PolygonList> parts;
    // Widened rings can cross themselves and each other where the outline
    // touches or nearly touches itself; they are united under the non-zero
    // rule before offsetting. Only parts that widening changed (marked, when
    // widened, one entry per part) need it.
    bool widened = false;
    std::vector<char> changed;
};
SplitRegion splitForOffset(const PolygonList& region);
PolygonList offsetRound(const SplitRegion& region, double delta);

// Each part widened for a growth by `reach` (see below), which makes growing
// it cheaper: the grown region holds the exact one and lies within
// `tolerance` outside it.
SplitRegion widened(const SplitRegion& region, double tolerance, double reach);

// The union (non-zero) of regions. Rings of a region marked normalised that
// come near no ring of another region (their bounds do not meet, through
// other rings or directly) are taken over as they are; the others are united
// in groups of rings whose bounds meet, each group in a call of its own.
PolygonList uniteRegions(std::vector<PolygonList> regions, const std::vector<char>& normalised);

// Each ring with runs of points replaced by chords that only ever move the
// outline outward, closing pockets of the region, such that the region
// grown by `reach` (0 or more) grows by at most `tolerance`: a pocket may be
// closed when it is at most `tolerance` deep, or, when it is shallower than
// `reach`, when a disc of radius `reach` reaches at most `tolerance` into it
// through the chord. Nothing of the region is lost: under the non-zero rule
// the result covers it. Rings left with fewer than 3 points are dropped.
PolygonList widened(const PolygonList& region, double tolerance, double reach = 0);

// Whether p lies inside the ring by the even-odd crossing rule.
bool containsEvenOdd(const Polygon& poly, Point p);

} // namespace kestrova::PathOps
