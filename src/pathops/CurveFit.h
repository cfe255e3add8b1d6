#pragma once
// Least-squares cubic fitting: polylines (boolean results, offsets, traced
// outlines, imported polylines) back into sub-paths of few cubic segments
// that stay within a tolerance of the points, keep sharp corners sharp, long
// straight edges straight and smooth runs smooth.

#include "model/PathNode.h"
#include "platform/Point.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace kestrova::PathOps {

// p0, c1, c2, p3: start, first control point, second control point, end.
using Cubic = std::array<Point, 4>;

// Distance to the points that fitted curves keep by default.
inline constexpr double fitTolerance = 0.06;
// Points closer than this to the last kept point are dropped before fitting.
inline constexpr double fitThinDistance = 0.003;
// Closed fits cut long edges into pieces of 1.5 so that every run has points
// to fit; the pieces of one polyline number at most this many per point, or
// this floor for short polylines, longer pieces being used beyond.
inline constexpr double fitResamplePerPoint = 16;
inline constexpr double fitResampleFloor = 1024;
// cos 35°: a polyline turning more sharply than 35° at a point has a corner there.
inline constexpr double fitCornerCos = 0.8191520442889918;

// A closed polyline (first point not repeated at the end; a repeat is
// dropped) to a closed sub-path within `tolerance` of the points. Corners
// where the polyline turns by more than 35°; long edges stay straight and are
// entered and left along their direction. The work grows with the number of
// points, whatever their coordinates. No result for fewer than 3 distinct
// points.
std::optional<SubPath> fitClosed(const Polygon& points, double tolerance);

// An open polyline to an open sub-path within 0.06 of the points, leaving and
// arriving along the end edges. No result for fewer than 2 distinct points.
std::optional<SubPath> fitOpen(const Polygon& points);

// The closed fit once corners and tangents are known. `corners`: ascending
// point indexes where the curve may kink (each becomes a node); `err2`: the
// tolerance squared; `reach` (≥ 1): neighbours used to estimate a tangent,
// 2 or more also allows more reparametrisation; `tangents`: unit forward
// directions (towards higher indexes) fixed at some point indexes. Indexes
// out of range are ignored. No result for fewer than 3 points.
std::optional<SubPath> fitLoop(const Polygon& points, const std::vector<int>& corners, double err2,
                               int reach, const std::map<int, Point>& tangents);

// The closed fit of fitLoop() in its independent pieces, for fitting them
// on several threads: loopPieces() splits the loop at its corners (nothing
// for fewer than 3 points or a point that is not finite), fitPiece() fits
// one piece and joinPieces() makes the sub-path of all pieces' cubics in
// order (joinedNodes() its nodes). Together they give exactly fitLoop()'s
// result.
struct LoopPiece {
    int start = 0; // first point index; the piece runs `span` points on round the loop
    int span = 0;
    Point t1, t2; // leaving and arriving directions, as fitCubic() takes them
};
std::optional<std::vector<LoopPiece>> loopPieces(std::span<const Point> points,
                                                 const std::vector<int>& corners, int reach,
                                                 const std::map<int, Point>& tangents);
std::vector<Cubic> fitPiece(std::span<const Point> points, const LoopPiece& piece, int reach,
                            double err2);
SubPath joinPieces(const std::vector<std::vector<Cubic>>& cubics);
std::vector<PathNode> joinedNodes(const std::vector<std::vector<Cubic>>& cubics);

// Cubics from points[first] to points[last] (first < last) within err2
// (squared distance) of the points between, leaving along t1 and arriving
// along −t2 (t2 points from the end back into the curve).
std::vector<Cubic> fitCubic(std::span<const Point> points, int first, int last, int reach, Point t1,
                            Point t2, double err2);
std::vector<Cubic> fitCubic(const Polygon& points, int first, int last, int reach, Point t1,
                            Point t2, double err2);

// Whether a cubic is, within 0.005, the straight segment of its chord.
bool isStraight(const Cubic& cubic);

} // namespace kestrova::PathOps
