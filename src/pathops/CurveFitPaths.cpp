// The curve fits that give sub-paths, built on the fitting of CurveFit.cpp.
// Kept apart from it so that code fitting into plain node lists (the
// tracer) needs nothing of Qt's containers.
#include "pathops/CurveFit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrova::PathOps {

namespace {

Point normalized(Point v) {
    const double len = v.length();
    return len > 0 ? v / len : v;
}

// Drops non-finite points and points within the thinning distance of the
// last kept one.
Polygon thinned(const Polygon& points) {
    Polygon kept;
    kept.reserve(points.size());
    for (const Point& p : points) {
        if (!p.isFinite()) continue;
        if (kept.empty() || distance(p, kept.back()) > fitThinDistance) kept.push_back(p);
    }
    return kept;
}

} // namespace

SubPath joinPieces(const std::vector<std::vector<Cubic>>& pieces) {
    const std::vector<PathNode> nodes = joinedNodes(pieces);
    return {QList<PathNode>(nodes.begin(), nodes.end()), true};
}

std::optional<SubPath> fitLoop(const Polygon& points, const std::vector<int>& corners, double err2,
                               int reach, const std::map<int, Point>& tangents) {
    const auto pieces = loopPieces(points, corners, reach, tangents);
    if (!pieces) return std::nullopt;
    std::vector<std::vector<Cubic>> cubics;
    cubics.reserve(pieces->size());
    for (const LoopPiece& piece : *pieces)
        cubics.push_back(fitPiece(points, piece, reach, err2));
    return joinPieces(cubics);
}

std::optional<SubPath> fitClosed(const Polygon& points, double tolerance) {
    Polygon q = thinned(points);
    if (q.size() < 3) return std::nullopt;
    if (distance(q.front(), q.back()) <= fitThinDistance) q.pop_back();
    if (q.size() < 3) return std::nullopt;
    const int n = static_cast<int>(q.size());
    auto at = [&](int i) { return q[((i % n) + n) % n]; };

    std::vector<double> len(n);
    for (int i = 0; i < n; ++i)
        len[i] = distance(at(i + 1), at(i));

    // Long edges between short ones fix the tangents at their ends, so the
    // curve enters and leaves them without a bend.
    std::map<int, Point> tangent;
    for (int i = 0; i < n; ++i) {
        const double l = len[i];
        if (!(l > 3 && l > 4 * len[(i - 1 + n) % n] && l > 4 * len[(i + 1) % n])) continue;
        const Point dir = normalized(at(i + 1) - at(i));
        for (int v : {i, (i + 1) % n}) {
            const Point a = normalized(at(v) - at(v - 1));
            const Point b = normalized(at(v + 1) - at(v));
            if (dot(a, b) >= fitCornerCos) tangent[v] = dir;
        }
    }

    // Cut edges longer than 1.5 into equal pieces so every run has enough
    // points for the least-squares fit. The pieces together are bounded by
    // the number of points, not by how far apart they lie: past the budget
    // the pieces grow longer, so that a polyline kilometres across costs no
    // more than one the size of a sheet. Counts stay in floating point
    // until they are clamped.
    const double budget = std::max(fitResampleFloor, fitResamplePerPoint * n);
    double total = 0;
    for (double l : len)
        total += l;
    const double piece = std::isfinite(total) ? std::max(1.5, total / budget) : INFINITY;
    Polygon r;
    std::map<int, Point> tangentR;
    for (int i = 0; i < n; ++i) {
        if (const auto it = tangent.find(i); it != tangent.end())
            tangentR[static_cast<int>(r.size())] = it->second;
        r.push_back(q[i]);
        if (len[i] > piece) {
            const int k = static_cast<int>(std::clamp(std::ceil(len[i] / piece), 1.0, budget));
            const Point a = q[i];
            const Point b = at(i + 1);
            for (int m = 1; m < k; ++m)
                r.push_back(a + (b - a) * (static_cast<double>(m) / k));
        }
    }

    const int count = static_cast<int>(r.size());
    std::vector<int> corners;
    for (int s = 0; s < count; ++s) {
        const Point out = normalized(r[(s + 1) % count] - r[s]);
        const Point in = normalized(r[s] - r[(s - 1 + count) % count]);
        if (dot(out, in) < fitCornerCos || tangentR.count(s)) corners.push_back(s);
    }
    return fitLoop(r, corners, tolerance * tolerance, 1, tangentR);
}

std::optional<SubPath> fitOpen(const Polygon& points) {
    const Polygon p = thinned(points);
    const int n = static_cast<int>(p.size());
    if (n < 2) return std::nullopt;
    SubPath path;
    path.closed = false;
    if (n == 2) {
        path.nodes = {PathNode::corner(p[0]), PathNode::corner(p[1])};
        return path;
    }
    const Point t1 = normalized(p[1] - p[0]);
    const Point t2 = normalized(p[n - 2] - p[n - 1]);
    const auto cubics = fitCubic(p, 0, n - 1, 1, t1, t2, fitTolerance * fitTolerance);
    for (const Cubic& c : cubics) {
        if (path.nodes.isEmpty()) path.nodes.append(PathNode::corner(c[0]));
        path.nodes.last().o = c[1];
        path.nodes.append(PathNode(c[3], c[2], c[3]));
    }
    return path;
}

} // namespace kestrova::PathOps
