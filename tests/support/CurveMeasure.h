#pragma once
// Measurements of curves against their true shape, for geometry tests: dense
// sampling of a cubic, distances between curves and polylines, areas.

#include "model/PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <initializer_list>

namespace kestrova::testing {

// A sub-path of corner nodes through the points.
inline SubPath cornerSubPath(std::initializer_list<Point> points, bool closed) {
    SubPath sub;
    sub.closed = closed;
    for (Point p : points)
        sub.nodes.append(PathNode::corner(p));
    return sub;
}

// Distance from p to the nearest chord of a polyline (closed adds the chord
// back to the start).
inline double distanceToPolyline(Point p, const Polygon& poly, bool closed) {
    if (poly.empty()) return std::numeric_limits<double>::infinity();
    double best = distance(p, poly[0]);
    for (size_t k = 1; k < poly.size(); ++k)
        best = std::min(best, distanceToSegment(p, poly[k - 1], poly[k]));
    if (closed) best = std::min(best, distanceToSegment(p, poly.back(), poly.front()));
    return best;
}

// The polyline of a curve sampled at `samples` equal parameter steps.
inline Polygon denseSamples(const PathSegment& seg, int samples = 4000) {
    Polygon out;
    out.reserve(samples + 1);
    for (int j = 0; j <= samples; ++j)
        out.push_back(seg.pointAt(double(j) / samples));
    return out;
}

// Greatest distance from the true curves of a sub-path to a polyline.
inline double curveToPolylineError(const SubPath& sub, const Polygon& poly, int samples = 4000) {
    double worst = 0;
    for (const PathSegment& seg : segments(sub))
        for (int j = 0; j <= samples; ++j)
            worst = std::max(
                worst, distanceToPolyline(seg.pointAt(double(j) / samples), poly, sub.closed));
    return worst;
}

// Greatest distance from a polyline's points to the true curves of a
// sub-path (measured on a dense sampling of them).
inline double polylineToCurveError(const Polygon& poly, const SubPath& sub) {
    Polygon dense;
    for (const PathSegment& seg : segments(sub)) {
        Polygon part = denseSamples(seg);
        dense.insert(dense.end(), part.begin(), part.end());
    }
    double worst = 0;
    for (Point p : poly)
        worst = std::max(worst, distanceToPolyline(p, dense, false));
    return worst;
}

// Greatest distance between two sub-paths' curves, each densely sampled and
// measured against the other.
inline double curveDistance(const SubPath& a, const SubPath& b) {
    auto sampled = [](const SubPath& s) {
        Polygon out;
        for (const PathSegment& seg : segments(s)) {
            Polygon part = denseSamples(seg, 400);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    const Polygon pa = sampled(a);
    const Polygon pb = sampled(b);
    double worst = 0;
    for (Point p : pa)
        worst = std::max(worst, distanceToPolyline(p, pb, b.closed));
    for (Point p : pb)
        worst = std::max(worst, distanceToPolyline(p, pa, a.closed));
    return worst;
}

// Signed area of a closed polygon (positive clockwise on a y-down screen).
inline double polygonArea(const Polygon& poly) {
    double twice = 0;
    for (size_t k = 0; k < poly.size(); ++k)
        twice += cross(poly[k], poly[(k + 1) % poly.size()]);
    return twice / 2;
}

} // namespace kestrova::testing
