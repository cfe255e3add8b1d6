#include "pathops/CurveFit.h"

#include <algorithm>
#include <cmath>

namespace kestrova::PathOps {

namespace {

Point normalized(Point v) {
    const double len = v.length();
    return len > 0 ? v / len : v;
}

// The Bernstein weights of a cubic at one parameter.
struct Weights {
    double b0, b1, b2, b3;
};

Weights weights(double u) {
    const double v = 1 - u;
    return {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
}

Point bezier(const Cubic& c, const Weights& w) {
    return c[0] * w.b0 + c[1] * w.b1 + c[2] * w.b2 + c[3] * w.b3;
}

Point bezierD1(const Cubic& c, double u) {
    const double v = 1 - u;
    return (c[1] - c[0]) * (3 * v * v) + (c[2] - c[1]) * (6 * u * v) + (c[3] - c[2]) * (3 * u * u);
}

Point bezierD2(const Cubic& c, double u) {
    return (c[2] - c[1] * 2 + c[0]) * (6 * (1 - u)) + (c[3] - c[2] * 2 + c[1]) * (6 * u);
}

// The sums of the least-squares system for the two handle lengths, one
// point at a time.
struct Normal {
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;

    void add(const Weights& w, Point p, Point p0, Point p3, Point t1, Point t2) {
        const Point a1 = t1 * w.b1;
        const Point a2 = t2 * w.b2;
        const Point d = p - (p0 * (w.b0 + w.b1) + p3 * (w.b2 + w.b3));
        c11 += dot(a1, a1);
        c12 += dot(a1, a2);
        c22 += dot(a2, a2);
        x1 += dot(a1, d);
        x2 += dot(a2, d);
    }
};

// Least-squares handle lengths along fixed tangents for the current
// parameters; falls back to a third of the chord (of length `seg`) when the
// system is singular or the lengths are implausible (negative, tiny or over
// three chords).
Cubic generate(Point p0, Point p3, double seg, const Normal& n, Point t1, Point t2) {
    const double det = n.c11 * n.c22 - n.c12 * n.c12;
    const double eps = 1e-6 * seg;
    double al = 0, ar = 0;
    if (std::abs(det) > 1e-12) {
        al = (n.x1 * n.c22 - n.x2 * n.c12) / det;
        ar = (n.c11 * n.x2 - n.c12 * n.x1) / det;
    }
    // Written so that a NaN length also takes the fallback.
    if (!(al >= eps && ar >= eps && al <= 3 * seg && ar <= 3 * seg)) {
        al = seg / 3;
        ar = seg / 3;
    }
    return {p0, p0 + t1 * al, p3 + t2 * ar, p3};
}

struct FitError {
    double maxErr = 0;
    int split = 0;
};

// Largest squared distance of an interior point from the cubic at its
// parameter (given by its weights); ties go to the later point. Each
// interior point's offset from the curve is left in `offset`.
FitError measure(const Polygon& pts, int first, int last, const std::vector<Weights>& w,
                 const Cubic& c, std::vector<Point>& offset) {
    FitError e{0, first + (last - first) / 2};
    for (int j = 1; j < last - first; ++j) {
        const Point d = bezier(c, w[j]) - pts[first + j];
        offset[j] = d;
        const double err = dot(d, d);
        if (err >= e.maxErr) {
            e.maxErr = err;
            e.split = first + j;
        }
    }
    return e;
}

struct Run {
    int first, last;
    Point t1, t2;
};

bool allFinite(const Polygon& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Point p) { return p.isFinite(); });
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

std::vector<Cubic> fitCubic(const Polygon& points, int first, int last, int reach, Point t1,
                            Point t2, double err2) {
    std::vector<Cubic> out;
    if (first < 0 || last <= first || last >= static_cast<int>(points.size())) return out;
    const int iterations = reach < 2 ? 6 : 24;
    const double gate = (reach < 2 ? 16 : 400) * err2;

    // The polyline's edge lengths, shared by every run it is split into.
    std::vector<double> edge(static_cast<std::size_t>(last - first + 1), 0.0);
    for (int j = first + 1; j <= last; ++j)
        edge[j - first] = distance(points[j], points[j - 1]);

    // Depth-first with an explicit stack (left run on top), so that long
    // noisy runs cannot exhaust the call stack and cubics come out in order.
    std::vector<Run> stack{{first, last, t1, t2}};
    std::vector<double> u;
    std::vector<Weights> w;
    std::vector<Point> offset;
    while (!stack.empty()) {
        const Run r = stack.back();
        stack.pop_back();
        const Point p0 = points[r.first];
        const Point p3 = points[r.last];
        if (r.last == r.first + 1) {
            const double d = distance(p0, p3) / 3;
            out.push_back({p0, p0 + r.t1 * d, p3 + r.t2 * d, p3});
            continue;
        }
        const int count = r.last - r.first + 1;
        u.assign(count, 0.0);
        for (int j = 1; j < count; ++j)
            u[j] = u[j - 1] + edge[r.first - first + j];
        const double total = std::max(u[count - 1], 1e-12);
        for (double& v : u)
            v /= total;

        const double seg = distance(p0, p3);
        w.resize(count);
        offset.resize(count);
        Normal sums;
        for (int j = 0; j < count; ++j) {
            w[j] = weights(u[j]);
            sums.add(w[j], points[r.first + j], p0, p3, r.t1, r.t2);
        }
        Cubic c = generate(p0, p3, seg, sums, r.t1, r.t2);
        FitError e = measure(points, r.first, r.last, w, c, offset);
        bool fitted = e.maxErr < err2;
        if (!fitted && e.maxErr < gate) {
            for (int it = 0; it < iterations && !fitted; ++it) {
                // A Newton step towards each point's nearest parameter on the
                // curve, then the handles again for the new parameters.
                sums = Normal{};
                for (int j = 0; j < count; ++j) {
                    const Point q = j == 0 || j == count - 1 ? bezier(c, w[j]) - points[r.first + j]
                                                             : offset[j];
                    const Point d1 = bezierD1(c, u[j]);
                    const Point d2 = bezierD2(c, u[j]);
                    const double num = dot(q, d1);
                    const double den = dot(d1, d1) + dot(q, d2);
                    if (std::abs(den) > 1e-12) {
                        u[j] = std::max(0.0, std::min(1.0, u[j] - num / den));
                        w[j] = weights(u[j]);
                    }
                    sums.add(w[j], points[r.first + j], p0, p3, r.t1, r.t2);
                }
                c = generate(p0, p3, seg, sums, r.t1, r.t2);
                e = measure(points, r.first, r.last, w, c, offset);
                fitted = e.maxErr < err2;
            }
        }
        if (fitted) {
            out.push_back(c);
            continue;
        }
        const int s = e.split;
        const int lo = std::max(r.first, s - reach);
        const int hi = std::min(r.last, s + reach);
        const Point mid = normalized(points[lo] - points[hi]);
        stack.push_back({s, r.last, -mid, r.t2});
        stack.push_back({r.first, s, r.t1, mid});
    }
    return out;
}

bool isStraight(const Cubic& c) {
    const Point k = c[3] - c[0];
    const double len = k.length();
    if (len < 1e-9) return true;
    for (const Point& cp : {c[1], c[2]}) {
        const Point d = cp - c[0];
        if (std::abs(cross(k, d)) / len >= 0.005) return false;
        const double t = dot(d, k) / dot(k, k);
        if (t < 0 || t > 1) return false;
    }
    return true;
}

std::optional<SubPath> fitLoop(const Polygon& points, const std::vector<int>& corners, double err2,
                               int reach, const std::map<int, Point>& tangents) {
    const int n = static_cast<int>(points.size());
    if (n < 3 || !allFinite(points)) return std::nullopt;
    reach = std::max(1, reach);

    std::vector<int> cs;
    for (int c : corners)
        if (c >= 0 && c < n) cs.push_back(c);
    std::sort(cs.begin(), cs.end());
    cs.erase(std::unique(cs.begin(), cs.end()), cs.end());

    std::vector<Cubic> cubics;
    if (cs.empty()) {
        Polygon loop = points;
        loop.push_back(points[0]);
        const int k = std::max(1, std::min(n / 3, reach));
        const Point t = normalized(points[k] - points[n - k]);
        cubics = fitCubic(loop, 0, n, reach, t, -t, err2);
    } else {
        const int m = static_cast<int>(cs.size());
        Polygon run;
        for (int j = 0; j < m; ++j) {
            const int s = cs[j];
            const int e = cs[(j + 1) % m];
            const int span = m == 1 ? n : (e - s + n) % n;
            run.clear();
            for (int q = 0; q <= span; ++q)
                run.push_back(points[(s + q) % n]);
            const int h = static_cast<int>(run.size()) - 1;
            if (h == 1) {
                cubics.push_back({run[0], run[0], run[1], run[1]});
                continue;
            }
            const auto ts = tangents.find(s);
            const auto te = tangents.find(e);
            const Point t1 =
                ts != tangents.end() ? ts->second : normalized(run[std::min(h, reach)] - run[0]);
            const Point t2 = te != tangents.end()
                                 ? -te->second
                                 : normalized(run[h - std::min(reach, h)] - run[h]);
            const auto part = fitCubic(run, 0, h, reach, t1, t2, err2);
            cubics.insert(cubics.end(), part.begin(), part.end());
        }
    }

    SubPath path;
    path.closed = true;
    for (Cubic c : cubics) {
        if (isStraight(c)) {
            c[1] = c[0];
            c[2] = c[3];
        }
        if (path.nodes.isEmpty()) path.nodes.append(PathNode::corner(c[0]));
        path.nodes.last().o = c[1];
        path.nodes.append(PathNode(c[3], c[2], c[3]));
    }
    if (path.nodes.size() >= 2 && distance(path.nodes.first().p, path.nodes.last().p) < 1e-6) {
        path.nodes.first().i = path.nodes.last().i;
        path.nodes.removeLast();
    }
    return path;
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
