#include "pathops/CurveFit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace kestrova::PathOps {

namespace {

Point normalized(Point v) {
    const double len = v.length();
    return len > 0 ? v / len : v;
}

// Two doubles side by side, for one quantity of two neighbouring points:
// every operation is the scalar one on each lane, so results are exactly
// those of two scalar computations.
#if defined(__SSE2__)
struct Pair {
    __m128d v;

    static Pair all(double s) { return {_mm_set1_pd(s)}; }
    static Pair load(const double* p) { return {_mm_loadu_pd(p)}; }
    static Pair two(double a, double b) { return {_mm_setr_pd(a, b)}; }
    // The first lanes of a and b, and their second lanes.
    static Pair firsts(Pair a, Pair b) { return {_mm_unpacklo_pd(a.v, b.v)}; }
    static Pair seconds(Pair a, Pair b) { return {_mm_unpackhi_pd(a.v, b.v)}; }
    void store(double* p) const { _mm_storeu_pd(p, v); }
    double first() const { return _mm_cvtsd_f64(v); }
    double second() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    friend Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
    friend Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.v, b.v)}; }
    // std::max(0.0, std::min(1.0, x)), NaN included.
    friend Pair clampUnit(Pair x) {
        return {_mm_max_pd(_mm_min_pd(x.v, _mm_set1_pd(1.0)), _mm_setzero_pd())};
    }
    // Per lane: `a` where |test| > limit, else `b`.
    friend Pair whereAbove(Pair test, double limit, Pair a, Pair b) {
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), test.v);
        const __m128d take = _mm_cmpgt_pd(magnitude, _mm_set1_pd(limit));
        return {_mm_or_pd(_mm_and_pd(take, a.v), _mm_andnot_pd(take, b.v))};
    }
};
#else
struct Pair {
    double a, b;

    static Pair all(double s) { return {s, s}; }
    static Pair load(const double* p) { return {p[0], p[1]}; }
    static Pair two(double a, double b) { return {a, b}; }
    static Pair firsts(Pair x, Pair y) { return {x.a, y.a}; }
    static Pair seconds(Pair x, Pair y) { return {x.b, y.b}; }
    void store(double* p) const {
        p[0] = a;
        p[1] = b;
    }
    double first() const { return a; }
    double second() const { return b; }

    friend Pair operator+(Pair x, Pair y) { return {x.a + y.a, x.b + y.b}; }
    friend Pair operator-(Pair x, Pair y) { return {x.a - y.a, x.b - y.b}; }
    friend Pair operator*(Pair x, Pair y) { return {x.a * y.a, x.b * y.b}; }
    friend Pair operator/(Pair x, Pair y) { return {x.a / y.a, x.b / y.b}; }
    friend Pair clampUnit(Pair x) {
        return {std::max(0.0, std::min(1.0, x.a)), std::max(0.0, std::min(1.0, x.b))};
    }
    friend Pair whereAbove(Pair test, double limit, Pair x, Pair y) {
        return {std::abs(test.a) > limit ? x.a : y.a, std::abs(test.b) > limit ? x.b : y.b};
    }
};
#endif

// The Bernstein weights of a cubic at parameters u.
struct Weights {
    Pair b0, b1, b2, b3;
};

Weights weights(Pair u) {
    const Pair v = Pair::all(1) - u;
    const Pair three = Pair::all(3);
    return {v * v * v, three * u * v * v, three * u * u * v, u * u * u};
}

// A cubic's control points, their differences and second differences, x
// and y apart, each on both lanes.
struct Controls {
    Pair x[4], y[4];
    Pair dx[3], dy[3];   // c[i + 1] − c[i]
    Pair ddx[2], ddy[2]; // c[i + 2] − c[i + 1] · 2 + c[i]

    explicit Controls(const Cubic& c) {
        for (int i = 0; i < 4; ++i) {
            x[i] = Pair::all(c[i].x);
            y[i] = Pair::all(c[i].y);
        }
        for (int i = 0; i < 3; ++i) {
            const Point d = c[i + 1] - c[i];
            dx[i] = Pair::all(d.x);
            dy[i] = Pair::all(d.y);
        }
        for (int i = 0; i < 2; ++i) {
            const Point dd = c[i + 2] - c[i + 1] * 2 + c[i];
            ddx[i] = Pair::all(dd.x);
            ddy[i] = Pair::all(dd.y);
        }
    }
};

// The sums of the least-squares system for the two handle lengths.
struct Normal {
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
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

// One run of points being fitted with one cubic: the points, their curve
// parameters and their offsets from the current curve, each quantity as a
// list of its own so that two points are handled at a time. The points are
// read where they lie and the parameters' weights worked out again where
// they are wanted, so that the lists a long run takes (fresh memory, which
// costs a trap per page) stay few.
class RunFit {
public:
    RunFit() = default;
    // The lists point into the object's own block.
    RunFit(const RunFit&) = delete;
    RunFit& operator=(const RunFit&) = delete;

    // Starts on the points from `first` on, parameters by chord length;
    // `edge[j]` is the distance from point j − 1 to point j. The lists are
    // kept from run to run.
    void start(std::span<const Point> points, int first, int count, const double* edge, Point t1,
               Point t2) {
        points_ = points.data() + first;
        p0_ = points[first];
        p3_ = points[first + count - 1];
        t1_ = t1;
        t2_ = t2;
        count_ = count;
        // Points go two at a time: an odd count is padded with a copy of
        // the last point, whose results are never used.
        const std::size_t padded = static_cast<std::size_t>(count + count % 2);
        if (padded > room_) {
            // One block for all lists, each `room_` long, taken once for the
            // longest run (the first) rather than list by list.
            room_ = padded;
            // Not zeroed: a run writes every value it reads.
            store_ = std::make_unique_for_overwrite<double[]>(lists * room_);
            double* at = store_.get();
            for (double** list : {&u_, &ox_, &oy_}) {
                *list = at;
                at += room_;
            }
        }
        u_[0] = 0;
        for (int j = 1; j < count; ++j)
            u_[j] = u_[j - 1] + edge[j];
        const double total = std::max(u_[count - 1], 1e-12);
        for (int j = 0; j < count; ++j)
            u_[j] /= total;
        if (count % 2) u_[count] = u_[count - 1];
    }

    // The x and y of points j and j + 1 (of the last point again past the
    // run's end).
    std::pair<Pair, Pair> xy(int j) const {
        const Point a = points_[j];
        const Point b = j + 1 < count_ ? points_[j + 1] : a;
        return {Pair::two(a.x, b.x), Pair::two(a.y, b.y)};
    }

    // The handles for the current parameters, after a Newton step of every
    // parameter towards its point's nearest one on the curve `c` when given.
    Cubic fit(double seg, const Cubic* c) {
        const Pair x0 = Pair::all(p0_.x), y0 = Pair::all(p0_.y);
        const Pair x3 = Pair::all(p3_.x), y3 = Pair::all(p3_.y);
        const Pair t1x = Pair::all(t1_.x), t1y = Pair::all(t1_.y);
        const Pair t2x = Pair::all(t2_.x), t2y = Pair::all(t2_.y);
        const Pair three = Pair::all(3), six = Pair::all(6), one = Pair::all(1);
        const std::optional<Controls> k = c ? std::optional<Controls>(*c) : std::nullopt;
        // The sums of the system two by two (c11 and c12, c22 and x1), each
        // lane adding its points in order as a scalar sum would.
        Pair sum11and12 = Pair::all(0), sum22andX1 = Pair::all(0);
        double sumX2 = 0;
        for (int j = 0; j < count_; j += 2) {
            const bool two = j + 1 < count_;
            Pair u = Pair::load(&u_[j]);
            Weights w;
            if (k) {
                const Pair v = one - u;
                const Pair qx = Pair::load(&ox_[j]), qy = Pair::load(&oy_[j]);
                const Pair s0 = three * v * v, s1 = six * u * v, s2 = three * u * u;
                const Pair d1x = k->dx[0] * s0 + k->dx[1] * s1 + k->dx[2] * s2;
                const Pair d1y = k->dy[0] * s0 + k->dy[1] * s1 + k->dy[2] * s2;
                const Pair e0 = six * (one - u), e1 = six * u;
                const Pair d2x = k->ddx[0] * e0 + k->ddx[1] * e1;
                const Pair d2y = k->ddy[0] * e0 + k->ddy[1] * e1;
                const Pair num = qx * d1x + qy * d1y;
                const Pair den = (d1x * d1x + d1y * d1y) + (qx * d2x + qy * d2y);
                u = whereAbove(den, 1e-12, clampUnit(u - num / den), u);
                u.store(&u_[j]);
            }
            w = weights(u);
            const Pair a1x = t1x * w.b1, a1y = t1y * w.b1;
            const Pair a2x = t2x * w.b2, a2y = t2y * w.b2;
            const Pair s = w.b0 + w.b1, e = w.b2 + w.b3;
            const auto [px, py] = xy(j);
            const Pair dx = px - (x0 * s + x3 * e);
            const Pair dy = py - (y0 * s + y3 * e);
            const Pair c11 = a1x * a1x + a1y * a1y, c12 = a1x * a2x + a1y * a2y,
                       c22 = a2x * a2x + a2y * a2y, x1 = a1x * dx + a1y * dy,
                       x2 = a2x * dx + a2y * dy;
            sum11and12 = sum11and12 + Pair::firsts(c11, c12);
            sum22andX1 = sum22andX1 + Pair::firsts(c22, x1);
            sumX2 += x2.first();
            if (!two) break;
            sum11and12 = sum11and12 + Pair::seconds(c11, c12);
            sum22andX1 = sum22andX1 + Pair::seconds(c22, x1);
            sumX2 += x2.second();
        }
        const Normal n{sum11and12.first(), sum11and12.second(), sum22andX1.first(),
                       sum22andX1.second(), sumX2};
        return generate(p0_, p3_, seg, n, t1_, t2_);
    }

    // Largest squared distance of an interior point from the cubic at its
    // parameter, ties going to the later point; every point's offset from
    // the curve is kept for the next Newton step. `first` is the run's
    // first index in the polyline.
    FitError measure(const Cubic& c, int first) {
        const Controls k(c);
        FitError e{0, first + (count_ - 1) / 2};
        // The interior points, 1 … count − 2, in order.
        const auto consider = [&](int j, double err) {
            if (j >= 1 && j < count_ - 1 && err >= e.maxErr) {
                e.maxErr = err;
                e.split = first + j;
            }
        };
        for (int j = 0; j < count_; j += 2) {
            const Weights w = weights(Pair::load(&u_[j]));
            const auto [px, py] = xy(j);
            const Pair dx = (k.x[0] * w.b0 + k.x[1] * w.b1 + k.x[2] * w.b2 + k.x[3] * w.b3) - px;
            const Pair dy = (k.y[0] * w.b0 + k.y[1] * w.b1 + k.y[2] * w.b2 + k.y[3] * w.b3) - py;
            dx.store(&ox_[j]);
            dy.store(&oy_[j]);
            const Pair err = dx * dx + dy * dy;
            consider(j, err.first());
            consider(j + 1, err.second());
        }
        return e;
    }

private:
    Point p0_, p3_, t1_, t2_;
    int count_ = 0;
    static constexpr std::size_t lists = 3;
    std::unique_ptr<double[]> store_;
    std::size_t room_ = 0;
    const Point* points_ = nullptr;
    double *u_ = nullptr, *ox_ = nullptr, *oy_ = nullptr;
};

struct Run {
    int first, last;
    Point t1, t2;
};

bool allFinite(std::span<const Point> pts) {
    return std::all_of(pts.begin(), pts.end(), [](Point p) { return p.isFinite(); });
}

} // namespace

std::vector<Cubic> fitCubic(const Polygon& points, int first, int last, int reach, Point t1,
                            Point t2, double err2) {
    return fitCubic(std::span<const Point>(points), first, last, reach, t1, t2, err2);
}

std::vector<Cubic> fitCubic(std::span<const Point> points, int first, int last, int reach, Point t1,
                            Point t2, double err2) {
    std::vector<Cubic> out;
    if (first < 0 || last <= first || last >= static_cast<int>(points.size())) return out;
    const int iterations = reach < 2 ? 6 : 24;
    // Steps taken before a failing long search may end early; the short one
    // always takes all of its steps.
    const int giveUpFrom = reach < 2 ? iterations + 1 : 4;
    const double gate = (reach < 2 ? 16 : 400) * err2;

    // The polyline's edge lengths, shared by every run it is split into
    // (written once each, so not zeroed first).
    const auto edge =
        std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(last - first + 1));
    edge[0] = 0;
    for (int j = first + 1; j <= last; ++j)
        edge[j - first] = distance(points[j], points[j - 1]);

    // Depth-first with an explicit stack (left run on top), so that long
    // noisy runs cannot exhaust the call stack and cubics come out in order.
    std::vector<Run> stack{{first, last, t1, t2}};
    RunFit run;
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
        run.start(points, r.first, r.last - r.first + 1, edge.get() + (r.first - first), r.t1,
                  r.t2);
        const double seg = distance(p0, p3);
        Cubic c = run.fit(seg, nullptr);
        FitError e = run.measure(c, r.first);
        bool fitted = e.maxErr < err2;
        if (!fitted && e.maxErr < gate) {
            // With the long search, a run whose error, shrinking at its
            // recent pace, would still be too large when the search ends is
            // split at once: most runs that fail do so after every step,
            // while those that fit shrink their error steadily.
            double before = e.maxErr, earlier = e.maxErr;
            for (int it = 0; it < iterations && !fitted; ++it) {
                c = run.fit(seg, &c);
                e = run.measure(c, r.first);
                fitted = e.maxErr < err2;
                if (fitted || it + 1 < giveUpFrom) {
                    earlier = before;
                    before = e.maxErr;
                    continue;
                }
                const double pace = std::max(e.maxErr / before, before / earlier);
                if (!(e.maxErr * std::pow(pace, iterations - it - 1) <= err2)) break;
                earlier = before;
                before = e.maxErr;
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

std::optional<std::vector<LoopPiece>> loopPieces(std::span<const Point> points,
                                                 const std::vector<int>& corners, int reach,
                                                 const std::map<int, Point>& tangents) {
    const int n = static_cast<int>(points.size());
    if (n < 3 || !allFinite(points)) return std::nullopt;
    reach = std::max(1, reach);

    std::vector<int> cs;
    for (int c : corners)
        if (c >= 0 && c < n) cs.push_back(c);
    std::sort(cs.begin(), cs.end());
    cs.erase(std::unique(cs.begin(), cs.end()), cs.end());

    std::vector<LoopPiece> pieces;
    if (cs.empty()) {
        const int k = std::max(1, std::min(n / 3, reach));
        const Point t = normalized(points[k] - points[n - k]);
        pieces.push_back({0, n, t, -t});
        return pieces;
    }
    const int m = static_cast<int>(cs.size());
    pieces.reserve(static_cast<std::size_t>(m));
    for (int j = 0; j < m; ++j) {
        const int s = cs[j];
        const int e = cs[(j + 1) % m];
        const int h = m == 1 ? n : (e - s + n) % n;
        const auto point = [&](int q) { return points[(s + q) % n]; };
        LoopPiece piece{s, h, {}, {}};
        if (h > 1) {
            const auto ts = tangents.find(s);
            const auto te = tangents.find(e);
            piece.t1 = ts != tangents.end() ? ts->second
                                            : normalized(point(std::min(h, reach)) - point(0));
            piece.t2 = te != tangents.end() ? -te->second
                                            : normalized(point(h - std::min(reach, h)) - point(h));
        }
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Cubic> fitPiece(std::span<const Point> points, const LoopPiece& piece, int reach,
                            double err2) {
    const std::size_t n = points.size();
    if (n == 0 || piece.span < 1) return {};
    const std::size_t start = static_cast<std::size_t>(piece.start);
    const std::size_t end = start + static_cast<std::size_t>(piece.span);
    // A piece between neighbouring corners is their straight edge.
    if (piece.span == 1) {
        const Point a = points[start], b = points[end % n];
        return {{a, a, b, b}};
    }
    // A piece that does not wrap round is fitted where it lies.
    if (end < n)
        return fitCubic(points, piece.start, piece.start + piece.span, std::max(1, reach), piece.t1,
                        piece.t2, err2);
    Polygon run;
    run.reserve(static_cast<std::size_t>(piece.span) + 1);
    for (int q = 0; q <= piece.span; ++q)
        run.push_back(points[(start + static_cast<std::size_t>(q)) % n]);
    return fitCubic(run, 0, piece.span, std::max(1, reach), piece.t1, piece.t2, err2);
}

std::vector<PathNode> joinedNodes(const std::vector<std::vector<Cubic>>& pieces) {
    std::vector<PathNode> nodes;
    std::size_t count = 1;
    for (const auto& cubics : pieces)
        count += cubics.size();
    nodes.reserve(count);
    for (const auto& cubics : pieces)
        for (Cubic c : cubics) {
            if (isStraight(c)) {
                c[1] = c[0];
                c[2] = c[3];
            }
            if (nodes.empty()) nodes.push_back(PathNode::corner(c[0]));
            nodes.back().o = c[1];
            nodes.emplace_back(c[3], c[2], c[3]);
        }
    if (nodes.size() >= 2 && distance(nodes.front().p, nodes.back().p) < 1e-6) {
        nodes.front().i = nodes.back().i;
        nodes.pop_back();
    }
    return nodes;
}

} // namespace kestrova::PathOps
