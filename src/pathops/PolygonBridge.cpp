#include "pathops/PolygonBridge.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace kestrova {

namespace {

namespace CL = ClipperLib;

// Four decimal digits: coordinates travel as integers in units of 1e-4.
constexpr double scale = 1e4;
// Largest distance between a round join or end and its true arc (0.01),
// less a margin for rounding the arc's points to four decimals.
constexpr double arcTolerance = 0.0099;
// Round joins and ends of absurdly large offsets would need millions of
// points for the arc tolerance; past this many steps per full circle the
// tolerance is relaxed instead.
constexpr double maxStepsPerCircle = 10000;
// Scaled coordinates, offsets included, stay well inside the library's range
// so that no intermediate value overflows.
constexpr double maxScaled = static_cast<double>(CL::hiRange) / 4;

// Input the library cannot handle; the bridge answers with an empty result.
struct Unusable {};

CL::cInt toScaled(double v) {
    const double s = v * scale;
    if (!std::isfinite(s) || std::abs(s) > maxScaled) throw Unusable{};
    return static_cast<CL::cInt>(std::llround(s));
}

CL::Paths toPaths(const double* points, const std::int32_t* counts, std::int32_t number) {
    CL::Paths paths;
    if (number == 0) return paths;
    if (number < 0 || !counts) throw Unusable{};
    std::size_t total = 0;
    for (std::int32_t i = 0; i < number; ++i) {
        if (counts[i] < 0) throw Unusable{};
        total += static_cast<std::size_t>(counts[i]);
    }
    if (total > 0 && !points) throw Unusable{};
    paths.resize(static_cast<std::size_t>(number));
    const double* p = points;
    for (std::int32_t i = 0; i < number; ++i) {
        CL::Path& path = paths[static_cast<std::size_t>(i)];
        path.reserve(static_cast<std::size_t>(counts[i]));
        for (std::int32_t k = 0; k < counts[i]; ++k, p += 2)
            path.emplace_back(toScaled(p[0]), toScaled(p[1]));
    }
    return paths;
}

cc_paths emptyResult() {
    return {static_cast<double*>(std::malloc(8)), static_cast<std::int32_t*>(std::malloc(4)), 0};
}

cc_paths fromPaths(const CL::Paths& paths) {
    std::size_t total = 0;
    for (const CL::Path& p : paths)
        total += p.size();
    if (paths.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return emptyResult();
    cc_paths out{static_cast<double*>(std::malloc(16 * total + 8)),
                 static_cast<std::int32_t*>(std::malloc(4 * paths.size() + 4)), 0};
    if (!out.points || !out.counts) {
        cc_free(out);
        return {nullptr, nullptr, 0};
    }
    double* p = out.points;
    for (const CL::Path& path : paths) {
        out.counts[out.count++] = static_cast<std::int32_t>(path.size());
        for (const CL::IntPoint& q : path) {
            *p++ = static_cast<double>(q.X) / scale;
            *p++ = static_cast<double>(q.Y) / scale;
        }
    }
    return out;
}

// Arc tolerance in scaled units for an offset of |delta| (scaled), relaxed
// only where the arc would otherwise need more than maxStepsPerCircle steps.
double scaledArcTolerance(double absDelta) {
    const double fine = arcTolerance * scale;
    const double coarsest = absDelta * (1 - std::cos(std::numbers::pi / maxStepsPerCircle));
    return std::max(fine, coarsest);
}

// ---- Bevel offsets ---------------------------------------------------------
// The library offers square, round and miter joins only. A bevel join
// connects the ends of the two offset edges at a corner with one straight
// segment. The raw offset outlines are built here the way the library builds
// its own (offset points per vertex, concave corners routed through the
// vertex) and then merged by a union under the positive winding rule, which
// removes the loops those outlines make.

struct Vec {
    double x = 0, y = 0;
};

Vec unitNormal(const CL::IntPoint& a, const CL::IntPoint& b) {
    const double dx = static_cast<double>(b.X - a.X);
    const double dy = static_cast<double>(b.Y - a.Y);
    const double len = std::hypot(dx, dy);
    if (len == 0) return {};
    return {dy / len, -dx / len};
}

// The offset region from raw offset outlines that run positively around it
// (loops included): their union under the positive winding rule.
CL::Paths merged(const CL::Paths& raw, double delta) {
    CL::Clipper clipper;
    clipper.AddPaths(raw, CL::ptSubject, true);
    CL::Paths solution;
    if (delta > 0) {
        clipper.Execute(CL::ctUnion, solution, CL::pftPositive, CL::pftPositive);
        return solution;
    }
    // Shrinking: the raw outlines run positively around what remains, so
    // a negatively wound frame around everything keeps exactly the area
    // outside what remains; the frame comes out first and is dropped.
    const CL::IntRect r = clipper.GetBounds();
    const CL::Path frame{{r.left - 10, r.bottom + 10},
                         {r.right + 10, r.bottom + 10},
                         {r.right + 10, r.top - 10},
                         {r.left - 10, r.top - 10}};
    clipper.AddPath(frame, CL::ptSubject, true);
    clipper.ReverseSolution(true);
    clipper.Execute(CL::ctUnion, solution, CL::pftNegative, CL::pftNegative);
    if (!solution.empty()) solution.erase(solution.begin());
    return solution;
}

class BevelOffsetter {
public:
    BevelOffsetter(double delta, double arcTol) : delta_(delta) {
        const double y = std::min(arcTol, std::abs(delta) * 0.25);
        steps_ = std::max(4.0, std::numbers::pi / std::acos(1 - y / std::abs(delta)));
    }

    // One raw outline per closed ring, offset to the right of travel.
    void closedRing(const CL::Path& src, std::vector<Vec> normals) {
        CL::Path out;
        const std::size_t n = src.size();
        for (std::size_t j = 0, k = n - 1; j < n; k = j, ++j)
            join(out, src[j], normals[k], normals[j]);
        raw_.push_back(std::move(out));
    }

    void closedPolygon(const CL::Path& src) { closedRing(src, normals(src, true)); }

    // Both sides of a closed outline: the ring forwards, then backwards.
    void closedLine(const CL::Path& src) {
        const std::vector<Vec> n = normals(src, true);
        closedRing(src, n);
        CL::Path back(src.rbegin(), src.rend());
        std::vector<Vec> nb(n.size());
        // Edge j of the reversed ring runs from src[m−j] to src[m−j−1].
        const std::size_t m = src.size() - 1;
        for (std::size_t j = 0; j < n.size(); ++j)
            nb[j] = neg(n[(m - j + n.size() - 1) % n.size()]);
        closedRing(back, nb);
    }

    // An open polyline: along one side, around the end cap, back along the
    // other side and around the start cap.
    void openLine(const CL::Path& src, CL::EndType end) {
        const std::size_t n = src.size();
        if (n == 1) {
            point(src[0], end);
            return;
        }
        const std::vector<Vec> nm = normals(src, false); // n − 1 edges
        CL::Path out;
        for (std::size_t j = 1; j + 1 < n; ++j)
            join(out, src[j], nm[j - 1], nm[j]);
        cap(out, src[n - 1], nm[n - 2], end);
        for (std::size_t j = n - 2; j >= 1; --j)
            join(out, src[j], neg(nm[j]), neg(nm[j - 1]));
        cap(out, src[0], neg(nm[0]), end);
        raw_.push_back(std::move(out));
    }

    CL::Paths result() { return merged(raw_, delta_); }

private:
    static Vec neg(Vec v) { return {-v.x, -v.y}; }

    static std::vector<Vec> normals(const CL::Path& src, bool closed) {
        std::vector<Vec> n;
        const std::size_t count = closed ? src.size() : src.size() - 1;
        n.reserve(count);
        for (std::size_t j = 0; j < count; ++j)
            n.push_back(unitNormal(src[j], src[(j + 1) % src.size()]));
        return n;
    }

    void push(CL::Path& out, const CL::IntPoint& v, double dx, double dy) {
        out.emplace_back(static_cast<CL::cInt>(std::llround(static_cast<double>(v.X) + dx)),
                         static_cast<CL::cInt>(std::llround(static_cast<double>(v.Y) + dy)));
    }

    // The offset outline at vertex v between the edge with normal a (in)
    // and the edge with normal b (out).
    void join(CL::Path& out, const CL::IntPoint& v, Vec a, Vec b) {
        const double sinA = std::clamp(a.x * b.y - b.x * a.y, -1.0, 1.0);
        if (std::abs(sinA * delta_) < 1.0 && a.x * b.x + a.y * b.y > 0) {
            // Practically straight on: one point is enough.
            push(out, v, a.x * delta_, a.y * delta_);
            return;
        }
        push(out, v, a.x * delta_, a.y * delta_);
        if (sinA * delta_ < 0)
            out.push_back(v); // the inside of a corner: the union cleans up the loop
        push(out, v, b.x * delta_, b.y * delta_);
    }

    // End cap at v, from the side of normal nrm round to the other side.
    void cap(CL::Path& out, const CL::IntPoint& v, Vec nrm, CL::EndType end) {
        const Vec dir{-nrm.y, nrm.x}; // direction of travel into the cap
        const double d = delta_;
        switch (end) {
        case CL::etOpenButt:
            push(out, v, nrm.x * d, nrm.y * d);
            push(out, v, -nrm.x * d, -nrm.y * d);
            break;
        case CL::etOpenSquare:
            push(out, v, nrm.x * d, nrm.y * d);
            push(out, v, (nrm.x + dir.x) * d, (nrm.y + dir.y) * d);
            push(out, v, (dir.x - nrm.x) * d, (dir.y - nrm.y) * d);
            push(out, v, -nrm.x * d, -nrm.y * d);
            break;
        default: {
            const int steps = std::max(2, static_cast<int>(std::ceil(steps_ / 2)));
            for (int i = 0; i <= steps; ++i) {
                const double t = std::numbers::pi * i / steps;
                const double c = std::cos(t), s = std::sin(t);
                push(out, v, (nrm.x * c + dir.x * s) * d, (nrm.y * c + dir.y * s) * d);
            }
            break;
        }
        }
    }

    // A lone point: a circle for round ends, a square otherwise.
    void point(const CL::IntPoint& v, CL::EndType end) {
        CL::Path out;
        const double d = delta_;
        if (end == CL::etOpenRound) {
            const int steps = std::max(4, static_cast<int>(std::ceil(steps_)));
            for (int i = 0; i < steps; ++i) {
                const double t = 2 * std::numbers::pi * i / steps;
                push(out, v, std::cos(t) * d, std::sin(t) * d);
            }
        } else {
            for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                push(out, v, sx * d, sy * d);
        }
        raw_.push_back(std::move(out));
    }

    double delta_;
    double steps_;
    CL::Paths raw_;
};

// Consecutive repeats removed; for closed rings also a last point equal to
// the first.
CL::Path cleaned(const CL::Path& p, bool closed) {
    CL::Path out;
    out.reserve(p.size());
    for (const CL::IntPoint& q : p)
        if (out.empty() || q != out.back()) out.push_back(q);
    while (closed && out.size() > 1 && out.back() == out.front())
        out.pop_back();
    return out;
}

// Outer rings must run positively before an offset of closed regions: the
// ring holding the lowest point (of several, the leftmost) is an outer ring;
// when it runs negatively, every ring is to be reversed. `paths` is not empty
// and holds no empty ring.
bool outerRingsRunNegatively(const CL::Paths& paths) {
    std::size_t lowest = 0;
    CL::IntPoint low = paths[0][0];
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (const CL::IntPoint& q : paths[i])
            if (q.Y > low.Y || (q.Y == low.Y && q.X < low.X)) {
                low = q;
                lowest = i;
            }
    return !CL::Orientation(paths[lowest]);
}

CL::Paths bevelOffset(const CL::Paths& input, CL::EndType end, double delta, double arcTol) {
    if (delta == 0 && end != CL::etClosedPolygon) return {};
    CL::Paths paths;
    for (const CL::Path& p : input) {
        CL::Path c = cleaned(p, end == CL::etClosedPolygon || end == CL::etClosedLine);
        if (c.empty() || (end == CL::etClosedPolygon && c.size() < 3)) continue;
        paths.push_back(std::move(c));
    }
    if (paths.empty()) return {};
    if (delta == 0) {
        CL::Paths out;
        CL::SimplifyPolygons(paths, out, CL::pftNonZero);
        return out;
    }

    BevelOffsetter off(delta, arcTol);
    if (end == CL::etClosedPolygon) {
        const bool reverse = outerRingsRunNegatively(paths);
        for (CL::Path& p : paths) {
            if (reverse) CL::ReversePath(p);
            off.closedPolygon(p);
        }
    } else if (end == CL::etClosedLine) {
        for (CL::Path& p : paths) {
            if (p.size() == 1) {
                off.openLine(p, CL::etOpenSquare);
                continue;
            }
            if (!CL::Orientation(p)) CL::ReversePath(p);
            off.closedLine(p);
        }
    } else {
        for (const CL::Path& p : paths)
            off.openLine(p, end);
    }
    return off.result();
}

// ---- Round offsets of closed regions ------------------------------------------
// The library routes the raw outline through the vertex at every inner
// corner (where the offset edges of the two sides cross), leaving a small
// loop for the union to remove. Along the arcs of a grown outline that is
// shrunk again, these loops stand at every vertex and make most of the
// union's work. Here an inner corner is cut at the crossing of its two
// offset edges instead, wherever that crossing lies on both edges (their
// lengths allow for the cuts at their other ends); elsewhere the outline
// goes through the vertex as the library's does. Round joins take equal
// steps within the arc tolerance (the library's last step may be longer).

// Cosine of the turn beyond which the outline counts as turning right back.
constexpr double reversalCos = -0.999;

// cos(a / 2) from cos(a), for turns of less than a right angle.
double cosHalf(double cosA) {
    return std::sqrt((1 + cosA) / 2);
}

CL::Paths roundPolygonOffset(const CL::Paths& input, double delta, double arcTol) {
    CL::Paths paths;
    for (const CL::Path& p : input) {
        CL::Path c = cleaned(p, true);
        if (c.size() >= 3) paths.push_back(std::move(c));
    }
    if (paths.empty()) return {};
    if (delta == 0) {
        CL::Paths out;
        CL::SimplifyPolygons(paths, out, CL::pftNonZero);
        return out;
    }
    if (outerRingsRunNegatively(paths))
        for (CL::Path& p : paths)
            CL::ReversePath(p);

    const double absDelta = std::abs(delta);
    const double y = std::min(arcTol, absDelta * 0.25);
    double steps = std::numbers::pi / std::acos(1 - y / absDelta);
    steps = std::min(steps, absDelta * std::numbers::pi);
    const double stepsPerRad = steps / (2 * std::numbers::pi);

    auto at = [](const CL::IntPoint& v, double dx, double dy) {
        return CL::IntPoint(static_cast<CL::cInt>(std::llround(static_cast<double>(v.X) + dx)),
                            static_cast<CL::cInt>(std::llround(static_cast<double>(v.Y) + dy)));
    };

    CL::Paths raw;
    raw.reserve(paths.size());
    std::vector<Vec> normal;
    std::vector<double> length, sinA, cosA, cutBack;
    for (const CL::Path& src : paths) {
        const std::size_t n = src.size();
        normal.resize(n);
        length.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            normal[j] = unitNormal(src[j], src[(j + 1) % n]);
            const double dx = static_cast<double>(src[(j + 1) % n].X - src[j].X);
            const double dy = static_cast<double>(src[(j + 1) % n].Y - src[j].Y);
            length[j] = std::sqrt(dx * dx + dy * dy);
        }
        // At vertex j, between edge j − 1 (in) and edge j (out): the turn,
        // and how much of each offset edge a cut at the crossing takes away.
        sinA.resize(n);
        cosA.resize(n);
        cutBack.assign(n, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const Vec a = normal[(j + n - 1) % n], b = normal[j];
            sinA[j] = std::clamp(a.x * b.y - b.x * a.y, -1.0, 1.0);
            cosA[j] = a.x * b.x + a.y * b.y;
            // Where the outline turns right back (the tip of a needle), the
            // side of the turn is lost in the rounding of the coordinates:
            // a needle a few units wide can come out folded over itself.
            // Such a turn gets a round join as an outer corner would; that
            // cap lies within |delta| of the vertex, so it belongs to the
            // offset region whichever side the turn really went.
            if (cosA[j] < reversalCos) sinA[j] = std::copysign(std::abs(sinA[j]), delta);
            if (sinA[j] * delta < 0 && cosA[j] > 0)
                cutBack[j] = absDelta * std::abs(sinA[j]) / (1 + cosA[j]);
        }
        CL::Path out;
        out.reserve(n * 2);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t k = (j + n - 1) % n;
            const Vec a = normal[k], b = normal[j];
            const CL::IntPoint& v = src[j];
            if (std::abs(sinA[j] * delta) < 1.0 && cosA[j] > 0) {
                out.push_back(at(v, a.x * delta, a.y * delta));
                continue;
            }
            if (sinA[j] * delta < 0) {
                const bool fits = cutBack[j] > 0 && cutBack[j] + cutBack[k] <= length[k] &&
                                  cutBack[j] + cutBack[(j + 1) % n] <= length[j];
                if (fits) {
                    const double f = delta / (1 + cosA[j]);
                    out.push_back(at(v, (a.x + b.x) * f, (a.y + b.y) * f));
                } else {
                    out.push_back(at(v, a.x * delta, a.y * delta));
                    out.push_back(v);
                    out.push_back(at(v, b.x * delta, b.y * delta));
                }
                continue;
            }
            // A turn so slight that the corner where the two offset edges
            // meet lies within the arc tolerance outside the arc: that one
            // point instead of the arc's two ends.
            if (cosA[j] > 0 && absDelta * (1 - cosHalf(cosA[j])) <= y * cosHalf(cosA[j])) {
                const double f = delta / (1 + cosA[j]);
                out.push_back(at(v, (a.x + b.x) * f, (a.y + b.y) * f));
                continue;
            }
            // A round join from the in normal to the out normal, in equal
            // steps no longer than the arc tolerance allows.
            const double angle = std::atan2(sinA[j], cosA[j]);
            const int count =
                std::max(static_cast<int>(std::ceil(stepsPerRad * std::abs(angle) - 1e-9)), 1);
            const double stepSin = std::sin(angle / count), stepCos = std::cos(angle / count);
            double x = a.x, yy = a.y;
            for (int i = 0; i < count; ++i) {
                out.push_back(at(v, x * delta, yy * delta));
                const double x2 = x;
                x = x * stepCos - stepSin * yy;
                yy = x2 * stepSin + yy * stepCos;
            }
            out.push_back(at(v, b.x * delta, b.y * delta));
        }
        raw.push_back(std::move(out));
    }
    return merged(raw, delta);
}

// The entry of `codes` a caller's number stands for; any number past the
// list (or below it) means the last entry.
template <typename T, std::size_t N> T fromCode(std::int32_t code, const std::array<T, N>& codes) {
    return code >= 0 && std::size_t(code) < N ? codes[std::size_t(code)] : codes[N - 1];
}

constexpr std::array clipTypes{CL::ctIntersection, CL::ctUnion, CL::ctDifference, CL::ctXor};
constexpr std::array endTypes{CL::etClosedPolygon, CL::etClosedLine, CL::etOpenButt,
                              CL::etOpenSquare, CL::etOpenRound};

} // namespace

extern "C" {

cc_paths cc_boolean(std::int32_t op, std::int32_t fillRule, const double* subjectPoints,
                    const std::int32_t* subjectCounts, std::int32_t subjectNumber,
                    const double* clipPoints, const std::int32_t* clipCounts,
                    std::int32_t clipNumber) {
    try {
        const CL::Paths subject = toPaths(subjectPoints, subjectCounts, subjectNumber);
        const CL::Paths clip = toPaths(clipPoints, clipCounts, clipNumber);
        const CL::PolyFillType fill = fillRule == 0 ? CL::pftEvenOdd : CL::pftNonZero;
        CL::Clipper clipper;
        clipper.AddPaths(subject, CL::ptSubject, true);
        clipper.AddPaths(clip, CL::ptClip, true);
        CL::Paths solution;
        clipper.Execute(fromCode(op, clipTypes), solution, fill, fill);
        return fromPaths(solution);
    } catch (...) {
        return emptyResult();
    }
}

cc_paths cc_offset(std::int32_t join, std::int32_t end, const double* points,
                   const std::int32_t* counts, std::int32_t number, double delta,
                   double miterLimit) {
    try {
        const CL::Paths paths = toPaths(points, counts, number);
        const CL::EndType et = fromCode(end, endTypes);
        if (!std::isfinite(miterLimit) || miterLimit <= 0) miterLimit = 2;
        double d = delta * scale;
        // Open and joined outlines are stroked to both sides: only the
        // width counts.
        if (et != CL::etClosedPolygon) d = std::abs(d);
        // Offset points reach at most max(2, miter limit)·|delta| from the input.
        if (!std::isfinite(d) || std::abs(d) * std::max(2.0, miterLimit) > maxScaled)
            return emptyResult();
        const double arcTol = scaledArcTolerance(std::abs(d));
        CL::Paths solution;
        if (join == 1) {
            solution = bevelOffset(paths, et, d, arcTol);
        } else if (join == 2 && et == CL::etClosedPolygon) {
            solution = roundPolygonOffset(paths, d, arcTol);
        } else {
            const CL::JoinType jt = join == 0   ? CL::jtSquare
                                    : join == 2 ? CL::jtRound
                                                : CL::jtMiter;
            CL::ClipperOffset offset(miterLimit, arcTol);
            offset.AddPaths(paths, jt, et);
            offset.Execute(solution, d);
        }
        return fromPaths(solution);
    } catch (...) {
        return emptyResult();
    }
}

void cc_free(cc_paths paths) {
    std::free(paths.points);
    std::free(paths.counts);
}

} // extern "C"

namespace PathOps {

PackedPolygons pack(const PolygonList& polygons) {
    constexpr std::size_t limit =
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    PackedPolygons out;
    for (const Polygon& p : polygons) {
        // Sets beyond the bridge's 32-bit counts cannot be passed; such
        // polygons are left out rather than truncated.
        if (p.size() < 2 || p.size() > limit || out.counts.size() == limit) continue;
        out.counts.push_back(static_cast<std::int32_t>(p.size()));
        for (const Point& q : p) {
            out.coords.push_back(q.x);
            out.coords.push_back(q.y);
        }
    }
    return out;
}

PolygonList unpack(cc_paths paths) {
    PolygonList out;
    if (paths.count > 0 && paths.counts && paths.points) {
        out.reserve(static_cast<std::size_t>(paths.count));
        const double* p = paths.points;
        for (std::int32_t i = 0; i < paths.count; ++i) {
            Polygon poly;
            const std::int32_t n = std::max<std::int32_t>(0, paths.counts[i]);
            poly.reserve(static_cast<std::size_t>(n));
            for (std::int32_t k = 0; k < n; ++k, p += 2)
                poly.emplace_back(p[0], p[1]);
            out.push_back(std::move(poly));
        }
    }
    cc_free(paths);
    return out;
}

} // namespace PathOps

} // namespace kestrova
