#include "io/dxf/DXFExport.h"
#include "io/Export.h"

#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kestrova::Export {

namespace {

constexpr int maxDepth = 10;
// Intervals at whose ends a piece's distance from its arcs is measured.
constexpr int deviationSamples = 16;

double pointsPerOutputUnit(Unit unit) {
    return unit == Unit::mm ? 72.0 / 25.4 : 72.0;
}

// "%.6f" without the C library's locale: six decimals, a point, nothing
// trimmed.
void appendFixed6(std::string& out, double v) {
    std::array<char, 400> buf;
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        out += "0.000000";
        return;
    }
    out.append(buf.data(), end);
}

void line(std::string& out, const char* text) {
    out += text;
    out += '\n';
}

// Distance from a point of the cubic to the arc from a to b with the given
// bulge and its circle, or to the chord for a straight arc. The arc is the
// part of its circle on the side of the chord where the arc's midpoint lies;
// a point whose nearest circle point is on the other side is measured to
// the nearer end (measuring to the whole circle let a curve's sharp turn
// pass as fitted by an arc that never reaches it).
double distanceToArc(Point q, Point a, Point b, double bulge,
                     const std::optional<ArcCircle>& circle) {
    if (!circle) return distanceToSegment(q, a, b);
    const Point d = b - a;
    const Point mid = (a + b) / 2 + Point(d.y, -d.x) * (bulge / 2);
    const Point r = q - circle->centre;
    const double len = r.length();
    if (!(len > 0)) return circle->radius;
    const Point onCircle = circle->centre + r * (circle->radius / len);
    const double arcSide = cross(d, mid - a), side = cross(d, onCircle - a);
    if (side * arcSide >= 0) return std::abs(len - circle->radius);
    return std::min(distance(q, a), distance(q, b));
}

Point unit(Point v) {
    const double len = v.length();
    return len > 0 ? v / len : v;
}

// tan(θ / 2) for the angle θ of the vector (x, y): the bulge of an arc that
// turns by 2θ. sin θ / (1 + cos θ), or (1 − cos θ) / sin θ near a half turn,
// where the first loses its precision.
double halfAngleTangent(double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    if (!(r > 0)) return 0;
    if (x >= 0) return y / (r + x);
    // A half turn exactly has no finite tangent: the value the angle's
    // floating-point tangent gives keeps the arcs finite as before.
    if (y == 0) return std::tan(0.5 * std::atan2(y, x));
    return (r - x) / y;
}

// The largest value of f on lo…hi found by golden-section search, for a
// function with one peak there.
template <class F> double peakBetween(const F& f, double lo, double hi) {
    constexpr double ratio = 0.6180339887498949;
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double fa = f(a), fb = f(b);
    for (int step = 0; step < 24; ++step) {
        if (fa > fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - ratio * (hi - lo);
            fa = f(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + ratio * (hi - lo);
            fb = f(b);
        }
    }
    return std::max(fa, fb);
}

// Arcs for a piece that turns by less than a right angle and does not cross
// itself: two arcs meeting at the incentre of the tangents' triangle when
// they stay within tol of the piece, else the halves in turn.
void appendBiarcs(Point p0, Point c1, Point c2, Point p3, double tol, int depth,
                  QList<DXFVertex>& out) {
    if ((p3 - p0).length() < 1e-9 && (c1 - p0).length() < 1e-9 && (c2 - p0).length() < 1e-9) return;
    if (depth > maxDepth ||
        (distanceToSegment(c1, p0, p3) < tol / 2 && distanceToSegment(c2, p0, p3) < tol / 2)) {
        out.append({p0, 0});
        return;
    }
    const auto split = [&] {
        const Point m01 = (p0 + c1) / 2, m12 = (c1 + c2) / 2, m23 = (c2 + p3) / 2;
        const Point m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2;
        const Point mid = (m012 + m123) / 2;
        appendBiarcs(p0, m01, m012, mid, tol, depth + 1, out);
        appendBiarcs(mid, m123, m23, p3, tol, depth + 1, out);
    };

    const Point t0 = unit((c1 - p0).length() > 1e-9 ? c1 - p0 : c2 - p0);
    const Point t1 = unit((p3 - c2).length() > 1e-9 ? p3 - c2 : p3 - c1);
    const double denom = cross(t0, t1);
    if (std::abs(denom) <= 1e-9) return split();
    const Point d = p3 - p0;
    const double s = cross(d, t1) / denom;
    const double t = cross(t0, d) / denom;
    if (!(s > 0 && t > 0)) return split();
    const Point v = p0 + s * t0;

    // The junction is the incentre of the triangle p0, V, p3: both arcs are
    // then tangent to each other there.
    const double a = (v - p3).length(), b = (p3 - p0).length(), c = (p0 - v).length();
    const Point j = (a * p0 + b * v + c * p3) / (a + b + c);
    const double b1 = halfAngleTangent(dot(t0, j - p0), cross(t0, j - p0));
    const double b2 = halfAngleTangent(dot(p3 - j, t1), cross(p3 - j, t1));

    // The distance is measured along the whole piece, ends included: a
    // piece turns by less than a right angle, so samples this close cannot
    // step over a part of it, and around every sampled peak near the
    // tolerance the largest distance is sought between the samples too.
    const PathSegment seg{p0, c1, c2, p3};
    const auto arc1 = bulgeCircle(p0, j, b1), arc2 = bulgeCircle(j, p3, b2);
    const auto gap = [&](double u) {
        const Point q = seg.pointAt(u);
        return std::min(distanceToArc(q, p0, j, b1, arc1), distanceToArc(q, j, p3, b2, arc2));
    };
    // NaN (from non-finite input) wins, so that it never counts as a fit.
    double deviation = 0;
    const auto worse = [&](double g) {
        if (!(g <= deviation)) deviation = g;
    };
    std::array<double, deviationSamples + 1> sampled;
    for (int k = 0; k <= deviationSamples; ++k)
        worse(sampled[std::size_t(k)] = gap(double(k) / deviationSamples));
    for (int k = 0; k <= deviationSamples && deviation <= tol; ++k) {
        const double g = sampled[std::size_t(k)];
        if (!(g >= 0.5 * tol) || (k > 0 && g < sampled[std::size_t(k - 1)]) ||
            (k < deviationSamples && g < sampled[std::size_t(k + 1)]))
            continue;
        worse(peakBetween(gap, double(std::max(k - 1, 0)) / deviationSamples,
                          double(std::min(k + 1, deviationSamples)) / deviationSamples));
    }
    // A NaN deviation is not "within tol"; the depth bound ends the halving.
    if (deviation <= tol) {
        out.append({p0, b1});
        out.append({j, b2});
        return;
    }
    split();
}

// The real roots of a·t² + b·t + c that lie strictly inside 0…1, appended.
void appendUnitRoots(double a, double b, double c, std::vector<double>& out) {
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
    if (!(scale > 0) || !std::isfinite(scale)) return;
    a /= scale;
    b /= scale;
    c /= scale;
    const auto keep = [&](double t) {
        if (t > 1e-9 && t < 1 - 1e-9) out.push_back(t);
    };
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) >= 1e-12) keep(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    // The form without cancellation between b and the root.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    keep(q / a);
    if (q != 0) keep(c / q);
}

// Where the curve has to be cut before arcs can follow it: its inflections
// and cusps (where the cross product of its first and second derivatives
// vanishes) and where it runs horizontally or vertically. Between them the
// curve turns one way by less than a right angle, so no piece crosses
// itself, doubles back at a hook or turns past what two arcs can follow.
std::vector<double> cutParameters(Point p0, Point c1, Point c2, Point p3) {
    // The derivative over 3 is A·t² + B·t + C.
    const Point a = c1 - p0, b = c2 - c1, c = p3 - c2;
    const Point A = a - 2 * b + c, B = 2 * (b - a), C = a;
    std::vector<double> ts;
    appendUnitRoots(-cross(A, B), 2 * cross(C, A), cross(C, B), ts);
    appendUnitRoots(A.x, B.x, C.x, ts);
    appendUnitRoots(A.y, B.y, C.y, ts);
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end(), [](double l, double r) { return r - l < 1e-9; }),
             ts.end());
    return ts;
}

// A whole curve: cut where arcs could not follow it, each piece as arcs.
void appendCurveArcs(Point p0, Point c1, Point c2, Point p3, double tol, int depth,
                     QList<DXFVertex>& out) {
    PathSegment rest{p0, c1, c2, p3};
    // Non-finite input is not cut; the depth bound ends its halving.
    if (!(p0.isFinite() && c1.isFinite() && c2.isFinite() && p3.isFinite()))
        return appendBiarcs(p0, c1, c2, p3, tol, depth, out);
    double done = 0;
    for (double t : cutParameters(p0, c1, c2, p3)) {
        const auto [piece, after] = rest.split((t - done) / (1 - done));
        appendBiarcs(piece.p0, piece.c1, piece.c2, piece.p1, tol, depth, out);
        rest = after;
        done = t;
    }
    appendBiarcs(rest.p0, rest.c1, rest.c2, rest.p1, tol, depth, out);
}

bool isFinite(const QList<DXFVertex>& vertices) {
    for (const DXFVertex& v : vertices)
        if (!v.p.isFinite() || !std::isfinite(v.bulge)) return false;
    return true;
}

void writeContour(std::string& out, const std::string& layer, const QList<DXFVertex>& vertices,
                  bool closed) {
    out += "0\nPOLYLINE\n8\n";
    out += layer;
    out += closed ? "\n66\n1\n70\n1\n" : "\n66\n1\n70\n0\n";
    out += "10\n0.0\n20\n0.0\n30\n0.0\n";
    for (const DXFVertex& v : vertices) {
        out += "0\nVERTEX\n8\n";
        out += layer;
        out += "\n10\n";
        appendFixed6(out, v.p.x);
        out += "\n20\n";
        appendFixed6(out, v.p.y);
        out += "\n30\n0.0\n";
        if (v.bulge != 0) {
            out += "42\n";
            appendFixed6(out, v.bulge);
            out += '\n';
        }
    }
    out += "0\nSEQEND\n8\n";
    out += layer;
    out += '\n';
}

} // namespace

std::optional<ArcCircle> bulgeCircle(Point a, Point b, double bulge) {
    if (!(std::abs(bulge) >= 1e-9)) return std::nullopt;
    const double chord = (b - a).length();
    if (!(chord > 0)) return std::nullopt;
    // The arc turns by 4·atan(bulge); with half of it φ = 2·atan(bulge),
    // sin φ = 2b / (1 + b²) and cos φ = (1 − b²) / (1 + b²), so the radius
    // chord / (2 sin φ) and the centre's offset r·cos φ need no trigonometry.
    const double r = chord * (1 + bulge * bulge) / (4 * bulge);
    const double offset = chord * (1 - bulge * bulge) / (4 * bulge);
    const Point n = Point(-(b.y - a.y), b.x - a.x) / chord;
    return ArcCircle{(a + b) / 2 + offset * n, std::abs(r)};
}

QList<DXFVertex> biarcs(Point p0, Point c1, Point c2, Point p3, double tol, int depth) {
    QList<DXFVertex> out;
    appendCurveArcs(p0, c1, c2, p3, tol, depth, out);
    return out;
}

QString dxf(const QList<Item>& items, Unit unit, std::optional<Rect> frame) {
    QList<Item> leaves;
    for (const Item& item : items)
        if (!item.hidden) leaves.append(PathOps::leaves(item));

    Geometry& geometry = Geometry::shared();
    const Rect bounds = frame ? *frame : Export::bounds(leaves);
    if (bounds.isNull()) return QStringLiteral("0\nEOF\n");

    const double e = pointsPerOutputUnit(unit);
    const double tol = 0.03 / e;
    const double minX = bounds.minX(), maxY = bounds.maxY();
    const auto map = [&](Point p) { return Point((p.x - minX) / e, (maxY - p.y) / e); };

    std::string out;
    for (const char* l :
         {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9", "$INSUNITS", "70"})
        line(out, l);
    line(out, unit == Unit::mm ? "4" : "1");
    for (const char* l : {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"})
        line(out, l);

    struct Contour {
        bool text;
        bool closed;
        QList<DXFVertex> vertices;
    };
    std::vector<Contour> contours;
    qsizetype vertexCount = 0;
    for (const Item& leaf : leaves) {
        for (const SubPath& contour : geometry.worldSubPaths(leaf, /*rounded*/ true)) {
            if (drawsNothing(contour)) continue;
            QList<DXFVertex> vertices;
            for (const PathSegment& seg : segments(contour)) {
                if (seg.isStraight())
                    vertices.append({map(seg.p0), 0});
                else
                    appendCurveArcs(map(seg.p0), map(seg.c1), map(seg.c2), map(seg.p1), tol, 0,
                                    vertices);
            }
            if (!contour.closed && !contour.nodes.isEmpty())
                vertices.append({map(contour.nodes.last().p), 0});
            if (vertices.size() <= 1 || !isFinite(vertices)) continue;
            vertexCount += vertices.size();
            contours.push_back({leaf.kind.isText(), contour.closed, std::move(vertices)});
        }
    }
    // Room for every vertex at once: a file of thousands of shapes would
    // otherwise be copied over and over while it grows.
    out.reserve(out.size() + std::size_t(vertexCount) * 72 + contours.size() * 80 + 64);
    const std::string textLayer = "TEXT", plainLayer = "0";
    for (const Contour& c : contours)
        writeContour(out, c.text ? textLayer : plainLayer, c.vertices, c.closed);
    for (const char* l : {"0", "ENDSEC", "0", "EOF"})
        line(out, l);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace kestrova::Export
