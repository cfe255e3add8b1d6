#pragma once
// Measurements of curves against their true shape, for geometry tests: dense
// sampling of a cubic, distances between curves, polylines and sets of
// rings, areas.

#include "model/PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The greatest distance from a corner of either set of rings to the other's
// outline, for rings that lie within a point of each other (farther counts
// as infinite), found through a grid of the other's chords. Sets of
// different numbers of rings are infinitely far apart.
inline double ringGap(const PolygonList& a, const PolygonList& b) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (a.size() != b.size() || a.empty()) return inf;
    using Chord = std::pair<Point, Point>;
    const auto key = [](Point p) {
        return (std::uint64_t(std::uint32_t(std::int32_t(std::floor(p.x)))) << 32) |
               std::uint32_t(std::int32_t(std::floor(p.y)));
    };
    const auto oneWay = [&](const PolygonList& from, const PolygonList& to) {
        // In pieces at most half a cell long, each filed under the cells of
        // both its ends: found from any point within a cell of it.
        std::vector<Chord> chords;
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
        for (const Polygon& ring : to)
            for (std::size_t k = 0; k < ring.size(); ++k) {
                const Point p = ring[k], q = ring[(k + 1) % ring.size()];
                const int n = std::max(1, int(std::ceil(2 * std::hypot(q.x - p.x, q.y - p.y))));
                for (int j = 0; j < n; ++j) {
                    const Chord c(p + (q - p) * (double(j) / n), p + (q - p) * (double(j + 1) / n));
                    grid[key(c.first)].push_back(chords.size());
                    if (key(c.second) != key(c.first)) grid[key(c.second)].push_back(chords.size());
                    chords.push_back(c);
                }
            }
        double worst = 0;
        for (const Polygon& ring : from)
            for (Point p : ring) {
                double best = inf;
                for (double dx : {-1.0, 0.0, 1.0})
                    for (double dy : {-1.0, 0.0, 1.0})
                        if (const auto it = grid.find(key(p + Point(dx, dy))); it != grid.end())
                            for (std::size_t k : it->second)
                                best = std::min(
                                    best, distanceToSegment(p, chords[k].first, chords[k].second));
                worst = std::max(worst, best);
            }
        return worst;
    };
    return std::max(oneWay(a, b), oneWay(b, a));
}

} // namespace kestrova::testing
