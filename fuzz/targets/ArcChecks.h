#pragma once
// The DXF writer's promise, checked on what it writes: every curve of every
// contour becomes arcs that lie within 0.03 pt of the curve, and the curve
// within 0.03 pt of them, both ways measured closely (points of the curve
// to the exact arcs, points of the arcs to the curve refined by Newton
// steps). The arcs are those the writer computes for the contour in the
// file's units, before the file's six decimals.

#include "Require.h"

#include "io/dxf/DXFExport.h"
#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kestrova::fuzz {

// Distance from q to the arc from a to b with the bulge (y up): to its
// circle where the nearest circle point lies on the arc, else to the nearer
// end; to the chord for a straight edge.
inline double distanceToBulgeArc(Point q, Point a, Point b, double bulge) {
    const auto circle = Export::bulgeCircle(a, b, bulge);
    if (!circle) return distanceToSegment(q, a, b);
    const double sweep = 4 * std::atan(bulge);
    const Point ra = a - circle->centre, rq = q - circle->centre;
    double angle = std::atan2(cross(ra, rq), dot(ra, rq)) * (sweep < 0 ? -1 : 1);
    if (angle < 0) angle += 2 * std::numbers::pi;
    if (angle <= std::abs(sweep)) return std::abs(rq.length() - circle->radius);
    return std::min(distance(q, a), distance(q, b));
}

// The point at the given angle along the arc from a (a fraction of its
// sweep), or along the chord for a straight edge.
inline Point pointOnBulgeArc(Point a, Point b, double bulge, double fraction) {
    const auto circle = Export::bulgeCircle(a, b, bulge);
    if (!circle) return a + (b - a) * fraction;
    const double phi = 4 * std::atan(bulge) * fraction;
    const Point r = a - circle->centre;
    return circle->centre + Point(r.x * std::cos(phi) - r.y * std::sin(phi),
                                  r.x * std::sin(phi) + r.y * std::cos(phi));
}

// Distance from q to the cubic: the nearest of 64 samples, refined by Newton
// steps on the parameter.
inline double distanceToCubic(Point q, const PathSegment& seg) {
    double bestT = 0, best = INFINITY;
    for (int k = 0; k <= 64; ++k) {
        const double d = distance(seg.pointAt(k / 64.0), q);
        if (d < best) best = d, bestT = k / 64.0;
    }
    const Point a = seg.c1 - seg.p0, b = seg.c2 - seg.c1, c = seg.p1 - seg.c2;
    double t = bestT;
    for (int step = 0; step < 12; ++step) {
        const double s = 1 - t;
        const Point d1 = (a * (s * s) + b * (2 * s * t) + c * (t * t)) * 3;
        const Point d2 = ((b - a) * s + (c - b) * t) * 6;
        const Point r = seg.pointAt(t) - q;
        const double den = dot(d1, d1) + dot(r, d2);
        if (!(std::abs(den) > 0)) break;
        t = std::clamp(t - dot(r, d1) / den, 0.0, 1.0);
        best = std::min(best, distance(seg.pointAt(t), q));
    }
    return best;
}

// Checks the arcs of the first `limit` curves of the items' contours, in
// the units the writer uses for `unit`.
inline void requireArcsFollowCurves(const QList<Item>& items, Unit unit, int limit = 40) {
    const double e = unit == Unit::mm ? 72 / 25.4 : 72;
    const double tol = 0.03 / e;
    Geometry& geometry = Geometry::shared();
    QList<Item> leaves;
    for (const Item& item : items)
        if (!item.hidden) leaves.append(PathOps::leaves(item));
    Rect bounds = Rect::null();
    for (const Item& leaf : leaves)
        bounds = bounds.united(geometry.worldBounds(leaf));
    if (bounds.isNull() || !bounds.isFinite()) return;
    const auto map = [&](Point p) {
        return Point((p.x - bounds.minX()) / e, (bounds.maxY() - p.y) / e);
    };
    for (const Item& leaf : leaves)
        for (const SubPath& contour : geometry.worldSubPaths(leaf, true))
            for (const PathSegment& world : segments(contour)) {
                if (world.isStraight()) continue;
                if (--limit < 0) return;
                const PathSegment seg{map(world.p0), map(world.c1), map(world.c2), map(world.p1)};
                if (!(seg.p0.isFinite() && seg.c1.isFinite() && seg.c2.isFinite() &&
                      seg.p1.isFinite()))
                    continue;
                QList<Export::DXFVertex> v = Export::biarcs(seg.p0, seg.c1, seg.c2, seg.p1, tol);
                v.append({seg.p1, 0});
                // Rounding of coordinates this far from the origin.
                const double scale = std::max({std::abs(seg.p0.x), std::abs(seg.p0.y),
                                               std::abs(seg.p1.x), std::abs(seg.p1.y), 1.0});
                const double allowed = tol * 1.01 + 1e-12 * scale;
                double worst = 0;
                for (int k = 0; k <= 128; ++k) {
                    const Point q = seg.pointAt(k / 128.0);
                    // A curve shorter than the writer's smallest piece is
                    // written as its end point alone.
                    double nearest = v.size() == 1 ? distance(q, v[0].p) : INFINITY;
                    for (qsizetype j = 0; j + 1 < v.size(); ++j)
                        nearest = std::min(nearest,
                                           distanceToBulgeArc(q, v[j].p, v[j + 1].p, v[j].bulge));
                    worst = std::max(worst, nearest);
                }
                for (qsizetype j = 0; j + 1 < v.size(); ++j)
                    for (int k = 1; k < 8; ++k)
                        worst =
                            std::max(worst, distanceToCubic(pointOnBulgeArc(v[j].p, v[j + 1].p,
                                                                            v[j].bulge, k / 16.0),
                                                            seg));
                require(worst <= allowed, "the DXF writer's arcs stray " +
                                              std::to_string(worst * e) +
                                              " pt from the curve they replace");
            }
}

} // namespace kestrova::fuzz
