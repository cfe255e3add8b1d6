#include "model/CornerRounding.h"

#include "model/PathGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace kestrova {

namespace {

constexpr int curveSteps = 48;

// Cumulative lengths [0, L1, …, Lm] at equal parameter steps along a
// segment; the last entry is taken as its length.
struct LengthTable {
    std::array<double, curveSteps + 1> lengths{};
    int steps = 0;

    double total() const { return lengths[steps]; }
};

LengthTable lengthTable(const PathSegment& seg) {
    LengthTable table;
    if (seg.isStraight()) {
        table.steps = 1;
        table.lengths[1] = distance(seg.p0, seg.p1);
        return table;
    }
    table.steps = curveSteps;
    Point prev = seg.p0;
    for (int j = 1; j <= curveSteps; ++j) {
        const Point next = seg.pointAt(double(j) / curveSteps);
        table.lengths[j] = table.lengths[j - 1] + distance(prev, next);
        prev = next;
    }
    return table;
}

// The parameter at which the distance s along the segment is reached,
// interpolating linearly inside a step.
double tAt(const LengthTable& table, double s) {
    const int m = table.steps;
    if (m == 0 || !(table.total() > 0) || !(s > 0)) return 0;
    if (s >= table.total()) return 1;
    int c = 1;
    while (c < m && !(s <= table.lengths[c]))
        ++c;
    const double lo = table.lengths[c - 1];
    const double hi = table.lengths[c];
    const double f = hi > lo ? (s - lo) / (hi - lo) : 0;
    return (c - 1 + f) / m;
}

Point normalized(Point v) {
    const double len = v.length();
    return len > 0 ? v / len : v;
}

// Tangent direction at the end of a segment, falling back to the other
// control points when a handle lies on the end anchor.
Point endDirection(const PathSegment& seg) {
    if (seg.c2 != seg.p1) return normalized(seg.p1 - seg.c2);
    if (seg.c1 != seg.p1) return normalized(seg.p1 - seg.c1);
    return normalized(seg.p1 - seg.p0);
}

Point startDirection(const PathSegment& seg) {
    if (seg.c1 != seg.p0) return normalized(seg.c1 - seg.p0);
    if (seg.c2 != seg.p0) return normalized(seg.c2 - seg.p0);
    return normalized(seg.p1 - seg.p0);
}

// Unit tangent of a segment at t, for where a cut piece has shrunk to a
// point and has no direction of its own.
Point tangentAt(const PathSegment& seg, double t) {
    if (seg.isStraight()) return normalized(seg.p1 - seg.p0);
    const double mt = 1 - t;
    const Point d = (seg.c1 - seg.p0) * (mt * mt) + (seg.c2 - seg.c1) * (2 * mt * t) +
                    (seg.p1 - seg.c2) * (t * t);
    if (d.length() > 0) return normalized(d);
    return t < 0.5 ? startDirection(seg) : endDirection(seg);
}

// The piece of a segment between the parameters ta ≤ tb.
PathSegment trimmed(const PathSegment& seg, double ta, double tb) {
    if (ta <= 0 && tb >= 1) return seg;
    if (seg.isStraight()) {
        const Point a = seg.p0 + (seg.p1 - seg.p0) * ta;
        const Point b = seg.p0 + (seg.p1 - seg.p0) * tb;
        return {a, a, b, b};
    }
    // Splitting at 0 or 1 would only add rounding error to the kept end.
    PathSegment piece = ta > 0 ? seg.split(ta).second : seg;
    const double u = ta >= 1 ? 0 : (tb - ta) / (1 - ta);
    if (u < 1) piece = piece.split(u).first;
    return piece;
}

} // namespace

SubPath roundingCorners(const SubPath& sub, double radius) {
    const QList<PathSegment> segs = segments(sub);
    const qsizetype segCount = segs.size();
    if (!(radius > 0) || segCount < 2) return sub;

    const qsizetype n = sub.nodes.size();
    std::vector<LengthTable> tables;
    tables.reserve(segCount);
    for (const PathSegment& seg : segs)
        tables.push_back(lengthTable(seg));

    constexpr double minTurn = 0.02;
    std::vector<double> trim(n, 0.0);
    std::vector<double> handle(n, 0.0);
    bool anyTrim = false;
    for (qsizetype v = 0; v < n && v < segCount; ++v) {
        if (v == 0 && !sub.closed) continue;
        const qsizetype in = v == 0 ? segCount - 1 : v - 1;
        const qsizetype out = v;
        const double cosTurn =
            std::clamp(dot(endDirection(segs[in]), startDirection(segs[out])), -1.0, 1.0);
        const double theta = std::acos(cosTurn);
        if (!(theta > minTurn && theta < std::numbers::pi - minTurn)) continue;
        const double half = std::tan(theta / 2);
        const double d = std::min({tables[in].total() / 2, tables[out].total() / 2, half * radius});
        if (!(d > 1e-4)) continue;
        trim[v] = d;
        // Handle of a cubic arc through angle θ whose radius is d / tan(θ/2).
        handle[v] = d / half * 4.0 / 3.0 * std::tan(theta / 4);
        anyTrim = true;
    }
    if (!anyTrim) return sub;

    // The cut segments with the directions at their two ends. Two corners
    // that each take half of a segment leave nothing of it; the arcs at its
    // ends still need its tangent there.
    struct Cut {
        PathSegment seg;
        Point startDir, endDir;
    };
    std::vector<Cut> cut;
    cut.reserve(segCount);
    for (qsizetype k = 0; k < segCount; ++k) {
        const qsizetype e = (k + 1) % n;
        const double ta = tAt(tables[k], trim[k]);
        const double tb = std::max(ta, tAt(tables[k], tables[k].total() - trim[e]));
        const PathSegment piece = trimmed(segs[k], ta, tb);
        Point startDir = startDirection(piece);
        Point endDir = endDirection(piece);
        if (startDir == Point()) startDir = tangentAt(segs[k], ta);
        if (endDir == Point()) endDir = tangentAt(segs[k], tb);
        cut.push_back({piece, startDir, endDir});
    }

    SubPath out;
    out.closed = sub.closed;
    out.nodes.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        const bool hasIn = i > 0 || sub.closed;
        const bool hasOut = i < segCount;
        if (hasIn && hasOut) {
            const Cut& in = cut[i == 0 ? segCount - 1 : i - 1];
            const Cut& outCut = cut[i];
            if (trim[i] > 0) {
                const PathSegment& a = in.seg;
                const PathSegment& b = outCut.seg;
                out.nodes.append({a.p1, a.c2, a.p1 + in.endDir * handle[i]});
                out.nodes.append({b.p0, b.p0 - outCut.startDir * handle[i], b.c1});
            } else {
                out.nodes.append({outCut.seg.p0, in.seg.c2, outCut.seg.c1});
            }
        } else if (hasOut) {
            const PathSegment& b = cut[i].seg;
            out.nodes.append({b.p0, b.p0, b.c1});
        } else if (hasIn) {
            const PathSegment& a = cut[i - 1].seg;
            out.nodes.append({a.p1, a.c2, a.p1});
        }
    }
    return out;
}

} // namespace kestrova
