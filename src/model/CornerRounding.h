#pragma once
// Rounding the corners of a sub-path with circular arcs.

#include "model/PathNode.h"

namespace kestrova {

// A copy of the sub-path with every corner cut back along both adjacent
// segments and replaced by a circular-arc cubic, the rest of the shape kept.
//
// A node is a corner when the path turns there by more than 0.02 rad and less
// than π − 0.02 rad (a spike that turns back is left alone); the first and
// last node of an open sub-path are never corners. Each corner is cut back by
// d = min(tan(θ/2)·radius, half of each adjacent segment's length), lengths
// measured along the curve, so neighbouring corners never overlap and a
// radius too large for its edges gives a smaller true arc. A rounded corner
// becomes two nodes: the end of the cut incoming segment and the start of the
// cut outgoing one.
//
// Radius not positive (or NaN), fewer than two segments or no corner to round:
// the sub-path comes back unchanged. Otherwise the first node of an open
// sub-path loses its in-handle and the last its out-handle, and the result of
// a closed sub-path starts with the node(s) made from node 0.
SubPath roundingCorners(const SubPath& sub, double radius);

} // namespace kestrova
