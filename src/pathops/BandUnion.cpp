#include "pathops/BandUnion.h"

#include "pathops/PathOps.h"
#include "platform/SharedWork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova::PathOps {

namespace {

// The polygon bridge's grid: coordinates travel as integers in units of
// 1e-4, and come back as such integers divided by this.
constexpr double gridScale = 1e4;

std::int64_t onGrid(double v) {
    return std::llround(v * gridScale);
}

// No cut: compares unequal to every grid coordinate of a point.
constexpr std::int64_t noCut = std::numeric_limits<std::int64_t>::min();

struct GridPoint {
    std::int64_t x = 0, y = 0;
    explicit GridPoint(Point p) : x(onGrid(p.x)), y(onGrid(p.y)) {}
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

struct GridPointHash {
    std::size_t operator()(const GridPoint& p) const {
        return std::hash<std::int64_t>()(p.x * 0x9E3779B97F4A7C15LL ^ p.y);
    }
};

struct Span {
    std::int64_t minX = 0, maxX = 0; // on the grid
    std::size_t ring = 0;
};

// A run of a band's outline from a cut through the band to a cut.
struct Chain {
    Polygon points;
    std::size_t next = 0;
    bool entered = false;
    bool done = false;
};

// Splits a band's ring at the edges along its cuts into chains; a ring
// that runs along no cut is whole already. False when nothing of it leaves
// the cuts (which a band's part of a union never does).
bool splitAtCuts(const Polygon& ring, std::int64_t lo, std::int64_t hi, PolygonList& whole,
                 std::vector<Chain>& chains) {
    const std::size_t n = ring.size();
    std::vector<std::int64_t> xs(n);
    for (std::size_t i = 0; i < n; ++i)
        xs[i] = onGrid(ring[i].x);
    const auto alongCut = [&](std::size_t i) {
        const std::int64_t x = xs[i];
        return (x == lo || x == hi) && xs[(i + 1) % n] == x;
    };
    std::size_t start = n;
    for (std::size_t i = 0; i < n && start == n; ++i)
        if (alongCut((i + n - 1) % n) && !alongCut(i)) start = i;
    if (start == n) {
        for (std::size_t i = 0; i < n; ++i)
            if (alongCut(i)) return false;
        whole.push_back(ring);
        return true;
    }
    Polygon run;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (start + k) % n;
        if (!alongCut(i)) {
            run.push_back(ring[i]);
        } else if (!run.empty()) {
            run.push_back(ring[i]);
            chains.push_back(Chain{std::move(run)});
            run = Polygon();
        }
    }
    return true;
}

// Whether the outline turns straight back at b, on the grid.
bool turnsBack(Point a, Point b, Point c) {
    const GridPoint ga(a), gb(b), gc(c);
    const double ux = double(gb.x - ga.x), uy = double(gb.y - ga.y);
    const double vx = double(gc.x - gb.x), vy = double(gc.y - gb.y);
    return ux * vy - uy * vx == 0 && ux * vx + uy * vy < 0;
}

// The ring without repeated points and without corners where it turns
// straight back. Two parts of a band that touch along an edge running up to
// a cut meet there; joined, they run out along that edge and back.
Polygon withoutSpikes(const Polygon& ring) {
    Polygon out;
    out.reserve(ring.size());
    for (Point p : ring) {
        while (out.size() >= 2 && turnsBack(out[out.size() - 2], out.back(), p))
            out.pop_back();
        if (out.empty() || GridPoint(out.back()) != GridPoint(p)) out.push_back(p);
    }
    // Round the closing corner.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        const std::size_t n = out.size();
        if (GridPoint(out[n - 1]) == GridPoint(out[0]) ||
            turnsBack(out[n - 2], out[n - 1], out[0])) {
            out.pop_back();
            changed = true;
        } else if (turnsBack(out[n - 1], out[0], out[1])) {
            out.erase(out.begin());
            changed = true;
        }
    }
    return out;
}

double areaSum(const PolygonList& rings, double* absolute = nullptr) {
    double sum = 0;
    for (const Polygon& ring : rings) {
        const double a = signedArea(ring);
        sum += a;
        if (absolute) *absolute += std::abs(a);
    }
    return sum;
}

// The bands' parts joined into the union's rings; empty when they do not
// join up exactly. Where the union's outline crosses a cut, a chain of one
// band ends and one of the other starts; where it only touches a cut (at a
// corner that rounding put on it), a chain of one band ends and the next
// of the same band starts. So each chain's end is the start of exactly one
// chain, and the edges along the cuts cancel out, as the rings' total area
// shows; a place where several chains meet is left to the one call.
std::optional<PolygonList> joined(const std::vector<PolygonList>& parts,
                                  const std::vector<std::int64_t>& cuts) {
    PolygonList out;
    std::vector<Chain> chains;
    for (std::size_t b = 0; b < parts.size(); ++b) {
        const std::int64_t lo = b > 0 ? cuts[b - 1] : noCut;
        const std::int64_t hi = b < cuts.size() ? cuts[b] : noCut;
        for (const Polygon& ring : parts[b])
            if (!splitAtCuts(ring, lo, hi, out, chains)) return std::nullopt;
    }
    std::unordered_map<GridPoint, std::size_t, GridPointHash> starts;
    starts.reserve(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c)
        if (!starts.emplace(GridPoint(chains[c].points.front()), c).second) return std::nullopt;
    for (Chain& chain : chains) {
        const GridPoint end(chain.points.back());
        const auto it = starts.find(end);
        if (it == starts.end()) return std::nullopt;
        Chain& next = chains[it->second];
        if (next.entered) return std::nullopt;
        next.entered = true;
        chain.next = it->second;
    }
    for (std::size_t first = 0; first < chains.size(); ++first) {
        if (chains[first].done) continue;
        Polygon ring = chains[first].points;
        chains[first].done = true;
        for (std::size_t c = chains[first].next; c != first; c = chains[c].next) {
            if (chains[c].done) return std::nullopt;
            chains[c].done = true;
            ring.insert(ring.end(), chains[c].points.begin() + 1, chains[c].points.end());
        }
        ring.pop_back(); // the first chain's start again
        ring = withoutSpikes(ring);
        if (ring.size() >= 3) out.push_back(std::move(ring));
    }
    double absolute = 0;
    double partsArea = 0;
    for (const PolygonList& part : parts)
        partsArea += areaSum(part, &absolute);
    if (std::abs(areaSum(out) - partsArea) > 1e-9 * (absolute + 1)) return std::nullopt;
    return out;
}

} // namespace

PolygonList uniteInBands(const PolygonList& rings, std::size_t pointsPerBand, bool* banded) {
    if (banded) *banded = false;
    const auto inOneCall = [&] { return unite(rings, FillRule::nonZero); };
    std::size_t total = 0;
    for (const Polygon& ring : rings)
        total += ring.size();
    if (pointsPerBand == 0 || total <= pointsPerBand) return inOneCall();

    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    std::vector<Span> spans;
    spans.reserve(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (rings[r].empty()) continue;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (Point p : rings[r]) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        minX = std::min(minX, lo);
        maxX = std::max(maxX, hi);
        spans.push_back(Span{onGrid(lo), onGrid(hi), r});
    }
    // Out of the bridge's range or not finite: its own answer.
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) &&
          std::isfinite(maxY)) ||
        std::max({std::abs(minX), std::abs(maxX), std::abs(minY), std::abs(maxY)}) > 1e9)
        return inOneCall();

    // Cuts where the points, taken ring by ring from left to right, reach
    // each band's share, moved right off every point of the rings there.
    std::vector<Span> order = spans;
    std::sort(order.begin(), order.end(),
              [](const Span& a, const Span& b) { return a.minX + a.maxX < b.minX + b.maxX; });
    const std::size_t bands = (total + pointsPerBand - 1) / pointsPerBand;
    std::vector<std::int64_t> cuts;
    std::size_t reached = 0;
    for (const Span& span : order) {
        reached += rings[span.ring].size();
        if (cuts.size() + 1 < bands && reached * bands >= total * (cuts.size() + 1))
            cuts.push_back((span.minX + span.maxX) / 2);
    }
    std::vector<std::int64_t> taken;
    for (std::int64_t& cut : cuts) {
        taken.clear();
        for (const Span& span : spans)
            if (span.minX <= cut && cut <= span.maxX)
                for (Point p : rings[span.ring])
                    taken.push_back(onGrid(p.x));
        std::sort(taken.begin(), taken.end());
        for (std::int64_t x : taken)
            if (x == cut) ++cut;
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (cuts.empty()) return inOneCall();

    // Each band's part of the union: the rings reaching into it, cut to it.
    const std::size_t count = cuts.size() + 1;
    std::vector<PolygonList> parts(count);
    shareWork(count, spareCores(), {}, [&](std::size_t b) {
        const std::int64_t lo = b > 0 ? cuts[b - 1] : noCut;
        const std::int64_t hi =
            b < cuts.size() ? cuts[b] : std::numeric_limits<std::int64_t>::max();
        PolygonList inside;
        for (const Span& span : spans)
            if (span.maxX > lo && span.minX < hi) inside.push_back(rings[span.ring]);
        const double left = b > 0 ? double(lo) / gridScale : minX - 1;
        const double right = b < cuts.size() ? double(hi) / gridScale : maxX + 1;
        const Polygon band{
            {left, minY - 1}, {right, minY - 1}, {right, maxY + 1}, {left, maxY + 1}};
        parts[b] = boolean(BoolOp::intersect, FillRule::nonZero, inside, {band});
    });
    std::optional<PolygonList> out = joined(parts, cuts);
    if (!out) return inOneCall();
    if (banded) *banded = true;
    return std::move(*out);
}

} // namespace kestrova::PathOps
