#include "io/dxf/DXFImport.h"
#include "io/dxf/DXFFitPoints.h"

#include "document/EditChecks.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "pathops/CurveFit.h"

#include <QStringView>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

namespace kestrova::DXFImport {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

struct Pair {
    std::int64_t code;
    QStringView value;
};

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

QStringView trimmedBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.sliced(b, e - b);
}

// Reads the lines of a text one by one: breaks at every line break, a
// carriage return before a line feed counting as one (or at line feeds
// only), blanks trimmed.
class LineReader {
public:
    LineReader(QStringView text, LineEnds ends) : text_(text), ends_(ends) {}

    std::optional<QStringView> next() {
        const qsizetype n = text_.size();
        if (pos_ >= n) return std::nullopt;
        qsizetype k = pos_;
        if (ends_ == LineEnds::lineFeeds) {
            while (k < n && text_[k] != u'\n')
                ++k;
        } else {
            while (k < n && !isLineBreak(text_[k]))
                ++k;
        }
        const QStringView line = trimmedBlanks(text_.sliced(pos_, k - pos_));
        if (k < n && text_[k] == u'\r' && k + 1 < n && text_[k + 1] == u'\n') ++k;
        pos_ = k + 1;
        return line;
    }

private:
    QStringView text_;
    LineEnds ends_;
    qsizetype pos_ = 0;
};

// A decimal integer: an optional sign and digits only; none on overflow.
std::optional<std::int64_t> readInteger(QStringView s) {
    qsizetype k = 0;
    bool negative = false;
    if (k < s.size() && (s[k] == u'+' || s[k] == u'-')) negative = s[k++] == u'-';
    if (k == s.size()) return std::nullopt;
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; k < s.size(); ++k) {
        const char16_t c = s[k].unicode();
        if (c < '0' || c > '9') return std::nullopt;
        if (value > (limit - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

// A value reads as a number when the C library's conversion in the C
// locale (whatever the process locale is) consumes all of it. That accepts
// "inf", "nan" and hexadecimal spellings too; callers reject what is not
// finite.
std::optional<double> readNumber(QStringView s) {
    if (s.isEmpty() || s.size() > 512) return std::nullopt;
    std::string ascii;
    ascii.reserve(std::size_t(s.size()));
    for (QChar c : s) {
        if (c.unicode() > 127 || c.unicode() == 0) return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    if (ascii[0] == ' ' || ascii[0] == '\t' || ascii[0] == '\n' || ascii[0] == '\r' ||
        ascii[0] == '\v' || ascii[0] == '\f')
        return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double v = strtod_l(ascii.c_str(), &end, cLocale);
    if (end != ascii.c_str() + ascii.size()) return std::nullopt;
    return v;
}

struct Entity {
    QStringView type;
    const Pair* begin = nullptr;
    const Pair* end = nullptr;

    // The first value with the code as a number, 0 when absent or unreadable.
    double d(std::int64_t code) const {
        for (const Pair* p = begin; p != end; ++p)
            if (p->code == code) return readNumber(p->value).value_or(0);
        return 0;
    }
    // Every value with the code that reads as a number, in order.
    std::vector<double> all(std::int64_t code) const {
        std::vector<double> out;
        for (const Pair* p = begin; p != end; ++p)
            if (p->code == code)
                if (const auto v = readNumber(p->value)) out.push_back(*v);
        return out;
    }
    bool has(std::int64_t code) const {
        return std::any_of(begin, end, [code](const Pair& p) { return p.code == code; });
    }
    // An integer flag; none when it is not finite or beyond 64 bits.
    std::optional<std::int64_t> flag(std::int64_t code) const {
        const double v = d(code);
        if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
            return std::nullopt;
        return std::int64_t(v);
    }
};

bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool allFinite(const std::vector<Point>& points) {
    return std::all_of(points.begin(), points.end(), [](Point p) { return p.isFinite(); });
}

bool allFinite(const SubPath& sub) {
    return std::all_of(sub.nodes.begin(), sub.nodes.end(), [](const PathNode& n) {
        return n.p.isFinite() && n.i.isFinite() && n.o.isFinite();
    });
}

// Appends the cubic pieces to the sub-path: the last node's out-handle takes
// the first control, the piece's end becomes a node with its in-handle.
void appendPieces(SubPath& sub, const QList<SVGPath::CubicPiece>& pieces) {
    for (const SVGPath::CubicPiece& piece : pieces) {
        sub.nodes.last().o = piece.c1;
        sub.nodes.append(PathNode(piece.end, piece.c2, piece.end));
    }
}

std::optional<SubPath> fittedRun(const std::vector<Point>& points, bool closed) {
    if (points.empty()) return std::nullopt;
    if (closed) {
        const Polygon loop(points.begin(), points.end() - 1);
        if (auto fit = PathOps::fitClosed(loop, PathOps::fitTolerance)) return fit;
    }
    return PathOps::fitOpen(Polygon(points.begin(), points.end()));
}

class Reader {
public:
    explicit Reader(double scale) : s(scale) {}

    Point map(double x, double y) const { return {x * s, -y * s}; }

    void entity(const Entity& e) {
        const QStringView t = e.type;
        if (t == u"LINE")
            line(e);
        else if (t == u"LWPOLYLINE")
            lwpolyline(e);
        else if (t == u"POLYLINE")
            polylineStart(e);
        else if (t == u"VERTEX")
            vertex(e);
        else if (t == u"SEQEND")
            seqend();
        else if (t == u"CIRCLE")
            circle(e);
        else if (t == u"ARC")
            arc(e);
        else if (t == u"ELLIPSE")
            ellipse(e);
        else if (t == u"SPLINE")
            spline(e);
    }

    QList<SubPath> pieces;

private:
    // A piece that draws nothing (an arc of equal angles or no radius, a
    // line of no length, a polyline of one vertex) is left out: it would
    // show nothing yet count in the drawing's bounds, and so move the art
    // when it is placed or written.
    void add(std::optional<SubPath> sub) {
        if (sub && allFinite(*sub) && !drawsNothing(*sub)) pieces.append(std::move(*sub));
    }

    void line(const Entity& e) {
        SubPath sub;
        sub.nodes = {PathNode::corner(map(e.d(10), e.d(20))),
                     PathNode::corner(map(e.d(11), e.d(21)))};
        add(sub);
    }

    void lwpolyline(const Entity& e) {
        const auto flags = e.flag(70);
        const auto mirror = ocsMirror(e);
        if (!flags || !mirror) return;
        QList<Vertex> vertices;
        bool hasX = false;
        double x = 0;
        for (const Pair* p = e.begin; p != e.end; ++p) {
            if (p->code == 10) {
                const auto v = readNumber(p->value);
                hasX = v.has_value();
                x = v.value_or(0);
            } else if (p->code == 20) {
                if (!hasX) continue;
                if (const auto y = readNumber(p->value)) {
                    vertices.append({map(*mirror * x, *y), 0});
                    hasX = false;
                }
            } else if (p->code == 42) {
                if (vertices.isEmpty()) continue;
                if (const auto b = readNumber(p->value)) vertices.last().bulge = *mirror * *b;
            }
        }
        add(bulgePath(vertices, (*flags & 1) != 0));
    }

    void polylineStart(const Entity& e) {
        polyVertices.clear();
        const auto flags = e.flag(70);
        const auto mirror = ocsMirror(e);
        polyBad = !flags || !mirror;
        polyMirror = mirror.value_or(1);
        polyClosed = flags && (*flags & 1) != 0;
        inPolyline = true;
    }

    void vertex(const Entity& e) {
        if (inPolyline)
            polyVertices.append({map(polyMirror * e.d(10), e.d(20)), polyMirror * e.d(42)});
    }

    void seqend() {
        if (!inPolyline) return;
        if (!polyBad) add(bulgePath(polyVertices, polyClosed));
        polyVertices.clear();
        inPolyline = false;
    }

    void circle(const Entity& e) {
        const auto mirror = ocsMirror(e);
        if (!mirror) return;
        const Point c = map(*mirror * e.d(10), e.d(20));
        const double r = e.d(40) * s;
        if (!c.isFinite() || !std::isfinite(r)) return;
        QList<SubPath> subs = ellipseSubPaths(2 * r, 2 * r);
        add(applying(subs, AffineTransform::translation(c.x - r, c.y - r)).value(0));
    }

    void arc(const Entity& e) {
        const auto mirror = ocsMirror(e);
        if (!mirror) return;
        const Point c = map(*mirror * e.d(10), e.d(20));
        const double r = e.d(40) * s;
        double a0 = e.d(50) * std::numbers::pi / 180;
        double a1 = e.d(51) * std::numbers::pi / 180;
        if (!c.isFinite() || !allFinite({r, a0, a1})) return;
        // Mirrored, the angle a lies at π − a and the arc runs the other
        // way round: counter-clockwise from π − a1 to π − a0.
        if (*mirror < 0) std::tie(a0, a1) = std::pair(std::numbers::pi - a1, std::numbers::pi - a0);
        double sweep = a1 - a0;
        // Brought into (0, 2π] by whole turns, in one step rather than a
        // loop so that absurd angles cost nothing.
        if (sweep <= 0) sweep += twoPi * std::max(1.0, std::ceil(-sweep / twoPi));
        if (sweep <= 0) sweep += twoPi;
        if (!(sweep > 0)) return;
        const Point start(c.x + r * std::cos(a0), c.y - r * std::sin(a0));
        const Point end(c.x + r * std::cos(a1), c.y - r * std::sin(a1));
        SubPath sub;
        sub.nodes = {PathNode::corner(start)};
        appendPieces(sub, SVGPath::arcToCubics(start, end, r, r, 0, sweep > std::numbers::pi,
                                               /*sweep*/ false));
        add(sub);
    }

    // An ellipse's centre and major axis are world coordinates whatever
    // its plane; the plane's normal only sets the minor axis, the normal
    // crossed with the major axis. For the mirrored plane that is the
    // major axis turned clockwise instead of counter-clockwise, so the
    // parameter runs the other way round.
    void ellipse(const Entity& e) {
        const auto mirror = ocsMirror(e);
        if (!mirror) return;
        const double cx = e.d(10), cy = e.d(20), mx = e.d(11), my = e.d(21);
        const double q = *mirror * e.d(40);
        const double t0 = e.d(41);
        double t1 = e.d(42);
        if (!allFinite({cx, cy, mx, my, q, t0, t1})) return;
        if (t1 <= t0) t1 += twoPi;
        std::vector<Point> points;
        points.reserve(97);
        for (int j = 0; j <= 96; ++j) {
            const double t = t0 + j * (t1 - t0) / 96;
            const double ct = std::cos(t), st = std::sin(t);
            points.push_back(map(cx + mx * ct - q * my * st, cy + my * ct + q * mx * st));
        }
        if (!allFinite(points)) return;
        std::optional<SubPath> sub;
        if (std::abs(t1 - t0 - twoPi) < 1e-6)
            sub = PathOps::fitClosed(Polygon(points.begin(), points.begin() + 96),
                                     PathOps::fitTolerance);
        if (!sub) sub = PathOps::fitOpen(Polygon(points.begin(), points.end()));
        add(sub);
    }

    void spline(const Entity& e) {
        const auto degree = e.flag(71);
        const auto flags = e.flag(70);
        if (!degree || !flags) return;
        const std::vector<double> knots = e.all(40);
        const std::vector<double> xs = e.all(10), ys = e.all(20);
        std::vector<Point> ctrl;
        for (std::size_t k = 0; k < std::min(xs.size(), ys.size()); ++k)
            ctrl.push_back(map(xs[k], ys[k]));
        const std::int64_t n = std::int64_t(ctrl.size());
        if (*degree < n && std::int64_t(knots.size()) == n + *degree + 1) {
            if (*degree < 0 || *degree > maxSplineDegree) return;
            std::vector<double> weights = e.all(41);
            if (std::int64_t(weights.size()) != n) weights.clear();
            const std::vector<Point> samples = sampleSpline(int(*degree), knots, ctrl, weights);
            const bool closed =
                (*flags & 1) != 0 ||
                (!samples.empty() && distance(samples.back(), samples.front()) < 0.01);
            add(fittedRun(samples, closed));
            return;
        }
        const std::vector<double> fx = e.all(11), fy = e.all(21);
        std::vector<Point> fit;
        for (std::size_t k = 0; k < std::min(fx.size(), fy.size()); ++k)
            fit.push_back(map(fx[k], fy[k]));
        // End tangents are directions: mapped without the scale.
        auto tangent = [&](std::int64_t x, std::int64_t y) -> std::optional<Point> {
            if (!e.has(x) || !e.has(y)) return std::nullopt;
            return Point(e.d(x), -e.d(y));
        };
        add(interpolateFitPoints(std::move(fit), tangent(12, 22), tangent(13, 23)));
    }

    // Circles, arcs, polylines and ellipses lie in their own plane, whose
    // normal is the extrusion (210, 220, 230; (0, 0, 1) when absent). A 2-D
    // drawing has only (0, 0, 1) and (0, 0, −1), the latter for mirrored
    // entities: by the arbitrary-axis rule its x axis is the world's −x.
    // Gives −1 for those, 1 for the plain plane, none for a tilted plane
    // (not drawn).
    std::optional<double> ocsMirror(const Entity& e) const {
        const double nx = e.d(210), ny = e.d(220), nz = e.has(230) ? e.d(230) : 1;
        if (!allFinite({nx, ny, nz}) || nz == 0) return std::nullopt;
        if (std::hypot(nx, ny) > 1e-9 * std::abs(nz)) return std::nullopt;
        return nz > 0 ? 1.0 : -1.0;
    }

    double s;
    bool inPolyline = false;
    bool polyClosed = false;
    bool polyBad = false;
    double polyMirror = 1;
    QList<Vertex> polyVertices;
};

// Points per unit of an $INSUNITS value that names a length we know.
std::optional<double> insunitsScale(std::int64_t code) {
    switch (code) {
    case 1:
        return 72.0;
    case 4:
        return 72.0 / 25.4;
    case 5:
        return 720.0 / 25.4;
    case 6:
        return 72000.0 / 25.4;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<SubPath> bulgePath(const QList<Vertex>& vertices, bool closed) {
    if (vertices.size() < 2) return std::nullopt;
    for (const Vertex& v : vertices)
        if (!v.p.isFinite() || !std::isfinite(v.bulge)) return std::nullopt;
    SubPath sub;
    sub.nodes.append(PathNode::corner(vertices.first().p));
    const qsizetype edges = closed ? vertices.size() : vertices.size() - 1;
    for (qsizetype k = 0; k < edges; ++k) {
        const Vertex& a = vertices[k];
        const Point b = vertices[(k + 1) % vertices.size()].p;
        if (std::abs(a.bulge) <= 1e-9) {
            sub.nodes.append(PathNode::corner(b));
            continue;
        }
        // The arc turns by 4·atan|bulge| (more than half a turn when
        // |bulge| > 1); its radius chord / (2 sin(2·atan|bulge|)) is
        // chord · (1 + b²) / (4 |b|).
        const double bulge = std::abs(a.bulge);
        const double r = distance(a.p, b) * (1 + bulge * bulge) / (4 * bulge);
        appendPieces(sub, SVGPath::arcToCubics(a.p, b, r, r, 0, bulge > 1, a.bulge < 0));
    }
    if (closed && sub.nodes.size() > 1 &&
        distance(sub.nodes.last().p, sub.nodes.first().p) <= 1e-6) {
        sub.nodes.first().i = sub.nodes.last().i;
        sub.nodes.removeLast();
    }
    sub.closed = closed;
    return sub;
}

std::vector<Point> sampleSpline(int p, const std::vector<double>& U, const std::vector<Point>& P,
                                const std::vector<double>& W) {
    const std::int64_t n = std::int64_t(P.size());
    const std::int64_t m = std::int64_t(U.size());
    if (p < 0 || p >= n || m != n + p + 1) return {};
    const bool weighted = std::int64_t(W.size()) == n;
    const double uStart = U[std::size_t(p)], uEnd = U[std::size_t(m - p - 1)];
    // Sixteen samples per control point, but never more than a million for
    // one curve, so that a file cannot ask for unbounded memory.
    const std::int64_t intervals = std::clamp<std::int64_t>(16 * n, 32, maxSplineSamples);

    struct H {
        double x, y, w;
    };
    std::vector<H> d(std::size_t(p) + 1);
    std::vector<Point> out;
    out.reserve(std::size_t(intervals) + 1);
    std::int64_t k = p;
    double lastU = -INFINITY;
    for (std::int64_t i = 0; i <= intervals; ++i) {
        const double u = i == intervals ? uEnd - 1e-9 * std::max(std::abs(uEnd), 1.0)
                                        : uStart + double(i) * (uEnd - uStart) / double(intervals);
        // The span search only moves forward for a growing parameter, which
        // keeps sampling linear in the number of control points; it restarts
        // for a parameter that went back (knots out of order).
        if (!(u >= lastU)) k = p;
        lastU = u;
        while (k < m - p - 2 && u >= U[std::size_t(k + 1)])
            ++k;
        for (std::int64_t j = 0; j <= p; ++j) {
            const std::size_t c = std::size_t(k - p + j);
            const double w = weighted ? W[c] : 1.0;
            d[std::size_t(j)] = {w * P[c].x, w * P[c].y, w};
        }
        for (std::int64_t r = 1; r <= p; ++r)
            for (std::int64_t j = p; j >= r; --j) {
                const double lo = U[std::size_t(j + k - p)];
                const double span = U[std::size_t(j + 1 + k - r)] - lo;
                const double alpha = span == 0 ? 0 : (u - lo) / span;
                H& dj = d[std::size_t(j)];
                const H& prev = d[std::size_t(j - 1)];
                dj = {(1 - alpha) * prev.x + alpha * dj.x, (1 - alpha) * prev.y + alpha * dj.y,
                      (1 - alpha) * prev.w + alpha * dj.w};
            }
        const H& h = d[std::size_t(p)];
        const double w = h.w == 0 ? 1 : h.w;
        const Point sample(h.x / w, h.y / w);
        if (sample.isFinite()) out.push_back(sample);
    }
    return out;
}

QList<Item> parse(const QString& text, Unit defaultUnit, LineEnds ends) {
    // Lines two by two; a two whose first line is no integer is dropped.
    std::vector<Pair> pairs;
    LineReader lines(text, ends);
    for (;;) {
        const auto codeLine = lines.next();
        const auto valueLine = lines.next();
        if (!codeLine || !valueLine) break;
        if (const auto code = readInteger(*codeLine)) pairs.push_back({*code, *valueLine});
    }

    double scale = pointsPerUnit(defaultUnit);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].code != 9 || pairs[k].value != u"$INSUNITS") continue;
        if (k + 1 < pairs.size())
            if (const auto code = readInteger(pairs[k + 1].value))
                if (const auto s = insunitsScale(*code)) scale = *s;
        break;
    }

    Reader reader(scale);
    bool inEntities = false;
    for (std::size_t k = 0; k < pairs.size();) {
        const Pair& pair = pairs[k];
        if (pair.code == 2 && pair.value == u"ENTITIES") {
            inEntities = true;
        } else if (pair.code == 0 && pair.value == u"ENDSEC") {
            inEntities = false;
        } else if (pair.code == 0 && inEntities) {
            std::size_t next = k + 1;
            while (next < pairs.size() && pairs[next].code != 0)
                ++next;
            const Pair* base = pairs.data();
            reader.entity({pair.value, base + k + 1, base + next});
            k = next;
            continue;
        }
        ++k;
    }

    const QList<SubPath> contours = chain(reader.pieces, scale * 0.002);
    QList<Item> items;
    items.reserve(contours.size());
    int n = 0;
    for (const SubPath& contour : contours) {
        Item item;
        item.kind = Kind::path({contour});
        item.stroke = RGBA{0, 0, 0, 1};
        item.strokeWidth = 0.5;
        // Coordinates beyond what an edit may set are brought to its edge;
        // a contour wholly beyond it collapses there and is left out.
        if (!EditChecks::bringIntoRange(item) || drawsNothing(item.kind.asPath()->first()))
            continue;
        item.name = (contour.closed ? QStringLiteral("Shape ") : QStringLiteral("Line ")) +
                    QString::number(++n);
        items.append(std::move(item));
    }
    return items;
}

} // namespace kestrova::DXFImport
