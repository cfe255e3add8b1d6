#pragma once
// Geometry of sub-paths: their cubic segments, flattening to polylines,
// conversion to and from the platform path, rectangle and ellipse outlines,
// transforms, nearest points and node insertion.
//
// Every function is pure (insertNode changes only the sub-path passed to it)
// and keeps no state, so any thread may call it.
//
// A segment is straight exactly when both of its handles lie on their anchors
// (exact equality, no tolerance); every function here that treats straight
// segments specially uses that rule.

#include "model/PathNode.h"

#include "platform/AffineTransform.h"
#include "platform/Path.h"
#include "platform/Point.h"

#include <QList>

#include <optional>
#include <utility>

namespace kestrova {

// A cubic Bézier segment: start anchor p0, control points c1 and c2, end
// anchor p1.
struct PathSegment {
    Point p0, c1, c2, p1;

    bool isStraight() const { return c1 == p0 && c2 == p1; }
    // B(t) = (1−t)³·p0 + 3(1−t)²t·c1 + 3(1−t)t²·c2 + t³·p1.
    Point pointAt(double t) const;
    // Splits at t by de Casteljau into the parts before and after t; the two
    // parts trace exactly this segment.
    std::pair<PathSegment, PathSegment> split(double t) const;

    friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

// The circular-arc handle factor: a quarter circle of radius r has handles of
// length bezierCircleKappa·r.
inline constexpr double bezierCircleKappa = 0.5522847498;

// Segment k runs from node k to node k+1; a closed sub-path with at least two
// nodes adds the closing segment from the last node to node 0. Fewer than two
// nodes give no segments.
QList<PathSegment> segments(const SubPath& sub);

// Number of chords a curve segment is flattened into for a tolerance:
// ceil(sqrt(0.75·d/tol)) by Wang's formula, d being the longer of the two
// second differences of the control points, within 1…2000. A degenerate curve
// (d < 1e-9) takes one chord; a tolerance that is not positive takes the
// finest subdivision.
int flatteningSteps(const PathSegment& seg, double tol);

// Appends the polyline of one segment after its start point: p1 alone for a
// straight segment, else B(j/n) for j = 1…n with n = flatteningSteps.
void appendFlattened(const PathSegment& seg, double tol, Polygon& out);

// The polyline of a sub-path: nodes[0].p, then every segment's points as
// appendFlattened gives them. A closed sub-path whose last point repeats its
// first exactly drops the repeat. No nodes give an empty list. The chords
// stay within tol of the curve; every caller passes 0.01.
Polygon flattened(const SubPath& sub, double tol);

// Walks the sub-paths as path elements: move to the first anchor, then a
// line per straight segment and a cubic per curved one, closing segment
// included, then close for a closed sub-path. Sub-paths without nodes emit
// nothing.
void walk(const QList<SubPath>& subs, PathSink& sink);
// The platform path of the sub-paths, as walk emits them.
Path toPath(const QList<SubPath>& subs);

// The sub-paths with every anchor and handle mapped by t.
QList<SubPath> applying(const QList<SubPath>& subs, const AffineTransform& t);

// Total number of nodes of all sub-paths.
qsizetype nodeCount(const QList<SubPath>& subs);

// Whether the sub-path draws nothing however it is painted: it has no
// segment (fewer than two nodes), or every anchor and handle lies on one
// point (a line of no length, a circle of no radius).
bool drawsNothing(const SubPath& sub);

// Collects path elements into sub-paths.
// - move starts a new open sub-path with a corner node;
// - line appends a corner node; quad (raised to the equivalent cubic) and
//   cubic set the last node's out-handle and append a node with its in-handle;
// - close marks the sub-path closed and finishes it; a closed sub-path whose
//   last anchor lies within 1e-6 of its first merges the last node into the
//   first (the first takes its in-handle);
// - a line or curve after a close starts a new sub-path at the closed one's
//   start (where the pen is); a line before any move starts at its own end
//   point, a curve before any move is ignored.
// Sub-paths without nodes are dropped.
class SubPathBuilder final : public PathSink {
public:
    void moveTo(Point p) override;
    void lineTo(Point p) override;
    void quadTo(Point c, Point p) override;
    void cubicTo(Point c1, Point c2, Point p) override;
    void close() override;

    // Finishes the sub-path under construction and hands out the result;
    // the builder is empty afterwards.
    QList<SubPath> take();

private:
    void finish();
    bool startAtPen();

    QList<SubPath> result_;
    SubPath current_;
    bool hasCurrent_ = false;
    std::optional<Point> pen_; // start of the last closed sub-path
};

// The sub-paths of a platform path, as SubPathBuilder collects them.
QList<SubPath> subPaths(const Path& path);

// The outline of a w × h rectangle from (0, 0) with rounded corners: four
// corner nodes (0, 0), (w, 0), (w, h), (0, h) when the radius, clamped to
// 0…min(|w|, |h|)/2 (NaN counts as 0), is at most 1e-4; otherwise eight
// nodes from (r, 0) clockwise on screen, straight edges and quarter-circle
// corners. A negative width or height gives the mirror image of the positive
// one. One closed sub-path.
QList<SubPath> rectSubPaths(double w, double h, double radius);

// The ellipse inscribed in (0, 0, w, h): four nodes (w, h/2), (w/2, h),
// (0, h/2), (w/2, 0) with handles bezierCircleKappa times the half axes. One closed
// sub-path.
QList<SubPath> ellipseSubPaths(double w, double h);

// Distance from p to the line segment from a to b (to a when a == b).
double distanceToSegment(Point p, Point a, Point b);

// Where a path comes nearest to a point.
struct PathHit {
    int subPath = 0;
    int segment = 0;
    // Where on the segment: for a curve the parameter of its cubic, for a
    // straight segment the fraction of its length. Either way insertNode at
    // this t puts the new node at the nearest point.
    double t = 0;
    double distance = 0;
};

// The nearest point to q over every segment of every sub-path, each measured
// on 40 chords of its cubic; the first of equally near chords wins. None when
// there is no segment at all.
std::optional<PathHit> nearestOnPath(const QList<SubPath>& subs, Point q);

// Inserts a node into segment k at parameter t without changing the shape:
// on a straight segment a corner at the fraction t of its length, on a curve
// the de Casteljau split point with the neighbouring handles shortened.
// Returns the new node's index k + 1, or -1 (nothing changed) when k is not
// a segment of the sub-path or t is not a number; t is clamped to 0…1.
int insertNode(SubPath& sub, int segment, double t);

} // namespace kestrova
