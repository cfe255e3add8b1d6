#pragma once
// Splines a DXF file gives only by the points they pass through (fit
// points), turned into the curve CAD programs draw through them: the cubic
// B-spline that interpolates the points at chord-length parameters, with
// the file's end tangents or, where the file has none, end tangents
// estimated from the five points nearest each end. Such a spline is a cubic
// between every two fit points, so it comes out exactly as Bézier pieces.

#include "model/PathNode.h"
#include "platform/Point.h"

#include <optional>
#include <vector>

namespace kestrova::DXFImport {

// The curve through the fit points (in points, as mapped from the file);
// start and end tangents give only directions. Repeated points count once;
// two points without tangents give a straight line. None for fewer than
// two distinct points or points that are not finite.
std::optional<SubPath> interpolateFitPoints(std::vector<Point> fit,
                                            std::optional<Point> startTangent,
                                            std::optional<Point> endTangent);

} // namespace kestrova::DXFImport
