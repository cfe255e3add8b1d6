/*
 * Treats a sub-path as a chain of cubic segments, each built from one node's out-handle and the
 * next node's in-handle. Flattening, walking and hit testing all take their segments from the same
 * function, so segment indices agree between them and with insertNode. SubPathBuilder goes the
 * other way, collecting path elements into nodes until take hands them over. A hit from
 * nearestOnPath can be passed straight to insertNode, because both use the same meaning of t for
 * straight and curved segments.
 */
#include "model/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

Point PathSegment::pointAt(double t) const {
    const double mt = 1 - t;
    const double a = mt * mt * mt;
    const double b = 3 * mt * mt * t;
    const double c = 3 * mt * t * t;
    const double d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
}

std::pair<PathSegment, PathSegment> PathSegment::split(double t) const {
    const Point p01 = p0 + (c1 - p0) * t;
    const Point p12 = c1 + (c2 - c1) * t;
    const Point p23 = c2 + (p1 - c2) * t;
    const Point p012 = p01 + (p12 - p01) * t;
    const Point p123 = p12 + (p23 - p12) * t;
    const Point mid = p012 + (p123 - p012) * t;
    // Both halves share mid bit for bit, so they join without a gap. The inner points p01, p012,
    // p123 and p23 become the handles that insertNode stores.
    return {{p0, p01, p012, mid}, {mid, p123, p23, p1}};
}

namespace {

PathSegment segmentBetween(const PathNode& a, const PathNode& b) {
    return {a.p, a.o, b.i, b.p};
}

} // namespace

QList<PathSegment> segments(const SubPath& sub) {
    QList<PathSegment> out;
    const qsizetype n = sub.nodes.size();
    if (n < 2) return out;
    out.reserve(sub.closed ? n : n - 1);
    for (qsizetype k = 0; k + 1 < n; ++k)
        out.append(segmentBetween(sub.nodes[k], sub.nodes[k + 1]));
    // Two closed nodes therefore give two segments, out and back.
    if (sub.closed) out.append(segmentBetween(sub.nodes[n - 1], sub.nodes[0]));
    return out;
}

// Example: d = 4 and tol = 0.01 give sqrt(300) = 17.3, so 18 chords.
int flatteningSteps(const PathSegment& seg, double tol) {
    constexpr int maxSteps = 2000;
    const double d =
        std::max((seg.p0 - seg.c1 * 2 + seg.c2).length(), (seg.c1 - seg.c2 * 2 + seg.p1).length());
    if (d < 1e-9) return 1;
    if (!(tol > 0)) return maxSteps;
    // Compared in floating point before any conversion, so that huge or NaN
    // values never reach an integer cast.
    const double n = std::ceil(std::sqrt(0.75 * d / tol));
    // An infinite n stops here. A NaN fails this comparison and the next one as well, and ends as
    // one chord.
    if (n > maxSteps - 1) return maxSteps;
    if (!(n >= 2)) return 1;
    return int(n);
}

void appendFlattened(const PathSegment& seg, double tol, Polygon& out) {
    if (seg.isStraight()) {
        out.push_back(seg.p1);
        return;
    }
    const int n = flatteningSteps(seg, tol);
    // The start point is left out because the previous segment, or the first anchor, has already
    // supplied it. At j = n the parameter is exactly 1, so the last point equals p1 exactly and
    // flattened can compare end points without a tolerance.
    for (int j = 1; j <= n; ++j)
        out.push_back(seg.pointAt(double(j) / n));
}

Polygon flattened(const SubPath& sub, double tol) {
    Polygon out;
    if (sub.nodes.isEmpty()) return out;
    out.push_back(sub.nodes[0].p);
    for (const PathSegment& seg : segments(sub))
        appendFlattened(seg, tol, out);
    // A closed square of four corners collects five points, the last repeating the first, and
    // keeps four. The size check keeps a lone point from being dropped.
    if (sub.closed && out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

void walk(const QList<SubPath>& subs, PathSink& sink) {
    for (const SubPath& sub : subs) {
        if (sub.nodes.isEmpty()) continue;
        sink.moveTo(sub.nodes[0].p);
        for (const PathSegment& seg : segments(sub)) {
            if (seg.isStraight())
                sink.lineTo(seg.p1);
            else
                sink.cubicTo(seg.c1, seg.c2, seg.p1);
        }
        // The closing segment has already been drawn back to the first anchor, so a collector sees
        // that anchor twice. SubPathBuilder::finish folds the repeat back into the first node,
        // which keeps the node count on a round trip.
        if (sub.closed) sink.close();
    }
}

Path toPath(const QList<SubPath>& subs) {
    PathBuilder builder;
    walk(subs, builder);
    return builder.path;
}

QList<SubPath> applying(const QList<SubPath>& subs, const AffineTransform& t) {
    QList<SubPath> out;
    out.reserve(subs.size());
    for (const SubPath& sub : subs) {
        SubPath mapped;
        mapped.closed = sub.closed;
        mapped.nodes.reserve(sub.nodes.size());
        for (const PathNode& n : sub.nodes)
            mapped.nodes.append({t.map(n.p), t.map(n.i), t.map(n.o)});
        out.append(std::move(mapped));
    }
    return out;
}

qsizetype nodeCount(const QList<SubPath>& subs) {
    qsizetype count = 0;
    for (const SubPath& sub : subs)
        count += sub.nodes.size();
    return count;
}

bool drawsNothing(const SubPath& sub) {
    if (sub.nodes.size() < 2) return true;
    const Point at = sub.nodes.first().p;
    return std::all_of(sub.nodes.begin(), sub.nodes.end(),
                       [at](const PathNode& n) { return n.p == at && n.i == at && n.o == at; });
}

// MARK: - Collecting path elements

void SubPathBuilder::moveTo(Point p) {
    // A sub-path still open at this point is kept as an open one, even if it has a single node.
    finish();
    current_ = SubPath{{PathNode::corner(p)}, false};
    hasCurrent_ = true;
}

// Returns whether there is a node to draw from. After true, current_ has a last node, which quadTo
// and cubicTo rely on when they set its out-handle.
bool SubPathBuilder::startAtPen() {
    if (hasCurrent_) return !current_.nodes.isEmpty();
    if (!pen_) return false;
    // After a close the pen is back at the closed sub-path's start, and the
    // next drawing element starts a new sub-path from there.
    current_ = SubPath{{PathNode::corner(*pen_)}, false};
    hasCurrent_ = true;
    return true;
}

void SubPathBuilder::lineTo(Point p) {
    if (!startAtPen()) {
        // With no pen position the start node takes p as well, so the sub-path begins with a
        // segment of no length.
        current_ = SubPath{{PathNode::corner(p)}, false};
        hasCurrent_ = true;
    }
    current_.nodes.append(PathNode::corner(p));
}

void SubPathBuilder::quadTo(Point c, Point p) {
    if (!startAtPen()) return;
    PathNode& last = current_.nodes.last();
    // Raises the quadratic to a cubic by moving each handle two thirds of the way to c. From (0,
    // 0) with c = (3, 3) to (6, 0), the handles are (2, 2) and (4, 2). The reference must be
    // finished with before the append, which may move the nodes.
    last.o = last.p + (c - last.p) * (2.0 / 3.0);
    current_.nodes.append({p, p + (c - p) * (2.0 / 3.0), p});
}

void SubPathBuilder::cubicTo(Point c1, Point c2, Point p) {
    if (!startAtPen()) return;
    current_.nodes.last().o = c1;
    current_.nodes.append({p, c2, p});
}

void SubPathBuilder::close() {
    if (hasCurrent_) {
        current_.closed = true;
        // The pen must be read before finish, which moves current_ away.
        if (!current_.nodes.isEmpty()) pen_ = current_.nodes[0].p;
    }
    finish();
}

void SubPathBuilder::finish() {
    if (!hasCurrent_) return;
    hasCurrent_ = false;
    SubPath sub = std::move(current_);
    current_ = SubPath{};
    if (sub.nodes.isEmpty()) return;
    const qsizetype n = sub.nodes.size();
    // Merges a repeated closing anchor, for example one 5e-7 away from the first. The first node
    // keeps its own position and out-handle. The reference to the last node has to be read before
    // removeLast.
    if (sub.closed && n > 1 && distance(sub.nodes[n - 1].p, sub.nodes[0].p) < 1e-6) {
        const PathNode& last = sub.nodes[n - 1];
        // A last node without an in-handle leaves the first without one too,
        // even when the two anchors differ by rounding: the closing segment
        // stays straight.
        sub.nodes[0].i = last.i == last.p ? sub.nodes[0].p : last.i;
        sub.nodes.removeLast();
    }
    result_.append(std::move(sub));
}

QList<SubPath> SubPathBuilder::take() {
    finish();
    // Without this, a line in the next path collected could start from a point of this one.
    pen_.reset();
    return std::exchange(result_, {});
}

QList<SubPath> subPaths(const Path& path) {
    SubPathBuilder builder;
    path.walk(builder);
    return builder.take();
}

// MARK: - Shapes

QList<SubPath> rectSubPaths(double w, double h, double radius) {
    // The limit is half the shorter side, so opposite corners at most meet: for 100 × 40 a radius
    // of 30 becomes 20, and the two nodes on each short side coincide.
    const double maxR = std::min(std::abs(w), std::abs(h)) / 2;
    double r = std::isnan(radius) ? 0 : radius;
    if (r > maxR) r = maxR;
    // Catches negative radii; the negated comparison would also turn a NaN into 0.
    if (!(r > 0)) r = 0;

    SubPath sub;
    sub.closed = true;
    if (r <= 1e-4) {
        sub.nodes = {PathNode::corner({0, 0}), PathNode::corner({w, 0}), PathNode::corner({w, h}),
                     PathNode::corner({0, h})};
        return {sub};
    }
    // The corner offsets point inwards along each axis, so a negative width
    // or height mirrors the outline instead of folding it over itself.
    const double rx = w < 0 ? -r : r;
    const double ry = h < 0 ? -r : r;
    const double kx = bezierCircleKappa * rx;
    const double ky = bezierCircleKappa * ry;
    // Each entry is anchor, in-handle, out-handle. Along the sides the handles repeat the anchor
    // expression exactly, so those segments pass isStraight; the other handles reach into the
    // corners by kx or ky.
    sub.nodes = {
        {{rx, 0}, {rx - kx, 0}, {rx, 0}},
        {{w - rx, 0}, {w - rx, 0}, {w - rx + kx, 0}},
        {{w, ry}, {w, ry - ky}, {w, ry}},
        {{w, h - ry}, {w, h - ry}, {w, h - ry + ky}},
        {{w - rx, h}, {w - rx + kx, h}, {w - rx, h}},
        {{rx, h}, {rx, h}, {rx - kx, h}},
        {{0, h - ry}, {0, h - ry + ky}, {0, h - ry}},
        {{0, ry}, {0, ry}, {0, ry - ky}},
    };
    return {sub};
}

QList<SubPath> ellipseSubPaths(double w, double h) {
    const double a = w / 2;
    const double b = h / 2;
    const double ka = bezierCircleKappa * a;
    const double kb = bezierCircleKappa * b;
    SubPath sub;
    sub.closed = true;
    sub.nodes = {
        {{w, b}, {w, b - kb}, {w, b + kb}},
        {{a, h}, {a + ka, h}, {a - ka, h}},
        {{0, b}, {0, b + kb}, {0, b - kb}},
        {{a, 0}, {a - ka, 0}, {a + ka, 0}},
    };
    return {sub};
}

// MARK: - Distances and editing

double distanceToSegment(Point p, Point a, Point b) {
    const Point d = b - a;
    const double len2 = dot(d, d);
    // Avoids dividing zero by zero when both ends coincide.
    if (len2 == 0) return distance(p, a);
    // The clamp makes points beyond an end measure to that end: for p = (5, 3) and the segment (0,
    // 0) to (4, 0), u is 1.25, clamped to 1, and the distance is taken to (4, 0).
    const double u = std::clamp(dot(p - a, d) / len2, 0.0, 1.0);
    return distance(p, a + d * u);
}

std::optional<PathHit> nearestOnPath(const QList<SubPath>& subs, Point q) {
    constexpr int chords = 40;
    std::optional<PathHit> best;
    for (qsizetype s = 0; s < subs.size(); ++s) {
        const QList<PathSegment> segs = segments(subs[s]);
        for (qsizetype k = 0; k < segs.size(); ++k) {
            const PathSegment& seg = segs[k];
            Point start = seg.p0;
            for (int j = 1; j <= chords; ++j) {
                const Point end = seg.pointAt(double(j) / chords);
                const double dist = distanceToSegment(q, start, end);
                if (!best || dist < best->distance) {
                    const Point v = end - start;
                    // The lower bound on the divisor covers chords of no length, where v is zero
                    // and the fraction becomes 0.
                    const double frac =
                        std::clamp(dot(q - start, v) / std::max(dot(v, v), 1e-12), 0.0, 1.0);
                    // Assumes the parameter runs evenly along a chord: halfway along the fifth
                    // chord, t = 4.5 / 40 = 0.1125.
                    double t = (j - 1 + frac) / chords;
                    if (seg.isStraight()) {
                        // The cubic form of a straight segment reaches the
                        // fraction 3t² − 2t³ of its length at t; report the
                        // fraction itself, which is what insertNode takes.
                        auto along = [](double u) { return u * u * (3 - 2 * u); };
                        const double a = along(double(j - 1) / chords);
                        const double b = along(double(j) / chords);
                        t = a + frac * (b - a);
                    }
                    best = PathHit{int(s), int(k), t, dist};
                }
                start = end;
            }
        }
    }
    return best;
}

int insertNode(SubPath& sub, int segment, double t) {
    const qsizetype n = sub.nodes.size();
    // Must match the numbering of segments, or a PathHit would address the wrong piece.
    const qsizetype segmentCount = n < 2 ? 0 : (sub.closed ? n : n - 1);
    if (segment < 0 || segment >= segmentCount || std::isnan(t)) return -1;
    t = std::clamp(t, 0.0, 1.0);
    const qsizetype k = segment;
    // The closing segment wraps to node 0. With four closed nodes, segment 3 joins nodes 3 and 0,
    // and the new node goes in at index 4, the end of the list.
    const qsizetype m = (k + 1) % n;
    const PathSegment seg = segmentBetween(sub.nodes[k], sub.nodes[m]);
    PathNode node;
    if (seg.isStraight()) {
        node = PathNode::corner(lerp(seg.p0, seg.p1, t));
    } else {
        const auto [before, after] = seg.split(t);
        // Both neighbours are changed before the insert, because afterwards index m may refer to
        // another node.
        sub.nodes[k].o = before.c1;
        sub.nodes[m].i = after.c2;
        node = PathNode(before.p1, before.c2, after.c1);
    }
    sub.nodes.insert(k + 1, node);
    return int(k + 1);
}

} // namespace kestrova
