#include "io/dxf/DXFFitPoints.h"

#include <cmath>

namespace kestrova::DXFImport {

namespace {

// The direction as a unit vector; none for a zero or non-finite one.
std::optional<Point> unit(Point v) {
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    return Point(v.x / length, v.y / length);
}

// The end tangents of the five-point estimate (Akima's): each end's
// tangent blends the first two chords by how much the chords around them
// turn, the chords beyond the ends extrapolated. Needs three points or more.
std::pair<Point, Point> estimatedEndTangents(const std::vector<Point>& p) {
    const std::size_t n = p.size();
    // q[k] = p[k] - p[k-1] for k = 1 … n-1, and four chords extrapolated:
    // q[0] before the start, q[n] and q[n+1] after the end, and q[n+2] the
    // one before q[0].
    std::vector<Point> q(n + 3);
    for (std::size_t k = 1; k < n; ++k)
        q[k] = p[k] - p[k - 1];
    auto extrapolate = [](Point a, Point b) { return 2 * a - b; };
    q[0] = extrapolate(q[1], q[2]);
    q[n] = extrapolate(q[n - 1], q[n - 2]);
    q[n + 1] = extrapolate(q[n], q[n - 1]);
    q[n + 2] = extrapolate(q[0], q[1]);
    auto blend = [](Point before2, Point before, Point after, Point after2) {
        const double v1 = std::abs(cross(before2, before));
        const double v2 = std::abs(cross(after, after2));
        // Straight runs on both sides weigh the two chords alike.
        const double alpha = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
        return (1 - alpha) * before + alpha * after;
    };
    return {blend(q[n + 2], q[0], q[1], q[2]), blend(q[n - 2], q[n - 1], q[n], q[n + 1])};
}

} // namespace

std::optional<SubPath> interpolateFitPoints(std::vector<Point> fit,
                                            std::optional<Point> startTangent,
                                            std::optional<Point> endTangent) {
    std::vector<Point> p;
    for (Point q : fit) {
        if (!q.isFinite()) return std::nullopt;
        if (p.empty() || !(distance(p.back(), q) == 0)) p.push_back(q);
    }
    if (p.size() < 2) return std::nullopt;
    const std::size_t n = p.size() - 1; // spans

    std::optional<Point> t0 = startTangent ? unit(*startTangent) : std::nullopt;
    std::optional<Point> t1 = endTangent ? unit(*endTangent) : std::nullopt;
    SubPath sub;
    if (n == 1 && (!t0 || !t1)) {
        sub.nodes = {PathNode::corner(p[0]), PathNode::corner(p[1])};
        return sub;
    }
    if (!t0 || !t1) {
        const auto [a, b] = estimatedEndTangents(p);
        if (!t0) t0 = unit(a);
        if (!t1) t1 = unit(b);
    }
    if (!t0) t0 = unit(p[1] - p[0]);
    if (!t1) t1 = unit(p[n] - p[n - 1]);
    if (!t0 || !t1) return std::nullopt;

    // Chord lengths are the parameter steps; with them the derivative at
    // each end is the unit tangent, and the derivatives inside follow from
    // the curve's second derivative being continuous at every fit point (a
    // tridiagonal system, solved in one sweep each way).
    std::vector<double> h(n);
    for (std::size_t i = 0; i < n; ++i)
        h[i] = distance(p[i], p[i + 1]);
    std::vector<Point> d(n + 1), rhs(n + 1);
    std::vector<double> diag(n + 1, 1), upper(n + 1, 0), lower(n + 1, 0);
    rhs[0] = *t0;
    rhs[n] = *t1;
    for (std::size_t i = 1; i < n; ++i) {
        lower[i] = h[i];
        diag[i] = 2 * (h[i - 1] + h[i]);
        upper[i] = h[i - 1];
        const Point back = p[i] - p[i - 1], ahead = p[i + 1] - p[i];
        rhs[i] = 3 * (h[i] / h[i - 1] * back + h[i - 1] / h[i] * ahead);
    }
    for (std::size_t i = 1; i <= n; ++i) {
        const double m = lower[i] / diag[i - 1];
        diag[i] -= m * upper[i - 1];
        rhs[i] = rhs[i] - m * rhs[i - 1];
    }
    d[n] = rhs[n] * (1 / diag[n]);
    for (std::size_t i = n; i-- > 0;)
        d[i] = (rhs[i] - upper[i] * d[i + 1]) * (1 / diag[i]);

    // Each span is the cubic with those end points and derivatives: its
    // Bézier handles lie a third of the span along them.
    sub.nodes.reserve(qsizetype(n + 1));
    for (std::size_t i = 0; i <= n; ++i) {
        const double in = i > 0 ? h[i - 1] / 3 : 0, out = i < n ? h[i] / 3 : 0;
        sub.nodes.append(PathNode(p[i], p[i] - in * d[i], p[i] + out * d[i]));
    }
    for (const PathNode& node : sub.nodes)
        if (!node.i.isFinite() || !node.o.isFinite()) return std::nullopt;
    return sub;
}

} // namespace kestrova::DXFImport
